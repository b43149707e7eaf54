#pragma once
// The unit script classes that cores create during play, in the class
// table's order (indices 15, 16, 17 after the fifteen fixed ones), so that a
// snapshot can create their objects again.
enum UnitScriptClass : int {
  kNPCScriptClass = 0,
  kGroupMemberScriptClass = 1,
  kSoldierScriptClass = 2,
};

// The class-table index the class's registration received; -1 before it ran.
int UnitScriptClassIndex(UnitScriptClass script_class);
