#pragma once
// A data tree (PTree): typed values loaded from a data-tree file, text or
// binary ("LALA", version 1), with the queries of the loaders that walk it.
//
// The root scope is "GlobalScope". Every load adds to what the tree holds;
// Reset frees everything. Names are matched by CrcString only, so a tree read
// from a binary file (which keeps only hashes) answers the same queries as
// its text. Queries never fail hard: a missing argument or variable gives 0,
// 0.0 or null, and type mismatches go to the error handler as reports.
//
// Every reader treats its input as untrusted: includes that nest too deeply
// or include a file already being read, blocks nested too deeply, aliases
// that would lead back to their own variable, and binary data whose counts
// run past the end are refused with a message instead of hanging or
// overrunning.
#include <cstdint>

#include "core/files/data_tree_atom.h"
#include "core/files/data_tree_scope.h"
#include "core/files/data_tree_tokenizer.h"

class CFileStream;

// Binary form: the bytes "LALA" read as a little-endian u32, version 1,
// a 40-byte header.
inline constexpr uint32_t kPTreeBinaryMagic = 0x414C414Cu;
inline constexpr uint32_t kPTreeBinaryVersion = 1;
inline constexpr uint32_t kPTreeBinaryHeaderSize = 40;

// Limits of the readers.
inline constexpr int kPTreeMaxIncludeDepth = 16;  // files open at once
inline constexpr int kPTreeMaxBlockDepth = 128;   // nested scopes per text file
inline constexpr int kPTreeMaxBinaryDepth = 128;  // nested scope blocks

class CPTree {
 public:
  CPTree();
  ~CPTree();
  CPTree(const CPTree&) = delete;
  CPTree& operator=(const CPTree&) = delete;

  // Empties lastError, frees the root's contents and any tokenizer left over,
  // and makes the root "GlobalScope" again.
  void Reset();

  // Reads the file into `scope` (the root when null). A name without a path
  // separator comes from the mounted packages. False with LastError() set
  // when the file does not open, is a binary tree of another version, is a
  // binary tree whose counts run past its end or that nests its scopes too
  // deeply, or is an include that nests too deeply or recurses.
  // Text errors go to the error handler and do not fail the load.
  bool Load(const char* name, CPTreeScope* scope = nullptr);
  // Reads data already in memory, as Load does with a file's contents.
  bool LoadFromMemory(const char* name, const uint8_t* data, uint32_t size, CPTreeScope* scope = nullptr);

  // Writes the binary form. False when the file does not open or a write
  // fails; false without touching the file, and with LastError() naming the
  // cause, when the tree holds what the form cannot store (a named variable,
  // more than 255 arguments of a scope, a text longer than 65535 characters,
  // a scope-typed argument).
  bool SaveBinary(const char* name);
  // Writes the text form (lines end with carriage return and line feed).
  // False when the file does not open or a write fails.
  bool SaveText(const char* name);

  // Receives the reader's messages and the query reports (none by default).
  void SetErrorHandler(PTreeErrorHandler handler, void* context) {
    handler_ = handler;
    handlerContext_ = context;
  }

  const char* LastError() const { return lastError_; }
  CPTreeScope* Root() { return &root_; }

  // Child scopes.
  CPTreeScope* NextScope(CPTreeScope* scope);
  // The first child scope whose hash is CrcString(name) (0 for null), cursors
  // reset; null, reported when `report` is set, when there is none.
  CPTreeScope* FindScope(CPTreeScope* scope, const char* name, bool report);

  // Arguments, in order.
  float GetFloatAtom(CPTreeScope* scope);
  CPTreeAtom* FindAtomOfType(CPTreeScope* scope, uint32_t type, bool required);
  int32_t GetIntegerAtom(CPTreeScope* scope);
  const char* GetStringAtom(CPTreeScope* scope);

  // Variables of the scope or an enclosing one.
  bool FindIntegerVariable(CPTreeScope* scope, const char* name, int32_t* out);
  bool FindFloatVariable(CPTreeScope* scope, const char* name, float* out);
  bool FindStringVariable(CPTreeScope* scope, const char* name, const char** out);
  int32_t GetIntegerVariable(CPTreeScope* scope, const char* name, int32_t defaultValue);
  float GetFloatVariable(CPTreeScope* scope, const char* name, float defaultValue);
  const char* GetStringVariable(CPTreeScope* scope, const char* name, const char* defaultValue);
  int32_t RequireIntegerVariable(CPTreeScope* scope, const char* name);
  float RequireFloatVariable(CPTreeScope* scope, const char* name);
  const char* RequireStringVariable(CPTreeScope* scope, const char* name);

