/*
 * Loads typed values and nested scopes into a tree, answers queries on it by name hash or argument
 * position, and lets callers add to it or copy parts of it. Load reads a whole file into a
 * temporary buffer and hands it to LoadFromMemory, which picks the binary or the text reader by
 * the first bytes. Load failures are kept in lastError_, whereas query problems go through
 * ReportQuery to the handler. GetFloatAtom and its siblings advance a cursor held in the scope, so
 * call order decides which argument each one gets.
 */
#include "core/files/data_tree.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files/file_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

uint32_t ReadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

const char* TypeNameOrUnknown(uint32_t type) {
  const char* name = CPTreeAtom::GetTypeName(type);
  return name ? name : "unknown";
}

// Names of variables begin with a letter and are none of the reserved words.
bool IsValidVariableName(const char* name) {
  if (!name) return false;
  const char c = name[0];
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  // Reserved words are told apart by hash alone, so a name that shares a hash with one of them is
  // refused too.
  switch (CrcString(0, name)) {
    case CrcStringConst("if"):
    case CrcStringConst("for"):
    case CrcStringConst("while"):
    case CrcStringConst("enum"):
      return false;
    default:
      return true;
  }
}

}  // namespace

bool PTreeLeadsTo(const CPTreeAtom* value, const CPTreeAtom* variable) {
  const CPTreeAtom* atom = value;
  for (int depth = 0; atom; ++depth) {
    if (atom == variable) return true;
    if (depth > kPTreeMaxLinkDepth) return true;  // too long to follow: refused as well
    atom = atom->Target();
  }
  return false;
}

CPTree::CPTree() { Reset(); }

CPTree::~CPTree() { Reset(); }

void CPTree::Reset() {
  lastError_[0] = 0;
  root_.Clear();
  while (CPTreeTokenizer* tokenizer = tokenizers_) {
    tokenizers_ = tokenizer->outer;
    CPTreeTokenizer::Destroy(tokenizer);
  }
  binaryBase_ = nullptr;
  binaryCursor_ = nullptr;
  binaryRemaining_ = 0;
  includeDepth_ = 0;
  blockDepth_ = 0;
  root_.Init("GlobalScope", nullptr, 0);
}

void CPTree::SetLastError(const char* format, const char* name) {
  std::snprintf(lastError_, sizeof lastError_, format, name ? name : "");
}

bool CPTree::Load(const char* name, CPTreeScope* scope) {
  if (!scope) scope = &root_;
  const uint32_t nameHash = name ? CrcString(0, name) : 0;
  int depth = 0;
  for (const CPTreeTokenizer* tokenizer = tokenizers_; tokenizer; tokenizer = tokenizer->outer) {
    // The chain holds the text files still being read. Only name hashes are compared, so a file
    // that includes itself under a name with another hash is stopped by the depth limit below.
    if (tokenizer->FileHash() == nameHash) {
      SetLastError("Recursive include of file '%s'", name);
      return false;
    }
    ++depth;
  }
  if (depth >= kPTreeMaxIncludeDepth) {
    SetLastError("Includes nested too deeply at file '%s'", name);
    return false;
  }

  CFileStream stream(name, "rb");
  if (!stream.IsOpen()) {
    SetLastError("Unable to open file '%s'", name);
    return false;
  }
  const uint32_t size = stream.GetSize();
  if (size == 0) return true;
  uint8_t* data = static_cast<uint8_t*>(MemAlloc(size));
  if (!data) {
    SetLastError("Unable to open file '%s'", name);
    return false;
  }
  const uint32_t read = static_cast<uint32_t>(stream.Read(data, 1, size));
  stream.Close();
  const bool ok = LoadFromMemory(name, data, read, scope);
  // The buffer lives only for the load, so nothing the readers put into the tree may point into
  // it.
  MemFree(data);
  return ok;
}

