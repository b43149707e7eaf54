#include "script/npc/group_member_script.h"

#include "script/npc/unit_script_classes.h"
#include "script/script_records.h"

REGISTER_SCRIPT_TYPE(CGroupMemberScript, "CGroupMemberScript")

int CGroupMemberScript::GetClassIndex() const { return UnitScriptClassIndex(kGroupMemberScriptClass); }
