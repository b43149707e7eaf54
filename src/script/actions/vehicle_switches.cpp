/*
 * Carries out script records that change who controls a vehicle, arm its auto-fire or report its
 * state. ReadParam fills the fields key by key, then Activate either acts at once or schedules a
 * callback that acts later. CVehicleChange links the two: activation finds the vehicle and the new
 * behaviour, and OnChange hands the one to the other once the trigger list holds. CVehicleDisabled
 * stands apart from the vehicle behaviours and keeps copying the vehicle's state into a named
 * manual trigger.
 */
#include "script/actions/vehicle_switches.h"

#include <cstdio>

#include "ai/ai_manager.h"
#include "ai/ai_vehicle.h"
#include "core/debug/log.h"
#include "physics/vehicle.h"
#include "script/actions/behaviour_lookups.h"
#include "script/actions/vehicle_script.h"
#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CVehicleDisableAutofire, "[CVehicleDisableAutofireDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CActivateGroupAIVehicle, "[CActivateGroupAIVehicleDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehicleChange, "[CVehicleChangeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehicleSetTurret, "[CVehicleSetTurretDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehicleDisabled, "[CVehicleDisabledDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateGroupAIVehicle, OnStart);
SCRIPT_MEMBER_CALLBACK(CVehicleChange, OnChange);
SCRIPT_MEMBER_CALLBACK(CVehicleDisabled, OnUpdateVehicleDisabled);

namespace {

// Radians in one degree: 90 times this is about 1.5708.
constexpr float kVehicleTurretDegrees = 3.14159265358979f / 180.0f;

}  // namespace

// --- CVehicleDisableAutofire -----------------------------------------------------

