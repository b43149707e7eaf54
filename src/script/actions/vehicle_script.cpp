#include "script/actions/vehicle_script.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "script/script_callback.h"
#include "script/script_records.h"

uint8_t ScriptOrderLogEnabled = 0;

SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnAutoFire);
SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnResetAutoFire);
SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnKillAutoFire);
REGISTER_SCRIPT_TYPE(CVehicleScript, "CVehicleScript")

bool CVehicleScript::OnAutoFire() {
  // The bursts come with the vehicles' weapons.
  NoteStandIn("CVehicleScript::OnAutoFire");
  ++auto_fire_calls;
  return false;
}

bool CVehicleScript::OnResetAutoFire() {
  NoteStandIn("CVehicleScript::OnResetAutoFire");
  ++auto_fire_calls;
  return false;
}

bool CVehicleScript::OnKillAutoFire() {
  NoteStandIn("CVehicleScript::OnKillAutoFire");
  ++auto_fire_calls;
  return false;
}

Vector3 CVehicleScript::GetPosition() const {
  NoteStandIn("CVehicleScript::GetPosition");
  const CAIActor* actor = GetActor();
  return actor != nullptr ? actor->GetPosition() : Vector3{1.0e6f, 0.0f, 1.0e6f};
}

void CVehicleScript::StopAction(bool snap) {
  // The vehicle's scripted actions come with the vehicle scripts.
  NoteStandIn("CVehicleScript::StopAction");
  ++stops;
  last_snap = snap;
}

void CVehicleScript::FireAt(const Vector3& aim_point, float value, uint32_t, uint32_t fire_mode, bool,
                            uint32_t, uint32_t) {
  // Firing comes with the vehicles' weapons.
  NoteStandIn("CVehicleScript::FireAt");
  ++shots;
  last_aim = aim_point;
  last_value = value;
  last_fire_mode = fire_mode;
}

void PostOrderToScriptLog(const uint8_t* record, uint32_t size) {
  // The create-AI triggers that read the log come with the script triggers.
  NoteStandIn("PostOrderToScriptLog");
  LOG_DEBUG("script", "order of kind %u (%u bytes) for the script order log",
            record != nullptr ? record[0] : 0, size);
}
