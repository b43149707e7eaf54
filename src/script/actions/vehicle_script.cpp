/*
 * Builds a vehicle's shooting out of two conditions and one way to fire. SetEnabled makes the busy
 * and threat triggers and schedules three callbacks on them; OnAutoFire opens fire, while the
 * other two move quiet_start_ forward, which holds the next burst back. Auto-fire and the player's
 * orders both pass through FireAtPoint, and auto-fire keeps the handle of its action so that it
 * can be finished later. Suspending the AI cancels the callbacks but keeps the triggers, from
 * which resuming builds them again.
 */
#include "script/actions/vehicle_script.h"

#include <cmath>
#include <cstring>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_vehicle.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "physics/vehicle.h"
#include "world/mounted_weapon.h"
#include "world/weapon_record.h"
#include "script/actions/behaviour_lookups.h"
#include "script/logical_expressions.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/unit_state_triggers.h"
#include "script/combat_state_triggers.h"
#include "world/core.h"
#include "world/world_services.h"


SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnAutoFire);
SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnResetAutoFire);
SCRIPT_MEMBER_CALLBACK(CVehicleScript, OnKillAutoFire);
REGISTER_SCRIPT_TYPE(CVehicleScript, "CVehicleScript")

namespace {

// A cannon's shots by its weapon id: five for the heavy cannon, one for the
// light one; any other keeps the count asked.
constexpr uint32_t kHeavyCannonId = 34;
constexpr uint32_t kLightCannonId = 35;
// Far longer than any game lasts, so this time does not end a machine gun burst; OnKillAutoFire
// and StopAutoFire do that by finishing the action.
constexpr float kMachineGunBurstSeconds = 1.0e36f;
constexpr float kShotPauseSeconds = 0.3f;

CCore* CoreOfScript(const CVehicleScript& script) {
  const CAIActor* actor = script.GetActor();
  return actor != nullptr ? FindCoreOfActor(actor) : nullptr;
}

}  // namespace

CVehicleScript::~CVehicleScript() {
  busy_ = CTrigger();
  threat_ = CTrigger();
}

void CVehicleScript::Init(const CScriptCreationRecord& record) {
  CEntityScript::Init(record);
  controller_ = nullptr;
  SetControlMode(kControlOwnAI);
}

CAIVehicle* CVehicleScript::AIVehicle() const {
  return dynamic_cast<CAIVehicle*>(GetActor());
}

CVehicle* CVehicleScript::Vehicle() const {
  const CAIVehicle* actor = AIVehicle();
  return actor != nullptr ? actor->GetVehicle() : nullptr;
}

bool CVehicleScript::HasTurret() const {
  const CVehicle* vehicle = Vehicle();
  return vehicle != nullptr && vehicle->HasTurretNode();
}

Vector3 CVehicleScript::GetPosition() const {
  const CAIActor* actor = GetActor();
  const CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
  return unit != nullptr ? unit->WorldPosition() : Vector3{1.0e6f, 0.0f, 1.0e6f};
}

Vector3 CVehicleScript::GetLookDirection() const {
  const CVehicle* vehicle = Vehicle();
  if (vehicle == nullptr) return Vector3{0.0f, 0.0f, 1.0f};
  // The heading is the first axis of the world matrix, while the fallback above is plain +z and
  // says nothing about a real heading.
  return Vector3{vehicle->world.m[0], vehicle->world.m[1], vehicle->world.m[2]};
}

void CVehicleScript::RestartQuietTime() {
  if (HasTurret() && auto_fire_armed_) quiet_start_ = ScriptGameTime();
}

void CVehicleScript::ScheduleAutoFire() {
  // The three rules stand for as long as the script is in mode 1; scheduling
  // them again replaces the earlier ones instead of adding to them.
  CScriptManager& manager = CScriptManager::Get();
  manager.CancelCallback(this, kOnAutoFireCallback, true);
  manager.CancelCallback(this, kOnResetAutoFireCallback, true);
  manager.CancelCallback(this, kOnKillAutoFireCallback, true);
  // The auto-fire and reset rules are exact opposites. Idle under threat runs OnAutoFire alone,
  // busy under threat runs OnResetAutoFire alone, and without a threat both OnResetAutoFire and
  // OnKillAutoFire run, busy or not.
  const CTrigger not_busy(MakeNotExpression(busy_));
  const CTrigger not_threat(MakeNotExpression(threat_));
  ScheduleCallback(kOnAutoFireCallback, CTrigger(MakeAndExpression(not_busy, threat_)), 0.0f);
  ScheduleCallback(kOnResetAutoFireCallback, CTrigger(MakeOrExpression(busy_, not_threat)), 0.0f);
  ScheduleCallback(kOnKillAutoFireCallback, not_threat, 0.0f);
}

