// One ordered table registers the unit script classes with the class table.
#include "script/npc/unit_script_classes.h"

#include "foundation/class_table.h"
#include "script/npc/group_member_script.h"
#include "script/npc/npc_script.h"
#include "script/npc/soldier_script.h"

namespace {

struct UnitScriptClassEntry {
  const char* name;
  CClassTable::Factory factory;
};

// The row order must match UnitScriptClass, whose values pick the slot in g_indices.
constexpr UnitScriptClassEntry kUnitScriptClasses[] = {
    {"CNPCScript", &CreateLoadedUnitScript<CNPCScript>},
    {"CGroupMemberScript", &CreateLoadedUnitScript<CGroupMemberScript>},
    {"SoldierScript", &CreateLoadedUnitScript<CSoldierScript>},
};

// Each slot stays -1 until its row is registered; the size must follow the table, as must the
// loop's bound and the check in UnitScriptClassIndex.
int g_indices[3] = {-1, -1, -1};
[[maybe_unused]] const bool g_registered = [] {
  for (int i = 0; i < 3; ++i)
    CClassRegistrar(kUnitScriptClasses[i].name, kUnitScriptClasses[i].factory, g_indices[i]);
  return true;
}();

}  // namespace

int UnitScriptClassIndex(UnitScriptClass script_class) {
  const int slot = static_cast<int>(script_class);
  // A value outside the table also gives -1, the same answer as before registration.
  return slot >= 0 && slot < 3 ? g_indices[slot] : -1;
}
