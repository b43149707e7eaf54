#pragma once
// A scope of a data tree: a name, anonymous argument values in order, and
// members (named variables and child scopes) in the order they were defined.
// A scope initialised without a parent (a root) owns and frees its contents;
// a child scope is owned by the scope atom in its parent's members.
#include <cstdint>

#include "core/containers/list.h"
#include "core/files/data_tree_atom.h"

class CPTreeScope {
 public:
  using AtomList = CList<CPTreeAtom*>;
  // A position in a list. A cursor at the start follows the list's head even
  // when values are appended after the reset.
  struct Cursor {
    AtomList::Node* next = nullptr;
    bool atStart = true;
    AtomList::Node* Step(const AtomList& list) {
      AtomList::Node* node = atStart ? list.Head() : next;
      atStart = false;
      next = node ? node->next : nullptr;
      return node;
    }
  };

  CPTreeScope() = default;
  ~CPTreeScope();
  CPTreeScope(const CPTreeScope&) = delete;
  CPTreeScope& operator=(const CPTreeScope&) = delete;

  // A new scope from MemAlloc (not initialised).
  static CPTreeScope* Create();
  // Clears and frees a scope from Create; null is ignored.
  static void Destroy(CPTreeScope* scope);

  // Names the scope (the name is copied; its hash is CrcString of the copy,
  // or `hash` for a null name) and appends a scope atom for it to the
  // parent's members. A root that was already initialised is cleared first.
  void Init(const char* name, CPTreeScope* parent, uint32_t hash);
  // Frees every argument and member atom with their contents and the name.
  void Clear();

  bool IsInitialised() const { return initialised_; }
  // The name, or "[Unavailable]" for a scope read from a binary file.
  const char* GetName() const;
  const char* RawName() const { return name_; }
  uint32_t NameHash() const { return nameHash_; }
  // The text line the scope's name stands on, for messages about what it
  // holds; 0 for a scope read from a binary file or made in code.
  uint32_t Line() const { return line_; }
  void SetLine(uint32_t line) { line_ = line; }
  CPTreeScope* Parent() const { return parent_; }
  AtomList& Arguments() { return arguments_; }
  AtomList& Members() { return members_; }
  const AtomList& Arguments() const { return arguments_; }
  const AtomList& Members() const { return members_; }

  // Puts the argument, member and child-scope cursors at their heads.
  void ResetCursors();

  // The first variable (kind 4) with the hash in this scope only.
  CPTreeAtom* FindMember(uint32_t nameHash) const;
  // FindMember here, then in each parent up to the root.
  CPTreeAtom* FindVariable(uint32_t nameHash) const;
  // The atom at the argument cursor, advancing it; null after the last.
  CPTreeAtom* NextArgument();
  // The atom at the member cursor, advancing it; null after the last.
  CPTreeAtom* NextMember();
  // The next child scope (kind 6) by the scope cursor, cursors reset; null
  // after the last.
  CPTreeScope* NextChildScope();
  // 1-based position of the argument handed out last (0 before the first).
  int32_t ArgumentPosition() const { return argumentPosition_; }
  // Number of child scopes among the members.
  int32_t ChildScopeCount() const;

 private:
  bool initialised_ = false;
  char* name_ = nullptr;
  uint32_t nameHash_ = 0;
  uint32_t line_ = 0;
  CPTreeScope* parent_ = nullptr;
  AtomList arguments_;
  Cursor argumentCursor_;
  AtomList members_;
  Cursor memberCursor_;
  Cursor scopeCursor_;
  int32_t argumentPosition_ = 0;
};