bool CPTree::LoadFromMemory(const char* name, const uint8_t* data, uint32_t size, CPTreeScope* scope) {
  if (!scope) scope = &root_;
  if (!data || size == 0) return true;
  // The size is tested first so that the magic and version reads stay inside the data. Anything
  // shorter than 40 bytes, or without the magic, is taken as text.
  if (size >= kPTreeBinaryHeaderSize && ReadLittle32(data) == kPTreeBinaryMagic) {
    if (ReadLittle32(data + 4) != kPTreeBinaryVersion) {
      SetLastError("Unsupported binary PTree type '%s'", name);
      return false;
    }
    binaryBase_ = data;
    binaryCursor_ = data + kPTreeBinaryHeaderSize;
    binaryRemaining_ = size - kPTreeBinaryHeaderSize;
    binaryShort_ = false;
    const bool ok = ReadScopeBinary(scope, 0);
    // binaryShort_ tells the two failures apart: set, the data ran out; clear, the scopes nest too
    // deeply.
    if (!ok && binaryShort_)
      SetLastError("Binary PTree '%s' ends before the data its counts announce", name);
    else if (!ok)
      SetLastError("Binary PTree '%s' nests its scopes too deeply", name);
    binaryBase_ = nullptr;
    binaryCursor_ = nullptr;
    binaryRemaining_ = 0;
    binaryShort_ = false;
    return ok;
  }
  return LoadText(name, data, size, scope);
}

void CPTree::ReportQuery(CPTreeScope* scope, const char* format, ...) {
  if (!handler_) return;
  char message[1024];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (length < 0) length = 0;
  // vsnprintf returns the length it wanted, not the length it wrote: a 1500-character message
  // gives used = 1023, the place of the terminator.
  size_t used = static_cast<size_t>(length) < sizeof message ? static_cast<size_t>(length) : sizeof message - 1;
  auto append = [&](const char* text) {
    const int n = std::snprintf(message + used, sizeof message - used, "%s", text);
    // In a full buffer one byte is left, so snprintf writes just the terminator and `used` grows
    // by 1024 - 1023 - 1 = 0.
    if (n > 0) used += static_cast<size_t>(n) < sizeof message - used ? static_cast<size_t>(n) : sizeof message - used - 1;
  };
  if (scope) {
    append(" : ");
    append(scope->GetName());
    append("(");
    bool first = true;
    for (const CPTreeAtom* atom : scope->Arguments()) {
      if (!first) append(", ");
      first = false;
      append(atom->ToString());
    }
    append(")");
  }
  handler_(handlerContext_, "", 0, 0, message);
}

CPTreeScope* CPTree::NextScope(CPTreeScope* scope) { return scope ? scope->NextChildScope() : nullptr; }

CPTreeScope* CPTree::FindScope(CPTreeScope* scope, const char* name, bool report) {
  if (!scope) return nullptr;
  const uint32_t hash = name ? CrcString(0, name) : 0;
  for (CPTreeAtom* atom : scope->Members()) {
    if (atom->Kind() != kPTreeKindScope) continue;
    CPTreeScope* child = atom->GetScope();
    if (child && child->NameHash() == hash) return child;
  }
  if (report) ReportQuery(scope, "expected function '%s'", name ? name : "");
  return nullptr;
}

// Takes integers as well as floats, which is why it does not go through FindAtomOfType: that would
// report an integer as a mismatch. The argument is used up even when its type is wrong.
float CPTree::GetFloatAtom(CPTreeScope* scope) {
  if (!scope) return 0.0f;
  const CPTreeAtom* atom = scope->NextArgument();
  if (atom) {
    if (atom->AtomicType() == kPTreeTypeInteger) return static_cast<float>(atom->GetInteger());
    if (atom->AtomicType() == kPTreeTypeFloat) return atom->GetFloat();
  }
  // An argument that was taken is already counted in the position; a missing one is not. After two
  // arguments, a missing third is reported as 2 + 1 = 3, and a wrong third as 3 + 0.
  ReportQuery(scope, "Floating Point argument expected (pos %d) but found type '%s'",
              scope->ArgumentPosition() + (atom ? 0 : 1), TypeNameOrUnknown(atom ? atom->AtomicType() : 0));
  return 0.0f;
}