void CVehicleScript::SetEnabled(bool enabled) {
  // The first call goes through even when the state already matches, because the triggers and
  // rules below have not been made yet. Later calls with an unchanged state stop here.
  if (enable_applied_ && IsEnabled() == enabled) return;
  enable_applied_ = true;
  if (CVehicle* vehicle = Vehicle()) vehicle->SetHidden(!enabled);
  if (IsEnabled() != enabled) CScript::SetEnabled(enabled);
  const CCore* core = CoreOfScript(*this);
  ReplaceHeldTrigger(busy_, CBusyTrigger::Create(core, true));
  ReplaceHeldTrigger(threat_, CThreatTrigger::Create(core));
  const CVehicle* vehicle = Vehicle();
  if (vehicle != nullptr && vehicle->TurretWeapon(kMachineGun) != nullptr) {
    // The flag is set again on each applied change, so a switch-off through SetAutoFireArmed lasts
    // only until then.
    auto_fire_armed_ = true;
    ScheduleAutoFire();
  }
  LOG_INFO(logcat::kScript, "vehicle script 0x%08X %s, auto-fire %s", NameHash(), enabled ? "enabled" : "disabled",
           auto_fire_armed_ ? "armed" : "not armed");
}

// The triggers stay held, which lets OnAIResumed schedule the rules again without making new ones.
void CVehicleScript::OnAISuspended() { CScriptManager::Get().CancelEntriesFor(this); }

void CVehicleScript::OnAIResumed() {
  CScriptManager::Get().CancelEntriesFor(this);
  RestartQuietTime();
  if (!busy_.IsEmpty() && !threat_.IsEmpty()) ScheduleAutoFire();
}

bool CVehicleScript::OnAutoFire() {
  if (!HasTurret()) return false;
  // With a quiet start of 20 s, 25 s is still too early and 25.1 s fires. A vehicle driven by a
  // behaviour does not auto-fire even when armed.
  if (auto_fire_armed_ && GetControlMode() != kControlDriven &&
      ScriptGameTime() - quiet_start_ > kAutoFireQuietSeconds) {
    CAIAction* running = CAIActionManager::Get().Find(auto_fire_action_);
    if (running == nullptr || running->IsFinished()) {
      LOG_INFO(logcat::kScript, "vehicle script 0x%08X auto-fires its machine gun", NameHash());
      // The target is a constant and does not depend on where the threat is. Storing the handle in
      // auto_fire_action_ lets the next call see a burst still running and lets both stop paths
      // finish it.
      FireAtPoint(Vector3{0.0f, 0.0f, 1.0f}, nullptr, 0, kMachineGun, true, &auto_fire_action_, false);
    }
  }
  return true;
}

bool CVehicleScript::OnResetAutoFire() {
  if (!HasTurret()) return false;
  // This runs while the vehicle is busy or unthreatened, so the five seconds count only time spent
  // idle under threat.
  if (auto_fire_armed_) quiet_start_ = ScriptGameTime();
  return true;
}

bool CVehicleScript::OnKillAutoFire() {
  if (CAIAction* action = CAIActionManager::Get().Find(auto_fire_action_)) {
    if (!action->IsFinished()) action->Finish(kFinishNormal);
  }
  RestartQuietTime();
  return true;
}