void CVehicleDisableAutofire::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehicleDisableAutofire> kKeys[] = {
      {"Disable", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CVehicleDisableAutofire, disable_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The argument is not looked at: the flag follows disable_ alone, and a record without Disable
// arms auto-fire. Only the flag changes, so the rules stay scheduled and OnAutoFire merely starts
// nothing new, while a burst already running is not finished here.
void CVehicleDisableAutofire::Activate(bool) {
  OnActivate();
  CVehicleScript* script = VehicleScript();
  if (script == nullptr) return;
  script->SetAutoFireArmed(disable_ == 0);
  LOG_INFO(logcat::kScript, "vehicle auto-fire 0x%08X: vehicle script 0x%08X auto-fire %s", NameHash(),
           script->NameHash(), disable_ != 0 ? "off" : "on");
}

std::string CVehicleDisableAutofire::DescribeState() const {
  return disable_ != 0 ? "auto-fire off" : "auto-fire on";
}

// --- CActivateGroupAIVehicle -------------------------------------------------------

void CActivateGroupAIVehicle::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CActivateGroupAIVehicle> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateGroupAIVehicle, own_triggers_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// OnStart runs in the same call, after the base class, so its controller and mode are the ones
// that remain.
void CActivateGroupAIVehicle::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  OnStart();
}

bool CActivateGroupAIVehicle::OnStart() {
  CVehicleScript* script = VehicleScript();
  if (script == nullptr) return false;
  script->SetController(nullptr);
  script->SetControlMode(kControlOwnAI);
  LOG_INFO(logcat::kScript, "vehicle AI 0x%08X: vehicle script 0x%08X back to its own AI", NameHash(),
           script->NameHash());
  // False keeps this from staying scheduled when it runs as a callback; Activate ignores the
  // result.
  return false;
}

// --- CVehicleChange ----------------------------------------------------------------

CVehicleChange::~CVehicleChange() { change_trigger_ = CTrigger(); }

void CVehicleChange::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehicleChange> kKeys[] = {
      {"NewScript", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleChange, new_script_)},
      {"ChangeDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CVehicleChange, change_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Looks both ends up by name. The behaviour is kept as an id, not a pointer, and OnChange resolves
// it again when the change is due. A name that finds nothing leaves the id as it was, -1 at first,
// while a script of the wrong kind sets it to -1.
bool CVehicleChange::OnActivate() {
  unit_core_ = CSpawnManager::Get().FindCore(UnitName());
  const CScript* target = CScriptManager::Get().FindScriptByName(new_script_);
  if (target != nullptr) {
    // Only a vehicle behaviour can take a vehicle over.
    if (dynamic_cast<const CBehaviorVehicle*>(target) != nullptr) {
      new_script_id_ = target->ScriptId();
    } else {
      LOG_WARN(logcat::kScript, "vehicle change 0x%08X: NewScript 0x%08X is a %s, no vehicle behaviour; ignored",
               NameHash(), new_script_, target->GetClassName());
      new_script_id_ = -1;
    }
  }
  return true;
}

void CVehicleChange::Activate(bool on) {
  // The lookup comes before the scheduling because OnChange works with the core and the id stored
  // by it.
  OnActivate();
  ReplaceHeldTrigger(change_trigger_, BuildListTrigger());
  if (on) {
    ScheduleCallback(kOnChangeCallback, change_trigger_, change_delay_);
    return;
  }
  // Switching off disables the vehicle's script, which also hides the vehicle.
  if (CVehicleScript* script = VehicleScript()) script->SetEnabled(false);
}

// Each way out returns false, so the change is tried once per scheduling, also when the gates or a
// lookup stop it.
bool CVehicleChange::OnChange() {
  if (!PassesGates()) return false;
  CScript* target = CScript::FromId(new_script_id_);
  auto* behaviour = dynamic_cast<CBehaviorVehicle*>(target);
  const CEntityScript* unit_script = unit_core_ != nullptr && unit_core_->script != nullptr ? unit_core_->script : nullptr;
  CVehicleScript* script =
      unit_script != nullptr ? const_cast<CEntityScript*>(unit_script)->AsVehicleScript() : nullptr;
  // Both sides must exist before anything is touched; otherwise the present controller would lose
  // the vehicle with no one to take it.
  if (behaviour == nullptr || script == nullptr) return false;
  if (CAIActor* actor = script->GetActor()) actor->CancelActions(true, nullptr, true, 0, 1);
  if (CBehavior* previous = script->GetController()) previous->ReleaseUnit();
  // The old actions are cancelled and the previous behaviour has been told to release the unit by
  // now. The core must be set before SetEnabled, so that the new behaviour starts with this
  // vehicle.
  behaviour->SetUnitCore(unit_core_);
  script->SetEnabled(true);
  behaviour->SetEnabled(true);
  LOG_INFO(logcat::kScript, "vehicle change 0x%08X hands vehicle %08X to 0x%08X", NameHash(), unit_core_->entity_id,
           behaviour->NameHash());
  return false;
}

std::string CVehicleChange::DescribeState() const {
  char line[96];
  std::snprintf(line, sizeof line, "change to script %d after %.1f s", new_script_id_,
                static_cast<double>(change_delay_));
  return line;
}

// --- CVehicleSetTurret -------------------------------------------------------------

void CVehicleSetTurret::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehicleSetTurret> kKeys[] = {
      {"Rotation", ParamKind::kFloat, BEHAVIOUR_PARAM(CVehicleSetTurret, rotation_)},
  };
  // ReadParam runs once per key, so only the Rotation key itself may convert the value. Otherwise
  // a later key would convert it again and turn 90 degrees from 1.5708 into about 0.0274.
  if (ReadParamTable(*this, kKeys, key, value) && key != nullptr && ParamKeyIs(key, "Rotation"))
    rotation_ *= kVehicleTurretDegrees;
}

std::string CVehicleSetTurret::DescribeState() const {
  char line[64];
  std::snprintf(line, sizeof line, "turret %.4f rad", static_cast<double>(rotation_));
  return line;
}

// --- CVehicleDisabled --------------------------------------------------------------

CVehicleDisabled::~CVehicleDisabled() { poll_ = CTrigger(); }

void CVehicleDisabled::ReadParam(const char* key, const char* value) {
  static const ParamKey<CVehicleDisabled> kKeys[] = {
      {"VehicleName", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleDisabled, vehicle_name_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleDisabled, manual_trigger_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The callback answers true on each path, so one activation starts a watch that goes on; the
// argument makes no difference.
void CVehicleDisabled::Activate(bool) {
  ReplaceHeldTrigger(poll_, CManualTrigger::Create(true, true, 0));
  ScheduleCallback(kOnUpdateVehicleDisabledCallback, poll_, 0.0f);
  LOG_INFO(logcat::kScript, "vehicle disabled watch 0x%08X: vehicle 0x%08X drives %s", NameHash(), vehicle_name_,
           TriggerLabel(manual_trigger_));
}

bool CVehicleDisabled::OnUpdateVehicleDisabled() {
  // The vehicle is looked up by name on each run, so it may appear or vanish between runs. While
  // it is missing, the manual trigger keeps its last value.
  const CAIActor* actor = CAIManager::Get().FindActorByName(vehicle_name_);
  const CCore* core = actor != nullptr ? FindCoreOfActor(actor) : nullptr;
  const CAIActor* core_actor = core != nullptr ? core->ai_actor : nullptr;
  const auto* ai_vehicle = dynamic_cast<const CAIVehicle*>(core_actor);
  const CVehicle* vehicle = ai_vehicle != nullptr ? ai_vehicle->GetVehicle() : nullptr;
  if (vehicle == nullptr) return true;
  const bool disabled = vehicle->state_word == CVehicle::kStateAbandoned || vehicle->state_word == CVehicle::kStateDestroyed;
  bool current = false;
  const bool known = CManualTrigger::GetValueByName(manual_trigger_, current);
  // Only a real change is logged, though the trigger is written on each run. A trigger whose value
  // is not known yet is set without a log line.
  if (known && current != disabled)
    LOG_INFO(logcat::kScript, "vehicle disabled watch 0x%08X: vehicle %08X %s", NameHash(), vehicle->NameHash(),
             disabled ? "is disabled" : "runs again");
  CManualTrigger::SetByName(manual_trigger_, disabled, 0);
  return true;
}
