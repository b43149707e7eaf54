/*
 * Puts a soldier at a vehicle's gun, has it fire and later sends it off again, each step setting
 * up the next. Activate calls GetIn, which either runs OnManGun at once or starts a climb
 * cinematic and leaves OnManGun waiting on a done trigger. OnManGun calls OnFire directly, then
 * schedules OnBail on the exit trigger. The vehicle is kept only as a name hash and looked up
 * again when needed, so it may vanish between steps. The counters raised along the way are what
 * DescribeState reads.
 */
#include "script/actions/vehicle_gunner.h"

#include <cstdio>

#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "characters/soldier.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/manual_trigger.h"
#include "script/npc/human_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CVehicleGunner, "[CVehicleGunnerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CVehicleGunner, OnManGun);
SCRIPT_MEMBER_CALLBACK(CVehicleGunner, OnFire);
SCRIPT_MEMBER_CALLBACK(CVehicleGunner, OnBail);
SCRIPT_MEMBER_CALLBACK(CVehicleGunner, OnGottenOut);

namespace {

// Kinds whose gun is climbed onto from the bed: the technical's and two
// more of its build, known by their hashes only.
constexpr uint32_t kBedGunKinds[] = {CrcStringConst("technical"), 0xC244962Eu, 0x38006EDEu};
constexpr uint32_t kHumveeKind = CrcStringConst("humvee");

// Null for a null core and for a core whose AI is not a CAISoldier, so callers need only the one
// test.
CAISoldier* SoldierOf(const CCore* core) {
  return core != nullptr ? dynamic_cast<CAISoldier*>(core->GetAISoldier()) : nullptr;
}

}  // namespace

// The bed-gun kinds share one pair of locators and the humvee has its own. Any other kind, and the
// 0 VehicleKind gives for a missing vehicle, is meant to fall through to a pair of zeros.
CVehicleGunner::Locators CVehicleGunner::LocatorsOfKind(uint32_t kind_hash) {
  for (const uint32_t kind : kBedGunKinds)
    if (kind == kind_hash) return {CrcStringConst("LOCATOR_GETIN_GUNNER"), CrcStringConst("ground_gunner_locator")};
  if (kind_hash == kHumveeKind) return {CrcStringConst("LB_ENTER_GUN"), CrcStringConst("LB_EXIT_GUN")};
  return {};
}

// Seeding the hash with the behaviour's own name gives gunners of different names different done
// triggers, so one soldier's climb does not put another at the gun.
uint32_t CVehicleGunner::DoneTriggerName(uint32_t behaviour_name_hash) {
  return CrcString(behaviour_name_hash, "DoneTrigger");
}

// The raise is along world y only, while the reach follows the axis. With position (10, 5, 20) and
// axis (0.6, 0, 0.8) the result is (10 + 1.8, 5 + 2 + 0, 20 + 2.4) = (11.8, 7, 22.4).
Vector3 CVehicleGunner::AimPoint(const Vector3& position, const Vector3& axis) {
  return Vector3{position.x + kAimReach * axis.x, (position.y + kAimRaise) + kAimReach * axis.y,
                 position.z + kAimReach * axis.z};
}

