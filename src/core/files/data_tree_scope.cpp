/*
 * Keeps an ordered tree of scopes and looks up variables in it by name hash. Init names a scope
 * and hands it to its parent as a scope atom, so destroying the parent's atoms destroys the whole
 * subtree. The Next methods walk the lists with cursors stored in the scope itself, so two walks
 * of the same kind on one scope share a position until ResetCursors.
 */
#include "core/files/data_tree_scope.h"

#include <new>

#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

CPTreeScope::~CPTreeScope() {
  // Destroy has already run Clear and unset the flag, so this acts only on a root that was not
  // cleared before.
  if (initialised_ && !parent_) Clear();
  arguments_.Clear();
  members_.Clear();
  MemFree(name_);
  name_ = nullptr;
}

CPTreeScope* CPTreeScope::Create() {
  void* block = MemAlloc(sizeof(CPTreeScope));
  return block ? new (block) CPTreeScope() : nullptr;
}

void CPTreeScope::Destroy(CPTreeScope* scope) {
  if (!scope) return;
  scope->Clear();
  scope->~CPTreeScope();
  MemFree(scope);
}

void CPTreeScope::Init(const char* name, CPTreeScope* parent, uint32_t hash) {
  if (initialised_ && !parent_) Clear();
  parent_ = parent;
  MemFree(name_);
  name_ = PTreeCopyText(name);
  nameHash_ = name_ ? CrcString(0, name_) : hash;
  if (parent) {
    CPTreeAtom* atom = CPTreeAtom::Create();
    // From here the parent's atom owns this scope and will free it through Destroy, so a child
    // must come from Create.
    atom->SetScope(this);
    parent->members_.PushBack(atom);
  }
  ResetCursors();
  initialised_ = true;
}

void CPTreeScope::Clear() {
  for (AtomList* list : {&arguments_, &members_}) {
    while (AtomList::Node* node = list->Head()) {
      CPTreeAtom* atom = node->value;
      // The node leaves the list before its atom dies, so the list holds no pointer to a freed
      // atom.
      list->RemoveNode(node);
      CPTreeAtom::Destroy(atom);
    }
  }
  MemFree(name_);
  name_ = nullptr;
  initialised_ = false;
  ResetCursors();
}

const char* CPTreeScope::GetName() const { return name_ ? name_ : "[Unavailable]"; }

void CPTreeScope::ResetCursors() {
  argumentCursor_ = Cursor{};
  memberCursor_ = Cursor{};
  scopeCursor_ = Cursor{};
  argumentPosition_ = 0;
}

CPTreeAtom* CPTreeScope::FindMember(uint32_t nameHash) const {
  for (CPTreeAtom* atom : members_)
    if (atom && atom->Kind() == kPTreeKindReference && atom->Hash() == nameHash) return atom;
  return nullptr;
}

CPTreeAtom* CPTreeScope::FindVariable(uint32_t nameHash) const {
  // The innermost definition wins, so a variable hides one of the same name further out.
  for (const CPTreeScope* scope = this; scope; scope = scope->parent_)
    if (CPTreeAtom* atom = scope->FindMember(nameHash)) return atom;
  return nullptr;
}

CPTreeAtom* CPTreeScope::NextArgument() {
  AtomList::Node* node = argumentCursor_.Step(arguments_);
  if (!node) return nullptr;
  ++argumentPosition_;
  return node->value;
}

CPTreeAtom* CPTreeScope::NextMember() {
  AtomList::Node* node = memberCursor_.Step(members_);
  return node ? node->value : nullptr;
}

CPTreeScope* CPTreeScope::NextChildScope() {
  while (AtomList::Node* node = scopeCursor_.Step(members_)) {
    CPTreeAtom* atom = node->value;
    if (atom && atom->AtomicType() == kPTreeTypeScope && atom->Kind() == kPTreeKindScope) return atom->GetScope();
  }
  return nullptr;
}

int32_t CPTreeScope::ChildScopeCount() const {
  int32_t count = 0;
  for (const CPTreeAtom* atom : members_)
    if (atom && atom->Kind() == kPTreeKindScope) ++count;
  return count;
}