// `required` silences only the report of a missing argument. A type mismatch is reported either
// way, and the atom is returned all the same, so callers that depend on the type must check it
// themselves.
CPTreeAtom* CPTree::FindAtomOfType(CPTreeScope* scope, uint32_t type, bool required) {
  if (!scope) return nullptr;
  CPTreeAtom* atom = scope->NextArgument();
  if (!atom) {
    if (required)
      ReportQuery(scope, "'%s' argument expected (pos %d)", TypeNameOrUnknown(type), scope->ArgumentPosition() + 1);
    return nullptr;
  }
  if (atom->AtomicType() != type)
    ReportQuery(scope, "'%s' argument expected (pos %d) but found type '%s'", TypeNameOrUnknown(type),
                scope->ArgumentPosition(), TypeNameOrUnknown(atom->AtomicType()));
  return atom;
}

int32_t CPTree::GetIntegerAtom(CPTreeScope* scope) {
  const CPTreeAtom* atom = FindAtomOfType(scope, kPTreeTypeInteger, true);
  return atom ? atom->GetInteger() : 0;
}

const char* CPTree::GetStringAtom(CPTreeScope* scope) {
  const CPTreeAtom* atom = FindAtomOfType(scope, kPTreeTypeString, true);
  return atom ? atom->GetString() : nullptr;
}

// A mismatch is reported but the atom still returned, so the Find functions count such a variable
// as found and read it through the getter of the type asked for.
CPTreeAtom* CPTree::FindTypedVariable(CPTreeScope* scope, const char* name, uint32_t type) {
  if (!scope) return nullptr;
  CPTreeAtom* atom = scope->FindVariable(name ? CrcString(0, name) : 0);
  if (atom && atom->AtomicType() != type)
    ReportQuery(scope, "expecting '%s' to be of type '%s' but found '%s'", name ? name : "", TypeNameOrUnknown(type),
                TypeNameOrUnknown(atom->AtomicType()));
  return atom;
}

bool CPTree::FindIntegerVariable(CPTreeScope* scope, const char* name, int32_t* out) {
  const CPTreeAtom* atom = FindTypedVariable(scope, name, kPTreeTypeInteger);
  if (!atom) return false;
  if (out) *out = atom->GetInteger();
  return true;
}

bool CPTree::FindFloatVariable(CPTreeScope* scope, const char* name, float* out) {
  const CPTreeAtom* atom = FindTypedVariable(scope, name, kPTreeTypeFloat);
  if (!atom) return false;
  if (out) *out = atom->GetFloat();
  return true;
}

bool CPTree::FindStringVariable(CPTreeScope* scope, const char* name, const char** out) {
  const CPTreeAtom* atom = FindTypedVariable(scope, name, kPTreeTypeString);
  if (!atom) return false;
  if (out) *out = atom->GetString();
  return true;
}

int32_t CPTree::GetIntegerVariable(CPTreeScope* scope, const char* name, int32_t defaultValue) {
  int32_t value = defaultValue;
  // `value` is written only when the variable exists, so the default survives a miss without a
  // look at the result. A variable of another type exists too, and then the default is not used.
  FindIntegerVariable(scope, name, &value);
  return value;
}

float CPTree::GetFloatVariable(CPTreeScope* scope, const char* name, float defaultValue) {
  float value = defaultValue;
  FindFloatVariable(scope, name, &value);
  return value;
}

const char* CPTree::GetStringVariable(CPTreeScope* scope, const char* name, const char* defaultValue) {
  const char* value = defaultValue;
  FindStringVariable(scope, name, &value);
  return value;
}

int32_t CPTree::RequireIntegerVariable(CPTreeScope* scope, const char* name) {
  int32_t value = 0;
  // Reports only a missing variable; a wrong type was already reported by FindTypedVariable, so
  // one problem gives one message.
  if (!FindIntegerVariable(scope, name, &value))
    ReportQuery(scope, "expected to find variable '%s' of type '%s'", name ? name : "", "integer");
  return value;
}

float CPTree::RequireFloatVariable(CPTreeScope* scope, const char* name) {
  float value = 0.0f;
  if (!FindFloatVariable(scope, name, &value))
    ReportQuery(scope, "expected to find variable '%s' of type '%s'", name ? name : "", "floating point");
  return value;
}

