#include "script/npc/soldier_script.h"

#include "script/script_records.h"

REGISTER_SCRIPT_TYPE(CSoldierScript, "SoldierScript")

void CSoldierScript::Init(const CScriptCreationRecord& record) {
  owner_ = record.owner;
  CEntityScript::Init(record);
}
