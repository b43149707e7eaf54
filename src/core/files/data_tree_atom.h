#pragma once
// A value of a data tree (PTree): an integer, a float, a text, a named
// variable (a reference that owns its value), an alias of a variable, or a
// child scope.
//
// Atoms, their texts and their scopes come from MemAlloc; create them with
// CPTreeAtom::Create and give them back with CPTreeAtom::Destroy.
#include <cstdint>

class CPTreeScope;

// The type an atom reports.
enum PTreeAtomicType : uint32_t {
  kPTreeTypeNone = 0,
  kPTreeTypeInteger = 1,
  kPTreeTypeFloat = 2,
  kPTreeTypeString = 3,
  kPTreeTypeScope = 4,
};

// How an atom holds its payload.
enum PTreeAtomKind : uint32_t {
  kPTreeKindEmpty = 0,
  kPTreeKindInteger = 1,
  kPTreeKindFloat = 2,
  kPTreeKindString = 3,
  kPTreeKindReference = 4,
  kPTreeKindAlias = 5,
  kPTreeKindScope = 6,
};

// Longest chain of references and aliases the getters follow. Chains built by
// the reader are never cyclic; the bound keeps a cycle made through the
// setters from hanging the program.
inline constexpr int kPTreeMaxLinkDepth = 64;

class CPTreeAtom {
 public:
  CPTreeAtom() = default;
  ~CPTreeAtom() { Clear(); }
  CPTreeAtom(const CPTreeAtom&) = delete;
  CPTreeAtom& operator=(const CPTreeAtom&) = delete;

  // A new empty atom from MemAlloc.
  static CPTreeAtom* Create();
  // Clears and frees an atom from Create; null is ignored.
  static void Destroy(CPTreeAtom* atom);

  // "none", "integer", "floating point", "string", "scope"; null outside 0-4.
  static const char* GetTypeName(uint32_t type);

  uint32_t Kind() const { return kind_; }
  uint32_t AtomicType() const { return atomicType_; }
  uint32_t Hash() const { return hash_; }
  // Kind 4: the variable's name (null otherwise).
  const char* Name() const { return kind_ == kPTreeKindReference ? payload_.text : nullptr; }
  // Kind 4: the value atom; kind 5: the atom linked to; null otherwise.
  CPTreeAtom* Target() const;

  // Kind 1 (followed through references and aliases); otherwise 0.
  int32_t GetInteger() const;
  // Kind 2 (followed); an integer is not converted; otherwise 0.0.
  float GetFloat() const;
  // Kind 3 (followed); otherwise null.
  const char* GetString() const;
  // Kind 6: the scope with its cursors reset; otherwise null.
  CPTreeScope* GetScope() const;

  void SetInteger(int32_t value);
  void SetFloat(float value);
  // Copies and hashes the text (null is stored as the empty text).
  void SetString(const char* text);
  // Takes ownership of the scope.
  void SetScope(CPTreeScope* scope);
  // Links to an atom it does not own (a variable's reference atom).
  void SetAlias(CPTreeAtom* atom);
  // A named variable: copies and hashes the name and takes ownership of the
  // value atom.
  void SetReference(const char* name, CPTreeAtom* value);

  // Frees what the kind owns and makes the atom empty.
  void Clear();

  // Gives back the owned value atom of a reference without freeing it (the
  // reference becomes empty).
  CPTreeAtom* ReleaseTarget();

  // A new plain atom holding this atom's value by atomic type (integer, float
  // or string); null for the types none and scope.
  static CPTreeAtom* Clone(const CPTreeAtom* atom);

  // The value as text in a shared buffer that the next call overwrites.
  const char* ToString() const;

  // The last atom of the chain of references and aliases (this one when it
  // is neither); null when the chain is broken or longer than the bound.
  const CPTreeAtom* Resolve() const;

 private:
  union Payload {
    int32_t integer;
    float real;
    char* text;  // kinds 3 and 4 (owned)
    CPTreeAtom* link;  // kind 5 (not owned)
    CPTreeScope* scope;  // kind 6 (owned)
  };

  uint32_t kind_ = kPTreeKindEmpty;
  uint32_t atomicType_ = kPTreeTypeNone;
  Payload payload_{};
  uint32_t hash_ = 0;
  CPTreeAtom* target_ = nullptr;  // kind 4 only (owned)
};

// A copy of a text from MemAlloc (null stays null).
char* PTreeCopyText(const char* text);