  // Building.
  void AddIntegerArgument(CPTreeScope* scope, int32_t value);
  void AddFloatArgument(CPTreeScope* scope, float value);
  void AddStringArgument(CPTreeScope* scope, const char* text);
  // Defines or replaces a variable of the scope and returns its reference
  // atom, which then owns `atom`. Null, with `atom` still the caller's, for a
  // name that does not begin with a letter or is reserved (if, for, while,
  // enum), for a change of atomic type, and for an alias that leads back to
  // the variable itself.
  CPTreeAtom* SetVariable(CPTreeScope* scope, const char* name, CPTreeAtom* atom);
  CPTreeAtom* SetIntegerVariable(CPTreeScope* scope, const char* name, int32_t value);
  CPTreeAtom* SetFloatVariable(CPTreeScope* scope, const char* name, float value);
  CPTreeAtom* SetStringVariable(CPTreeScope* scope, const char* name, const char* text);
  // A new child scope, the scope's last member.
  CPTreeScope* CreateChildScope(CPTreeScope* scope, const char* name, uint32_t hash);
  // A copy of the scope under newParent (a new root, owned by the caller and
  // freed with CPTreeScope::Destroy, when newParent is null): arguments and
  // value members cloned as plain atoms (members without their names), child
  // scopes copied recursively.
  CPTreeScope* CloneScope(CPTreeScope* scope, CPTreeScope* newParent);

  // Writers of one scope (used by SaveBinary and SaveText).
  bool WriteScopeBinary(CFileStream& stream, CPTreeScope* scope);
  bool WriteScopeText(CFileStream& stream, CPTreeScope* scope, int indent);

 private:
  // Text reader.
  bool LoadText(const char* name, const uint8_t* data, uint32_t size, CPTreeScope* scope);
  int ParseBlock(CPTreeScope* scope);
  void ParseStatement(CPTreeScope* scope);
  void ParseAssignment(CPTreeScope* scope);
  CPTreeScope* ParseFunction(CPTreeScope* scope);
  void ParseEnum(CPTreeScope* scope);
  void ParseDirective(CPTreeScope* scope);
  CPTreeAtom* ParseValue(CPTreeScope* scope);
  int PeekPunctuation();
  bool CheckIdentifier(const char* name);
  void SkipBlock();
  CPTreeAtom* ReadLiteral();
  CPTreeAtom* ReadNumberLiteral();
  CPTreeAtom* ReadStringLiteral();
  // Assignment of the reader: replaces (reporting a type change) or appends.
  void AssignVariable(CPTreeScope* scope, const char* name, CPTreeAtom* value);

  // Binary reader.
  bool ReadScopeBinary(CPTreeScope* scope, int depth);
  uint32_t ReadU32();
  uint16_t ReadU16();
  uint8_t ReadU8();
  bool CanWriteBinary(CPTreeScope* scope, int depth);

  void SetLastError(const char* format, const char* name);
  void ReportQuery(CPTreeScope* scope, const char* format, ...) __attribute__((format(printf, 3, 4)));
  CPTreeAtom* FindTypedVariable(CPTreeScope* scope, const char* name, uint32_t type);

  char lastError_[256] = {};
  CPTreeScope root_;
  CPTreeTokenizer* tokenizers_ = nullptr;
  const uint8_t* binaryBase_ = nullptr;
  const uint8_t* binaryCursor_ = nullptr;
  uint32_t binaryRemaining_ = 0;
  bool binaryShort_ = false;  // a binary read wanted more bytes than remain
  int includeDepth_ = 0;
  int blockDepth_ = 0;
  PTreeErrorHandler handler_ = nullptr;
  void* handlerContext_ = nullptr;
};

// True when following the chain of references and aliases from `value`
// reaches `variable` (an assignment that would make a cycle).
bool PTreeLeadsTo(const CPTreeAtom* value, const CPTreeAtom* variable);
