/*
 * Stores one tagged value of a data tree: the kind selects the live member of the payload union
 * and what has to be freed, while the atomic type says what the value reads as. Each setter runs
 * Clear before it writes, so the old contents are released first. The number and text getters
 * follow references and aliases through Resolve; GetScope looks at this atom alone. Destroying an
 * atom also destroys a reference's value or a scope's contents, but leaves the atom an alias links
 * to untouched.
 */
#include "core/files/data_tree_atom.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/files/data_tree_scope.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

// Indexed by PTreeAtomicType, so the order has to match the enum values 0 to 4.
const char* const kTypeNames[] = {"none", "integer", "floating point", "string", "scope"};

// Shared result buffer of ToString. Texts longer than it are cut.
char g_toStringBuffer[1024];

}  // namespace

char* PTreeCopyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(MemAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length + 1);
  return copy;
}

CPTreeAtom* CPTreeAtom::Create() {
  void* block = MemAlloc(sizeof(CPTreeAtom));
  return block ? new (block) CPTreeAtom() : nullptr;
}

void CPTreeAtom::Destroy(CPTreeAtom* atom) {
  if (!atom) return;
  atom->~CPTreeAtom();
  MemFree(atom);
}

const char* CPTreeAtom::GetTypeName(uint32_t type) { return type <= kPTreeTypeScope ? kTypeNames[type] : nullptr; }

CPTreeAtom* CPTreeAtom::Target() const {
  if (kind_ == kPTreeKindReference) return target_;
  if (kind_ == kPTreeKindAlias) return payload_.link;
  return nullptr;
}

// The pass at depth n looks at the atom n links away, so a chain of 64 links still resolves and
// one of 65 gives null.
const CPTreeAtom* CPTreeAtom::Resolve() const {
  const CPTreeAtom* atom = this;
  for (int depth = 0; depth <= kPTreeMaxLinkDepth; ++depth) {
    if (atom->kind_ != kPTreeKindReference && atom->kind_ != kPTreeKindAlias) return atom;
    atom = atom->Target();
    if (!atom) return nullptr;
  }
  return nullptr;
}

int32_t CPTreeAtom::GetInteger() const {
  const CPTreeAtom* atom = Resolve();
  return atom && atom->kind_ == kPTreeKindInteger ? atom->payload_.integer : 0;
}

float CPTreeAtom::GetFloat() const {
  const CPTreeAtom* atom = Resolve();
  return atom && atom->kind_ == kPTreeKindFloat ? atom->payload_.real : 0.0f;
}

const char* CPTreeAtom::GetString() const {
  const CPTreeAtom* atom = Resolve();
  return atom && atom->kind_ == kPTreeKindString ? atom->payload_.text : nullptr;
}

CPTreeScope* CPTreeAtom::GetScope() const {
  if (kind_ != kPTreeKindScope || !payload_.scope) return nullptr;
  // Each call restarts the scope's cursors, so calling this during a NextArgument or NextMember
  // walk of the same scope begins that walk again.
  payload_.scope->ResetCursors();
  return payload_.scope;
}

void CPTreeAtom::SetInteger(int32_t value) {
  Clear();
  kind_ = kPTreeKindInteger;
  atomicType_ = kPTreeTypeInteger;
  payload_.integer = value;
}

void CPTreeAtom::SetFloat(float value) {
  Clear();
  kind_ = kPTreeKindFloat;
  atomicType_ = kPTreeTypeFloat;
  payload_.real = value;
}

void CPTreeAtom::SetString(const char* text) {
  Clear();
  kind_ = kPTreeKindString;
  atomicType_ = kPTreeTypeString;
  payload_.text = PTreeCopyText(text ? text : "");
  hash_ = CrcString(0, payload_.text);
}

void CPTreeAtom::SetScope(CPTreeScope* scope) {
  Clear();
  kind_ = kPTreeKindScope;
  atomicType_ = kPTreeTypeScope;
  payload_.scope = scope;
}

void CPTreeAtom::SetAlias(CPTreeAtom* atom) {
  Clear();
  kind_ = kPTreeKindAlias;
  // The type is taken once, when the link is made; the value is read through the link at each get.
  atomicType_ = atom ? atom->atomicType_ : kPTreeTypeNone;
  payload_.link = atom;
}

void CPTreeAtom::SetReference(const char* name, CPTreeAtom* value) {
  // The name is copied first: it may be this atom's own name.
  char* copy = PTreeCopyText(name ? name : "");
  // This destroys the old value atom, so the new value must be a different atom.
  Clear();
  kind_ = kPTreeKindReference;
  atomicType_ = value ? value->atomicType_ : kPTreeTypeNone;
  payload_.text = copy;
  hash_ = CrcString(0, copy);
  target_ = value;
}

void CPTreeAtom::Clear() {
  switch (kind_) {
    case kPTreeKindString:
      MemFree(payload_.text);
      break;
    case kPTreeKindReference:
      MemFree(payload_.text);
      Destroy(target_);
      break;
    case kPTreeKindScope:
      CPTreeScope::Destroy(payload_.scope);
      break;
    default:
      break;
  }
  // Resetting the kind makes a second Clear harmless, such as the destructor's after an explicit
  // one.
  kind_ = kPTreeKindEmpty;
  atomicType_ = kPTreeTypeNone;
  payload_ = Payload{};
  hash_ = 0;
  target_ = nullptr;
}

CPTreeAtom* CPTreeAtom::ReleaseTarget() {
  if (kind_ != kPTreeKindReference) return nullptr;
  CPTreeAtom* value = target_;
  // Detached before Clear, whose reference case would otherwise destroy the value being handed
  // back.
  target_ = nullptr;
  Clear();
  return value;
}

CPTreeAtom* CPTreeAtom::Clone(const CPTreeAtom* atom) {
  if (!atom) return nullptr;
  CPTreeAtom* copy = nullptr;
  // The getters follow links, so cloning a variable that holds 5 gives a plain integer 5 with no
  // tie to the variable.
  switch (atom->atomicType_) {
    case kPTreeTypeInteger:
      copy = Create();
      copy->SetInteger(atom->GetInteger());
      break;
    case kPTreeTypeFloat:
      copy = Create();
      copy->SetFloat(atom->GetFloat());
      break;
    case kPTreeTypeString:
      copy = Create();
      copy->SetString(atom->GetString());
      break;
    default:
      break;
  }
  return copy;
}

const char* CPTreeAtom::ToString() const {
  char* out = g_toStringBuffer;
  const size_t size = sizeof g_toStringBuffer;
  switch (atomicType_) {
    case kPTreeTypeNone:
      std::snprintf(out, size, "no atomic type");
      break;
    case kPTreeTypeInteger:
      std::snprintf(out, size, "%d", GetInteger());
      break;
    case kPTreeTypeFloat:
      std::snprintf(out, size, "%f", static_cast<double>(GetFloat()));
      break;
    case kPTreeTypeString: {
      const char* text = GetString();
      std::snprintf(out, size, "\"%s\"", text ? text : "");
      break;
    }
    case kPTreeTypeScope: {
      const CPTreeAtom* atom = Resolve();
      // Reads the payload directly because GetScope would reset the cursors and does not follow
      // links.
      const CPTreeScope* scope = atom && atom->kind_ == kPTreeKindScope ? atom->payload_.scope : nullptr;
      std::snprintf(out, size, "%s", scope ? scope->GetName() : "[Unavailable]");
      break;
    }
    default:
      std::snprintf(out, size, "unknown atomic type (%d)", static_cast<int>(atomicType_));
      break;
  }
  return out;
}
