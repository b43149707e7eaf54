/*
 * Registers the soldier script type and takes its class index from the unit script table.
 */
#include "script/npc/soldier_script.h"

#include "foundation/class_table.h"
#include "script/npc/unit_script_classes.h"
#include "script/script_records.h"

REGISTER_SCRIPT_TYPE(CSoldierScript, "SoldierScript")

int CSoldierScript::GetClassIndex() const { return UnitScriptClassIndex(kSoldierScriptClass); }
