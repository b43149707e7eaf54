/*
 * Lets a mission behaviour drive a vehicle in place of whatever drove it before. ReadParam stores
 * the unit's name hash, OnActivate turns it into a core, and Activate takes over the vehicle's
 * script and arms the callback that lets go once the vehicle is down. The take-over happens once,
 * guarded by took_over_, until Restart clears that flag. Steps that need the vehicle's script go
 * through VehicleScript and are left out when it returns null.
 */
#include "script/npc/behaviour/behavior_vehicle.h"

#include <strings.h>

#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/actions/vehicle_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/down_triggers.h"
#include "world/core.h"
#include "world/world_services.h"

SCRIPT_MEMBER_CALLBACK(CBehaviorVehicle, OnDownCallback);

namespace {
constexpr uint32_t kVehicleControlKind = 3;

void CancelVehicleActions(CVehicleScript* script) {
  if (CAIActor* actor = script->GetActor()) actor->CancelActions(true, nullptr, true, 0, 1);
}
}  // namespace

// The presence bit decides whether an id follows: two bits are added without a vehicle, 34 with
// one. Pass 5 must read in the order pass 4 wrote.
void CBehaviorVehicle::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(took_over_ != 0);
    stream.WriteBool(vehicle_core_ != nullptr);
    if (vehicle_core_ != nullptr) stream.WriteBits(vehicle_core_->entity_id, 32);
  } else if (pass == 5) {
    took_over_ = stream.ReadBool() ? 1 : 0;
    vehicle_core_ = stream.ReadBool() ? CSpawnManager::Get().FindCore(stream.ReadBits(32)) : nullptr;
  }
}

void CBehaviorVehicle::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr || !ParamKeyIs(key, "Unit")) return;
  // The token reader is given a writable copy of the value, terminating zero included.
  std::vector<char> line(value, value + std::char_traits<char>::length(value) + 1);
  char* cursor = line.data();
  unit_ = ScriptReadHashToken(cursor);
}

CVehicleScript* CBehaviorVehicle::VehicleScript() const {
  if (vehicle_core_ == nullptr || vehicle_core_->control_kind != kVehicleControlKind) return nullptr;
  return vehicle_core_->script != nullptr ? vehicle_core_->script->AsVehicleScript() : nullptr;
}

bool CBehaviorVehicle::OnActivate() {
  vehicle_core_ = CSpawnManager::Get().FindCore(unit_);
  return vehicle_core_ != nullptr;
}

void CBehaviorVehicle::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CVehicleScript* script = VehicleScript();
  if (script == nullptr) return;
  // The flag is set only after a script was found, so a call made without one leaves the take-over
  // to a later call. The previous controller releases the vehicle before this one is registered.
  if (took_over_ == 0) {
    CancelVehicleActions(script);
    CBehavior* previous = script->GetController();
    if (previous != nullptr && previous != this) previous->ReleaseUnit();
    script->SetController(this);
    script->SetControlMode(kControlDriven);
    took_over_ = 1;
  }
  if (!on) {
    script->SetEnabled(false);
    return;
  }
  script->SetEnabled(true);
  ScheduleCallback(kOnDownCallbackCallback, CDownTrigger::CreateForCore(vehicle_core_), 0.0f);
}

void CBehaviorVehicle::Restart() {
  SetActivated(true);
  took_over_ = 0;
  Activate(true);
}

void CBehaviorVehicle::ReleaseUnit() {
  CScriptManager::Get().CancelEntriesFor(this);
  if (CVehicleScript* script = VehicleScript()) CancelVehicleActions(script);
}

bool CBehaviorVehicle::OnDownCallback() {
  ReleaseUnit();
  return false;
}

// The checks come before the first change, so a refused hand-over leaves this behaviour as it was.
// The target becomes controller before it is enabled, so a take-over in its Activate finds itself
// as the previous controller and releases nobody.
bool CBehaviorVehicle::HandOverToScript(int32_t script_id) {
  if (!ScriptIdIsValid(script_id)) return false;
  CScript* target = CScript::FromId(script_id);
  auto* behaviour = dynamic_cast<CBehaviorVehicle*>(target);
  if (target != nullptr && behaviour == nullptr) {
    LOG_WARN(logcat::kScript, "vehicle behaviour 0x%08X: script %d (0x%08X, %s) is no vehicle behaviour; not handed over",
             NameHash(), script_id, target->NameHash(), target->GetClassName());
    return false;
  }
  CVehicleScript* script = VehicleScript();
  if (behaviour == nullptr || script == nullptr) return false;
  CancelVehicleActions(script);
  ReleaseUnit();
  script->SetController(behaviour);
  script->SetControlMode(kControlDriven);
  behaviour->SetEnabled(true);
  return true;
}
