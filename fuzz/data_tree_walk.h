#pragma once
// Walks a loaded data tree the way its users do: look-ups by name, every
// member and child scope, atom copies.
#include "core/files/data_tree.h"

inline void WalkDataTree(CPTree& tree, CPTreeScope* scope) {
  tree.FindScope(scope, "Sky", true);
  tree.GetIntegerVariable(scope, "a", 0);
  tree.GetFloatVariable(scope, "b", 0.0f);
  tree.GetStringVariable(scope, "c", nullptr);
  scope->ResetCursors();
  while (CPTreeAtom* member = scope->NextMember()) {
    member->ToString();
    member->GetInteger();
    CPTreeAtom::Destroy(CPTreeAtom::Clone(member));
  }
  scope->ResetCursors();
  while (CPTreeScope* child = tree.NextScope(scope)) {
    tree.GetFloatAtom(child);
    tree.GetIntegerAtom(child);
    tree.GetStringAtom(child);
    WalkDataTree(tree, child);
  }
}