const char* CPTree::RequireStringVariable(CPTreeScope* scope, const char* name) {
  const char* value = nullptr;
  if (!FindStringVariable(scope, name, &value))
    ReportQuery(scope, "expected to find variable '%s' of type '%s'", name ? name : "", "string");
  return value;
}

void CPTree::AddIntegerArgument(CPTreeScope* scope, int32_t value) {
  if (!scope) return;
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetInteger(value);
  scope->Arguments().PushBack(atom);
}

void CPTree::AddFloatArgument(CPTreeScope* scope, float value) {
  if (!scope) return;
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetFloat(value);
  scope->Arguments().PushBack(atom);
}

void CPTree::AddStringArgument(CPTreeScope* scope, const char* text) {
  if (!scope) return;
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetString(text);
  scope->Arguments().PushBack(atom);
}

CPTreeAtom* CPTree::SetVariable(CPTreeScope* scope, const char* name, CPTreeAtom* atom) {
  if (!scope || !atom || !IsValidVariableName(name)) return nullptr;
  // Only this scope is searched, so a variable of the same name in an enclosing scope is shadowed,
  // not replaced.
  CPTreeAtom* existing = scope->FindMember(CrcString(0, name));
  if (existing) {
    if (existing->AtomicType() != atom->AtomicType()) return nullptr;
    // Checked before the link is made, since a variable that led back to itself would have no
    // value to end on. Each refusal comes before any change, which leaves `atom` with the caller.
    if (PTreeLeadsTo(atom, existing)) return nullptr;
    // The existing atom is pointed at the new value and keeps its place among the members, so
    // pointers to it stay valid.
    existing->SetReference(name, atom);
    return existing;
  }
  CPTreeAtom* reference = CPTreeAtom::Create();
  reference->SetReference(name, atom);
  scope->Members().PushBack(reference);
  return reference;
}

CPTreeAtom* CPTree::SetIntegerVariable(CPTreeScope* scope, const char* name, int32_t value) {
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetInteger(value);
  CPTreeAtom* result = SetVariable(scope, name, atom);
  // A refused atom is still owned here and would leak; an accepted one belongs to the reference.
  // Setting 5 over a string variable ends here, with null returned and the text kept.
  if (!result) CPTreeAtom::Destroy(atom);
  return result;
}

CPTreeAtom* CPTree::SetFloatVariable(CPTreeScope* scope, const char* name, float value) {
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetFloat(value);
  CPTreeAtom* result = SetVariable(scope, name, atom);
  if (!result) CPTreeAtom::Destroy(atom);
  return result;
}

CPTreeAtom* CPTree::SetStringVariable(CPTreeScope* scope, const char* name, const char* text) {
  CPTreeAtom* atom = CPTreeAtom::Create();
  atom->SetString(text);
  CPTreeAtom* result = SetVariable(scope, name, atom);
  if (!result) CPTreeAtom::Destroy(atom);
  return result;
}

// Init links the child into the scope's members, so no PushBack is needed here. CloneScope relies
// on the same and drops the result of its recursive call.
CPTreeScope* CPTree::CreateChildScope(CPTreeScope* scope, const char* name, uint32_t hash) {
  CPTreeScope* child = CPTreeScope::Create();
  child->Init(name, scope, hash);
  return child;
}

CPTreeScope* CPTree::CloneScope(CPTreeScope* scope, CPTreeScope* newParent) {
  if (!scope) return nullptr;
  CPTreeScope* copy = CPTreeScope::Create();
  copy->Init(scope->RawName(), newParent, scope->NameHash());
  for (const CPTreeAtom* atom : scope->Arguments())
    if (CPTreeAtom* clone = CPTreeAtom::Clone(atom)) copy->Arguments().PushBack(clone);
  for (CPTreeAtom* atom : scope->Members()) {
    if (atom->Kind() == kPTreeKindScope) {
      CloneScope(atom->GetScope(), copy);
    } else if (atom->AtomicType() != kPTreeTypeScope) {
      // A member that refers to a scope without being one is left out.
      if (CPTreeAtom* clone = CPTreeAtom::Clone(atom)) copy->Members().PushBack(clone);
    }
  }
  // This touches the source, not the copy: an argument or child walk in progress on it starts over
  // after a clone.
  scope->ResetCursors();
  return copy;
}