bool CVehicleScript::FireAtPoint(const Vector3& target, const float* cone, int32_t count, int weapon, bool tracking,
                                 CAIActionHandle* handle_out, bool steer) {
  CAIVehicle* actor = AIVehicle();
  // The result is true here as well and handle_out is left untouched, so a caller cannot tell from
  // the result whether a shot was queued.
  if (actor == nullptr || actor->IsOutOfAction()) return true;
  // A moving vehicle keeps driving while it fires.
  actor->CancelActions(true, actor->FindVehiclePathAction(), true, 0, kFinishInterrupted);
  // The aim point: where a ray from the raised vehicle toward the target
  // first hits, or its end.
  Vector3 from = GetPosition();
  from.y += 2.0f;
  Vector3 direction{target.x - from.x, target.y - from.y, target.z - from.z};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // A target exactly at the raised point has length 0; the direction then stays zero instead of
  // being divided by zero.
  if (length > 0.0f) direction = Vector3{direction.x / length, direction.y / length, direction.z / length};
  Vector3 aim{0.0f, 0.0f, 0.0f};
  // The ray's length does not follow the target's distance. A target 30 m away with nothing in the
  // way gives an aim point beyond it, and one 250 m away gives a point at most 100 m out.
  CastRayAlongDirection(from, direction, kAimRayLength, aim, nullptr, true, false);
  // The shot count the weapon asks for.
  const CVehicle* vehicle = actor->GetVehicle();
  if (weapon == kCannon && vehicle != nullptr) {
    if (const CMountedWeapon* cannon = vehicle->TurretWeapon(kCannon)) {
      const uint32_t id = static_cast<uint32_t>(cannon->weaponId);
      if (id == kHeavyCannonId) count = 5;
      if (id == kLightCannonId) count = 1;
    }
  } else if (weapon == kSmokeLauncher && vehicle != nullptr) {
    // One shell from each tube: a fifth shot would come from the first tube
    // again, out of the fan.
    if (const CMountedWeapon* smoke = vehicle->TurretWeapon(kSmokeLauncher)) count = smoke->TubeCount();
  }
  const float timing[4] = {kMachineGunBurstSeconds, kShotPauseSeconds, 0.0f, 0.0f};
  CAIVehiclePointFireActionRequest request(actor, aim, static_cast<uint32_t>(weapon), static_cast<uint32_t>(count),
                                           timing, cone, tracking, steer);
  CAIActionHandle local = CAIActionHandle::None();
  CAIActionHandle& handle = handle_out != nullptr ? *handle_out : local;
  handle = CAIVehiclePointFireAction::Queue(request);
  actor->AddAction(handle, kChannelKindCode, nullptr, false);
  ++fire_requests;
  LOG_INFO(logcat::kScript, "vehicle script 0x%08X fires weapon %d at (%.1f, %.1f, %.1f): %d shots%s", NameHash(),
           weapon, static_cast<double>(aim.x), static_cast<double>(aim.y), static_cast<double>(aim.z), count,
           tracking ? ", tracking" : "");
  return true;
}

void CVehicleScript::StopAutoFire(bool snap) {
  ++stop_requests;
  last_stop_snapped = snap;
  if (CAIAction* action = CAIActionManager::Get().Find(auto_fire_action_)) {
    if (!action->IsFinished()) action->Finish(kFinishNormal);
  }
  // The action is finished before the turret is centred below, so firing has been ended when the
  // turret turns back.
  RestartQuietTime();
  if (snap) {
    if (CVehicle* vehicle = Vehicle()) vehicle->CentreTurret();
  }
}

void CVehicleScript::FireAt(const Vector3& aim_point, float value, uint32_t count, uint32_t fire_mode, bool tracking,
                            uint32_t, uint32_t steer) {
  // The value's address is passed, so a cone is present even for 0. No handle is kept, so
  // StopAutoFire, which looks only at auto_fire_action_, does not finish an action queued here.
  FireAtPoint(aim_point, &value, static_cast<int32_t>(count), static_cast<int>(fire_mode), tracking, nullptr,
              steer != 0);
}

void CVehicleScript::Serialize(CBitStream& stream, int pass) {
  CEntityScript::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, controller_);
    // The busy and threat conditions the auto-fire rules are made of: the
    // loaded script holds the same ones (and arms its rules again on a
    // resume) as the saved one did.
    WriteObjectRef(stream, busy_.Get());
    WriteObjectRef(stream, threat_.Get());
  } else if (pass == 3) {
    controller_ = dynamic_cast<CBehavior*>(ReadObjectRef(stream));
    busy_ = CTrigger(ReadObjectRefAs<CExpression>(stream));
    threat_ = CTrigger(ReadObjectRefAs<CExpression>(stream));
  } else if (pass == 4) {
    uint32_t bits = 0;
    // The float's bits are copied unchanged, 1.0 as 0x3F800000, so the loaded time is exactly the
    // saved one.
    std::memcpy(&bits, &quiet_start_, sizeof bits);
    stream.WriteBits(bits, 32);
    auto_fire_action_.Serialize(stream, pass);
    stream.WriteBool(auto_fire_armed_);
    stream.WriteBool(enable_applied_);
  } else if (pass == 5) {
    const uint32_t bits = stream.ReadBits(32);
    std::memcpy(&quiet_start_, &bits, sizeof bits);
    // A bad handle is noted and replaced by none, and reading goes on so that the two flags after
    // it are still taken.
    if (!CAIActionHandle::ReadChecked(stream, auto_fire_action_)) {
      auto_fire_action_ = CAIActionHandle::None();
      NoteScriptLoadFault("vehicle script auto-fire action");
    }
    auto_fire_armed_ = stream.ReadBool();
    // Restored so that a SetEnabled call with the loaded state stops early and keeps the loaded
    // triggers.
    enable_applied_ = stream.ReadBool();
  }
}