// The base class sees each key first. Vehicle and triggers are stored as name hashes, so they need
// not exist yet while the parameters are read.
void CVehicleGunner::ReadParam(const char* key, const char* value) {
  CNPCCombatBehavior::ReadParam(key, value);
  static const ParamKey<CVehicleGunner> kKeys[] = {
      {"Vehicle", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleGunner, vehicle_)},
      {"EnterInstant", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CVehicleGunner, enter_instant_)},
      {"ExitTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleGunner, exit_trigger_name_)},
      {"GottenOutTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleGunner, gotten_out_name_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Null unless the named core is in the spawned state and its actor is a CAIVehicle; a name of 0 is
// not looked up at all.
CAIVehicle* CVehicleGunner::FindAIVehicle() const {
  const CCore* core = vehicle_ != 0 ? CSpawnManager::Get().FindCore(vehicle_) : nullptr;
  return core != nullptr && core->spawn_state == CCore::kSpawned ? dynamic_cast<CAIVehicle*>(core->ai_actor)
                                                                 : nullptr;
}

// The AI actor's vehicle comes first. The world registry is the fallback for a vehicle without a
// spawned AI actor, and the type check there is what makes the static_cast valid.
CVehicle* CVehicleGunner::FindVehicle() const {
  if (const CAIVehicle* actor = FindAIVehicle(); actor != nullptr && actor->GetVehicle() != nullptr)
    return actor->GetVehicle();
  CGameObject* object = vehicle_ != 0 ? CWorldRegistry::Get().FindVehicle(vehicle_) : nullptr;
  return object != nullptr && object->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(object) : nullptr;
}

uint32_t CVehicleGunner::VehicleKind() const {
  const CVehicle* vehicle = FindVehicle();
  return vehicle != nullptr ? vehicle->ModelHash() : 0;
}

bool CVehicleGunner::OnActivate() {
  CNPCCombatBehavior::OnActivate();
  if (CAISoldier* soldier = SoldierOf(UnitCore())) soldier->flag_a &= ~kClearedOnActivate;
  return true;
}

void CVehicleGunner::Activate(bool on) {
  CNPCCombatBehavior::Activate(on);
  if (UnitCore() != nullptr) GetIn();
}

// Both tests are needed: the cinematic takes the usable actor, while the later steps work on the
// CAISoldier behind the unit's core.
void CVehicleGunner::GetIn() {
  CAIActor* soldier = UsableSoldier();
  if (soldier == nullptr || SoldierOf(UnitCore()) == nullptr) {
    LOG_INFO(logcat::kScript, "gunner 0x%08X: unit 0x%08X is no usable soldier; no climb", NameHash(), Unit());
    return;
  }
  // The instant way needs no done trigger, since OnManGun runs inside this call.
  if (enter_instant_ != 0) {
    OnManGun();
    return;
  }
  // The same hash names the trigger made here and is handed to the cinematic as its done name;
  // that shared name is what links the end of the climb to OnManGun.
  const uint32_t done = DoneTriggerName(NameHash());
  const CTrigger done_trigger = CManualTrigger::Create(false, true, done);
  const Locators locators = LocatorsOfKind(VehicleKind());
  ++climbs;
  CVehicleEnterExitCinematic::Start(soldier, vehicle_, locators.climb_on, 1, done, 0, false);
  ScheduleCallback(kOnManGunCallback, done_trigger, 0.0f);
  LOG_INFO(logcat::kScript, "gunner 0x%08X: unit 0x%08X climbs onto vehicle 0x%08X (locator 0x%08X, done 0x%08X)",
           NameHash(), Unit(), vehicle_, locators.climb_on, done);
}

bool CVehicleGunner::OnManGun() {
  CCore* core = UnitCore();
  CAISoldier* soldier = SoldierOf(core);
  // The vehicle may be gone (never placed, or despawned during the climb):
  // the gunner then neither mounts nor fires, yet still waits to bail.
  CVehicle* vehicle = FindVehicle();
  if (vehicle == nullptr) {
    LogUnresolvedName(*this, "Vehicle", vehicle_, "vehicle");
  } else {
    // Only the instant way mounts the character here. The vehicle's name is set on it before it is
    // told to man the weapon.
    if (enter_instant_ != 0 && core != nullptr) {
      if (auto* character = dynamic_cast<CSoldier*>(core->GetHuman())) {
        character->SetVehicleNameHash(vehicle_);
        character->ManMountedWeapon(true);
        ++mounts;
      }
    }
    // The target is assigned before OnFire runs. Without a target actor the threat list is left as
    // it was.
    if (soldier != nullptr && TargetActor() != nullptr) soldier->threat_list.SetAssignedTarget(true, TargetUnit());
    OnFire();
  }
  // The exit trigger is looked up only now, at the gun, and held in a member that HeldConditions
  // reports. If the name finds nothing, no bail is scheduled and the log says so.
  ReplaceHeldTrigger(exit_trigger_, CScriptManager::Get().GetTrigger(exit_trigger_name_));
  if (exit_trigger_.IsEmpty()) {
    LogUnresolvedName(*this, "ExitTrigger", exit_trigger_name_, "level trigger");
  } else {
    ScheduleCallback(kOnBailCallback, exit_trigger_, 0.0f);
  }
  LOG_INFO(logcat::kScript, "gunner 0x%08X: mans the gun of vehicle 0x%08X%s, bails on 0x%08X", NameHash(), vehicle_,
           vehicle == nullptr ? " (no such vehicle: no mount, no fire)" : "", exit_trigger_name_);
  return false;
}

bool CVehicleGunner::OnFire() {
  CCore* core = UnitCore();
  CAISoldier* soldier = SoldierOf(core);
  const CAIVehicle* actor = FindAIVehicle();
  const CVehicle* vehicle = FindVehicle();
  // A soldier that is not null also proves that core is not null, which the unguarded
  // core->GetScript() below relies on.
  if (soldier == nullptr || vehicle == nullptr) return false;
  // Set before the control mode is checked, so the soldier counts as being at the gun even when no
  // shot follows.
  soldier->flag_b |= kAtVehicleGun;
  // The AI actor's position is preferred; the physics position serves when FindVehicle had to use
  // the registry.
  const Vector3 from = actor != nullptr ? actor->GetPosition() : vehicle->WorldPosition();
  const Vector3 axis{vehicle->world.m[0], vehicle->world.m[1], vehicle->world.m[2]};
  const Vector3 aim = AimPoint(from, axis);
  auto* script = dynamic_cast<CHumanScript*>(core->GetScript());
  // Without a script the mode only gets a value that fails the test below. The shot needs a script
  // in own-AI or driven mode; in another mode the call ends without firing and does not retry.
  const int32_t mode = script != nullptr ? script->GetControlMode() : kControlSuspended;
  if (script != nullptr && (mode == kControlOwnAI || mode == kControlDriven)) {
    script->FireAtPointMounted(&aim, false, kFireSector, false, 0, -1, false);
    ++shots;
    LOG_INFO(logcat::kScript, "gunner 0x%08X: fires at (%.1f, %.1f, %.1f)", NameHash(), static_cast<double>(aim.x),
             static_cast<double>(aim.y), static_cast<double>(aim.z));
  }
  return false;
}

// Does nothing, and leaves the gun flag set, if the soldier is no longer usable. Otherwise the
// flag is cleared before the climb-off starts, and the locators are worked out afresh from the
// vehicle as it is now.
bool CVehicleGunner::OnBail() {
  CAIActor* soldier = UsableSoldier();
  CAISoldier* ai_soldier = SoldierOf(UnitCore());
  if (soldier == nullptr || ai_soldier == nullptr) return false;
  ai_soldier->flag_b &= ~kAtVehicleGun;
  const Locators locators = LocatorsOfKind(VehicleKind());
  ++bails;
  // The gotten-out name takes the place the done name had in GetIn, so the end of this cinematic
  // sets the mission's own trigger.
  CVehicleEnterExitCinematic::Start(soldier, vehicle_, locators.bail_out, 1, gotten_out_name_, 0, false);
  LOG_INFO(logcat::kScript, "gunner 0x%08X: bails out of vehicle 0x%08X (locator 0x%08X), then sets 0x%08X",
           NameHash(), vehicle_, locators.bail_out, gotten_out_name_);
  return false;
}

bool CVehicleGunner::OnGottenOut() {
  CManualTrigger::SetByName(gotten_out_name_, true, 0);
  return false;
}

// The latest stage is tested first because the counters only go up here: after one climb, one shot
// and one bail the text is "bailed", not "manning".
std::string CVehicleGunner::DescribeState() const {
  char line[200];
  const char* state = bails > 0 ? "bailed" : (shots > 0 || mounts > 0) ? "manning" : climbs > 0 ? "climbing" : "idle";
  std::snprintf(line, sizeof line, "gunner of vehicle 0x%08X %s (climbs %u, shots %u, bails %u)", vehicle_, state,
                climbs, shots, bails);
  return line;
}
