/*
 * Script behaviours that hold, drive, stop or fight with one vehicle. None of them loops: Activate
 * schedules a callback on a trigger, and that callback schedules the next step, so control passes
 * through the script manager between steps. The stop behaviour is the exception and is done at
 * once. Triggers needed by later steps are kept in members, and held timers are restarted before
 * they are scheduled again. The armoured vehicle is a state machine that sweeps its turret,
 * engages, aims, fires and returns to watching, and an explosion can interrupt it with a stun.
 */
#include "script/actions/vehicle_behaviours.h"

#include <cmath>
#include <cstdio>

#include "ai/ai_stream.h"
#include "ai/ai_vehicle.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle.h"
#include "script/action_trigger.h"
#include "script/actions/behaviour_lookups.h"
#include "script/actions/vehicle_script.h"
#include "script/behaviour_params.h"
#include "script/combat_state_triggers.h"
#include "script/explosion_trigger.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "script/sight_triggers.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/waypoint_path.h"
#include "ai/actions/unit_actions.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CVehStatic, "[CVehStaticDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehicleMoveToPoint, "[CVehicleMoveToPointDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehicleStop, "[CVehicleStopDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CVehBMP, "[CVehicleBMPDescriptor]")
SCRIPT_MEMBER_CALLBACK(CVehStatic, OnAttack);
SCRIPT_MEMBER_CALLBACK(CVehStatic, OnFireAtNextPoint);
SCRIPT_MEMBER_CALLBACK(CVehStatic, OnEnemyDown);
SCRIPT_MEMBER_CALLBACK(CVehicleMoveToPoint, OnFinish);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnRotateTurret);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnSeeSoldiers);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnDontSeeSoldiers);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnSoldiersStopped);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnAimed);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnFire);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnExplosion);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnRecover);
SCRIPT_MEMBER_CALLBACK(CVehBMP, OnAttackTriggerChange);

namespace {

// A Target with this value names no unit, so the code below never passes it to FindCore.
constexpr uint32_t kAnyThreat = CrcStringConst("ANY_THREAT");

CTrigger NewTimer(float seconds) { return CTimerTrigger::Create(seconds, false, true, false); }

// Null for a missing core, for a core without an actor and for an actor of another kind, so
// callers need one check.
CAIVehicle* AIVehicleOf(const CCore* core) {
  return core != nullptr ? dynamic_cast<CAIVehicle*>(core->ai_actor) : nullptr;
}

void CancelActionsOf(const CCore* core) {
  if (CAIVehicle* actor = AIVehicleOf(core)) actor->CancelActions(true, nullptr, true, 0, kFinishInterrupted);
}

// An empty trigger is passed over, which lets CVehBMP::Activate call this before its timers were
// first created.
void RestartTimer(const CTrigger& trigger) {
  if (CExpression* expression = trigger.Get()) expression->Restart();
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

// --- CVehStatic ---------------------------------------------------------------

CVehStatic::~CVehStatic() {
  see_ = CTrigger();
  fire_timer_ = CTrigger();
}

void CVehStatic::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehStatic> kKeys[] = {
      {"Target", ParamKind::kHash, BEHAVIOUR_PARAM(CVehStatic, target_)},
      {"CeaseFire", ParamKind::kFlagPositive, BEHAVIOUR_PARAM(CVehStatic, cease_fire_)},
      {"UseCannon", ParamKind::kFlagPositive, BEHAVIOUR_PARAM(CVehStatic, use_cannon_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

CTrigger CVehStatic::NotBusy() const {
  // Builds new expressions on every call, so no two scheduled callbacks share one. Waiting on it
  // holds a step back until the vehicle has finished what it is doing.
  return CTrigger(MakeNotExpression(CBusyTrigger::Create(VehicleCore(), true)));
}

bool CVehStatic::OnActivate() {
  CBehaviorVehicle::OnActivate();
  // The one name is tried as a path and as a point. If neither is found, Activate takes it for a
  // unit or for any threat, and if both are, OnFireAtNextPoint prefers the path.
  target_path_ = CScriptManager::Get().FindPath(target_);
  target_point_ = CScriptManager::Get().FindNamedRecord(target_);
  return true;
}

void CVehStatic::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  CCore* core = VehicleCore();
  // Depends on the lookups made in OnActivate. Both being null means the target is a unit, any
  // threat or an unknown name.
  if (target_path_ == nullptr && target_point_ == nullptr) {
    CCore* target = target_ != kAnyThreat ? CSpawnManager::Get().FindCore(target_) : nullptr;
    if (target != nullptr) {
      // The sight trigger is kept in a member because OnAttack joins it with a new NotBusy for
      // each further cannon shot.
      ReplaceHeldTrigger(see_, CSeeTrigger::Create(core, target, -1.0f, true));
      ScheduleCallback(kOnAttackCallback, CTrigger(MakeAndExpression(see_, NotBusy())), 0.0f);
    } else {
      // Without a unit there is nothing to see, so the attack waits only for the vehicle to be
      // free.
      ScheduleCallback(kOnAttackCallback, NotBusy(), 0.0f);
    }
  } else {
    ScheduleCallback(kOnAttackCallback, NotBusy(), 0.0f);
  }
  // Used by OnFireAtNextPoint alone, to space the shots at a path or point.
  ReplaceHeldTrigger(fire_timer_, NewTimer(kPointSeconds));
  LOG_INFO(logcat::kScript, "vehicle static 0x%08X holds vehicle 0x%08X: target 0x%08X (%s), %s", NameHash(),
           core != nullptr ? core->entity_id : 0u, target_,
           target_path_ != nullptr ? "path" : target_point_ != nullptr ? "point" : target_ == kAnyThreat ? "any threat" : "unit",
           use_cannon_ != 0 ? "cannon" : "machine gun");
}

bool CVehStatic::OnAttack() {
  CCore* core = VehicleCore();
  // Returns without scheduling anything, so the chain of attacks ends here.
  if (cease_fire_ != 0) {
    CancelActionsOf(core);
    return false;
  }
  if (target_path_ != nullptr || target_point_ != nullptr) {
    // Paths and points have their own firing loop. The code below handles units and any threat.
    ScheduleCallback(kOnFireAtNextPointCallback, NotBusy(), 0.0f);
    return false;
  }
  CVehicleScript* script = VehicleScript();
  if (script == nullptr) return false;
  Vector3 aim{0.0f, 0.0f, 1.0f};
  if (target_ != kAnyThreat) {
    const CCore* target = CSpawnManager::Get().FindCore(target_);
    const CEntityScript* target_script = target != nullptr ? target->GetScriptAnyKind() : nullptr;
    if (target_script != nullptr) aim = target_script->GetPosition();
  }
  script->FireAtPoint(aim, nullptr, 0, use_cannon_ != 0 ? CVehicleScript::kCannon : CVehicleScript::kMachineGun, true,
                      nullptr, true);
  // Only the cannon schedules its next attack here; the machine gun gets its order once. With a
  // sight trigger held, the target must be seen again before the next shot.
  if (use_cannon_ != 0) {
    if (!see_.IsEmpty())
      ScheduleCallback(kOnAttackCallback, CTrigger(MakeAndExpression(see_, NotBusy())), kCannonRepeatSeconds);
    else
      ScheduleCallback(kOnAttackCallback, NotBusy(), kCannonRepeatSeconds);
  }
  return false;
}

bool CVehStatic::OnFireAtNextPoint() {
  // Removes entries of this callback that still wait, so that one is pending after the scheduling
  // below.
  CScriptManager::Get().CancelCallback(this, kOnFireAtNextPointCallback, true);
  Vector3 point{0.0f, 0.0f, 0.0f};
  if (target_path_ != nullptr) {
    const int count = target_path_->WaypointCount();
    // A path without points gives nothing to fire at.
    if (count <= 0) return false;
    // The index moves before it is used, so it names the point last fired at. With three points, 0
    // goes to 1, 1 to 2, and 2 back to 0.
    point_index_ = point_index_ + 1 >= count ? 0 : point_index_ + 1;
    point = target_path_->waypoints[static_cast<size_t>(point_index_)].position;
  } else if (target_point_ != nullptr) {
    point = target_point_->position;
  } else {
    return false;
  }
  // The order for the previous point is ended before the next one is given.
  CancelActionsOf(VehicleCore());
  if (CVehicleScript* script = VehicleScript())
    script->FireAtPoint(point, nullptr, 0, use_cannon_ != 0 ? CVehicleScript::kCannon : CVehicleScript::kMachineGun,
                        false, nullptr, true);
  // Restarted before it is scheduled, so the next point waits the full time instead of finding a
  // timer that has already run out.
  RestartTimer(fire_timer_);
  ScheduleCallback(kOnFireAtNextPointCallback, fire_timer_, 0.0f);
  return false;
}

bool CVehStatic::OnEnemyDown() { return false; }

std::string CVehStatic::DescribeState() const {
  char line[160];
  std::snprintf(line, sizeof line, "static: target 0x%08X, point %d, cease fire %s, cannon %s", target_, point_index_,
                OnOff(cease_fire_ != 0), OnOff(use_cannon_ != 0));
  return line;
}

// --- CVehicleMoveToPoint -------------------------------------------------------

void CVehicleMoveToPoint::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  // Resolved to a position while the parameters are read, so the named point must already be known
  // to the script manager. An unknown name leaves destination_ as it was.
  if (ParamKeyIs(key, "Destination")) {
    const uint32_t name = ReadNameValue(value);
    const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(name);
    if (point != nullptr)
      destination_ = point->position;
    else
      LogUnresolvedName(*this, "Destination", name, "named point");
    return;
  }
  static const ParamKey<CVehicleMoveToPoint> kKeys[] = {
      {"Manual", ParamKind::kHash, BEHAVIOUR_PARAM(CVehicleMoveToPoint, manual_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CVehicleMoveToPoint::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  CAIVehicle* actor = AIVehicleOf(VehicleCore());
  CVehicleScript* script = VehicleScript();
  if (actor == nullptr || script == nullptr) return;
  actor->CancelActions(true, actor->FindVehicleFireAction(), true, 0, kFinishInterrupted);
  // Control goes back to the vehicle's own AI before the path action is queued for it.
  script->SetController(nullptr);
  script->SetControlMode(kControlOwnAI);
  script->StopAutoFire(true);
  CAIAction* path = actor->FindVehiclePathAction();
  // The new drive takes the channel of a path action the actor still has, and the default channel
  // when there is none.
  const int channel = path != nullptr ? actor->GetActionChannel(path) : kChannelKindCode;
  CAIVehiclePathActionRequest request(actor, destination_);
  const CAIActionHandle handle = CAIVehiclePathAction::Queue(request);
  actor->AddAction(handle, channel, nullptr, false);
  // The trigger is built on the handle that was just added, which ties OnFinish to this drive and
  // not to another action of the vehicle.
  ScheduleCallback(kOnFinishCallback, CActionTrigger::Create(handle), 0.0f);
  LOG_INFO(logcat::kScript, "vehicle move 0x%08X drives to (%.1f, %.1f, %.1f)", NameHash(),
           static_cast<double>(destination_.x), static_cast<double>(destination_.y),
           static_cast<double>(destination_.z));
}

bool CVehicleMoveToPoint::OnFinish() {
  // Lets other scripts wait for the end of the drive through the named trigger. How the drive
  // ended is not asked.
  CManualTrigger::SetByName(manual_, true, 0);
  return false;
}

std::string CVehicleMoveToPoint::DescribeState() const {
  char line[128];
  std::snprintf(line, sizeof line, "move to (%.1f, %.1f, %.1f), manual %s", static_cast<double>(destination_.x),
                static_cast<double>(destination_.y), static_cast<double>(destination_.z), TriggerLabel(manual_));
  return line;
}

// --- CVehicleStop --------------------------------------------------------------

void CVehicleStop::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  const CAIVehicle* actor = AIVehicleOf(VehicleCore());
  CVehicle* vehicle = actor != nullptr ? actor->GetVehicle() : nullptr;
  // Rig() is used only after HasRig() has confirmed there is one. A vehicle without it is passed
  // over silently.
  if (vehicle == nullptr || !vehicle->HasRig()) return;
  vehicle->Rig().Stop();
  LOG_INFO(logcat::kScript, "vehicle stop 0x%08X: vehicle %08X brakes", NameHash(), vehicle->NameHash());
}

std::string CVehicleStop::DescribeState() const { return "stop"; }

// --- CVehBMP -------------------------------------------------------------------

CVehBMP::~CVehBMP() {
  explosion_ = CTrigger();
  stun_timer_ = CTrigger();
  sweep_timer_ = CTrigger();
  attack_triggers_.clear();
}

void CVehBMP::ReadParam(const char* key, const char* value) {
  CBehaviorVehicle::ReadParam(key, value);
  static const ParamKey<CVehBMP> kKeys[] = {
      {"DownTime", ParamKind::kFloat, BEHAVIOUR_PARAM(CVehBMP, down_time_)},
      {"FOVDot", ParamKind::kFloat, BEHAVIOUR_PARAM(CVehBMP, fov_dot_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Pass 2 writes the attack triggers and pass 3 reads them in the same layout: an 8-bit count, then
// one object reference for each. A change to one side needs the same change to the other.
void CVehBMP::Serialize(CBitStream& stream, int pass) {
  CBehaviorVehicle::Serialize(stream, pass);
  if (pass == 2) {
    // The same capped count is written and used for the loop, so the reader finds as many
    // references as it is told. Eight bits can hold no more than 255.
    const size_t count = attack_triggers_.size() < kMaxAttackTriggers ? attack_triggers_.size() : kMaxAttackTriggers;
    stream.WriteBits(static_cast<uint32_t>(count), 8);
    for (size_t i = 0; i < count; ++i) WriteObjectRef(stream, attack_triggers_[i].Get());
  } else if (pass == 3) {
    // Cleared before the checks, so a fault leaves an empty list and not triggers from before the
    // load.
    attack_triggers_.clear();
    if (StreamBitsLeft(stream) < 8) {
      NoteScriptLoadFault("the armoured vehicle's attack triggers");
      return;
    }
    // The count comes from the stream and is checked against what is left before the loop: 200
    // references with 150 bits remaining are refused.
    const uint32_t count = stream.ReadBits(8);
    // Each reference takes at least its presence bit.
    if (StreamBitsLeft(stream) < count) {
      NoteScriptLoadFault("the armoured vehicle's attack triggers");
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      // A reference that is null or no expression has still been read, so the next one starts at
      // the right bit. The list can end up shorter than the count.
      auto* expression = dynamic_cast<CExpression*>(ReadObjectRef(stream));
      if (expression != nullptr) attack_triggers_.emplace_back(expression);
    }
  }
}

bool CVehBMP::OnActivate() {
  const bool found = CBehaviorVehicle::OnActivate();
  if (CAIVehicle* actor = AIVehicleOf(VehicleCore())) actor->view_cone = -1.0f;
  return found;
}

// Starts three independent waits: for a threat, for the sweep timer and for an explosion. The
// later callbacks cancel and renew these.
void CVehBMP::Activate(bool on) {
  CBehaviorVehicle::Activate(on);
  RestartTimer(stun_timer_);
  RestartTimer(sweep_timer_);
  CScriptManager::Get().CancelCallback(this, kOnAttackTriggerChangeCallback, true);
  CCore* core = VehicleCore();
  ScheduleCallback(kOnSeeSoldiersCallback, CThreatTrigger::Create(core), 0.0f);
  ReplaceHeldTrigger(sweep_timer_, NewTimer(kSweepSeconds));
  ScheduleCallback(kOnRotateTurretCallback, sweep_timer_, 0.0f);
  // Held in a member because OnRecover schedules the same trigger again after a stun.
  ReplaceHeldTrigger(explosion_, CExplosionTrigger::CreateForUnitFrom(core, kExplosionRange, CExplosionTrigger::kAnyKind,
                                                                       nullptr));
  ScheduleCallback(kOnExplosionCallback, explosion_, 0.0f);
  // Only created here. OnExplosion restarts and schedules it, so the down time counts from the
  // blast and not from activation.
  ReplaceHeldTrigger(stun_timer_, NewTimer(down_time_));
  state_ = State::kSweeping;
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X sweeps (down time %.1f s)", NameHash(),
           static_cast<double>(down_time_));
}

// Does not touch the sweep. Callers that want the turret to search again also call RestartSweep.
void CVehBMP::RearmWatch() { ScheduleCallback(kOnSeeSoldiersCallback, CThreatTrigger::Create(VehicleCore()), 0.0f); }

void CVehBMP::RestartSweep() {
  // Restarted first, so the next turn of the turret comes a full interval from now.
  RestartTimer(sweep_timer_);
  ScheduleCallback(kOnRotateTurretCallback, sweep_timer_, 0.0f);
  state_ = State::kSweeping;
}

void CVehBMP::AimAlong(const Vector3& aim) {
  CVehicleScript* script = VehicleScript();
  CVehicle* vehicle = script != nullptr ? script->Vehicle() : nullptr;
  // A zero vector gives no direction, as when target and vehicle share a position, and leaves the
  // turret where it is.
  if (vehicle != nullptr && (aim.x != 0.0f || aim.y != 0.0f || aim.z != 0.0f)) vehicle->AimTurret(aim);
}

void CVehBMP::CancelVehicleActions() { CancelActionsOf(VehicleCore()); }

bool CVehBMP::OnRotateTurret() {
  // Done before the early return below, because both exits answer true and go on using the same
  // timer.
  RestartTimer(sweep_timer_);
  // While an attack trigger holds, the turret is left to that attack and this sweep is skipped.
  for (const CTrigger& trigger : attack_triggers_)
    if (trigger.IsTrue()) return true;
  // Both parts are drawn from -1 to 1 and y stays 0, so the turret looks level in a random
  // direction: (0.5, 0, -0.5) is a diagonal.
  const float x = ScriptRandomRange(-1.0f, 1.0f);
  const float z = ScriptRandomRange(-1.0f, 1.0f);
  AimAlong(Vector3{x, 0.0f, z});
  ++sweeps;
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X sweeps its turret to (%.2f, 0, %.2f)", NameHash(),
           static_cast<double>(x), static_cast<double>(z));
  return true;
}

bool CVehBMP::OnSeeSoldiers() {
  CScriptManager& manager = CScriptManager::Get();
  manager.CancelCallback(this, kOnSeeSoldiersCallback, true);
  // The sweep stops here, or it would turn the turret away from the target.
  manager.CancelCallback(this, kOnRotateTurretCallback, true);
  CCore* core = VehicleCore();
  // Scheduled before the target is checked, so that even when the return below is taken, the loss
  // of the threat still leads back to sweeping.
  ScheduleCallback(kOnDontSeeSoldiersCallback, CTrigger(MakeNotExpression(CThreatTrigger::Create(core))), 0.0f);
  CAIVehicle* actor = AIVehicleOf(core);
  CVehicleScript* script = VehicleScript();
  CAIThreatEntry* entry = actor != nullptr ? actor->threat_list.GetPrimaryTarget() : nullptr;
  target_ = entry != nullptr ? CSpawnManager::Get().FindCore(entry->target_id) : nullptr;
  if (entry == nullptr || target_ == nullptr || script == nullptr) return false;
  const Vector3 from = script->GetPosition();
  // Kept as an offset from the vehicle, not as a place: a vehicle at (10, 0, 5) and a threat at
  // (40, 0, 5) give (30, 0, 0). OnFire turns it back into a point.
  aim_ = Vector3{entry->position.x - from.x, entry->position.y - from.y, entry->position.z - from.z};
  AimAlong(aim_);
  // The trigger watches the target, not this vehicle: aiming goes on once that unit is no longer
  // busy.
  ScheduleCallback(kOnSoldiersStoppedCallback, CTrigger(MakeNotExpression(CBusyTrigger::Create(target_, true))), 0.0f);
  state_ = State::kEngaging;
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X engages unit %08X", NameHash(), target_->entity_id);
  return false;
}

bool CVehBMP::OnDontSeeSoldiers() {
  // OnSeeSoldiers cancelled both the threat watch and the sweep, so both have to be set up again.
  RearmWatch();
  RestartSweep();
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X lost its threat and sweeps again", NameHash());
  return false;
}

bool CVehBMP::OnSoldiersStopped() {
  CAIVehicle* actor = AIVehicleOf(VehicleCore());
  CVehicleScript* script = VehicleScript();
  // Asks for the entry of the unit chosen in OnSeeSoldiers, since the primary target may have
  // changed by now.
  CAIThreatEntry* entry = actor != nullptr && target_ != nullptr && target_->ai_actor != nullptr
                              ? actor->threat_list.FindEntryForActor(target_->ai_actor)
                              : nullptr;
  if (entry == nullptr || script == nullptr) {
    RearmWatch();
    return false;
  }
  const Vector3 from = script->GetPosition();
  // Computed afresh, because the target may have moved between being seen and stopping.
  aim_ = Vector3{entry->position.x - from.x, entry->position.y - from.y, entry->position.z - from.z};
  AimAlong(aim_);
  // The turret already points at the recorded position of a hidden target, but no shot follows.
  // The watch is renewed instead.
  if ((entry->flags & kThreatHidden) != 0) {
    RearmWatch();
    return false;
  }
  ScheduleCallback(kOnAimedCallback, NewTimer(kAimWaitSeconds), 0.0f);
  state_ = State::kAiming;
  return false;
}

bool CVehBMP::OnAimed() {
  CVehicleScript* script = VehicleScript();
  const CVehicle* vehicle = script != nullptr ? script->Vehicle() : nullptr;
  // True is answered while yaw or elevation still differs from its goal, so this check runs again.
  // A vehicle without a turret node, or with its turret at rest, counts as aimed at once.
  if (vehicle != nullptr && vehicle->HasTurretNode() && (vehicle->vehicle_flags & CVehicle::kFlagTurretAtRest) == 0 &&
      (vehicle->turret_yaw != vehicle->target_yaw || vehicle->gun_elevation != vehicle->target_elevation))
    return true;
  ScheduleCallback(kOnFireCallback, NewTimer(kFireWaitSeconds), 0.0f);
  state_ = State::kFiring;
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X is on target and fires in %.1f s", NameHash(),
           static_cast<double>(kFireWaitSeconds));
  return false;
}

bool CVehBMP::OnFire() {
  CVehicleScript* script = VehicleScript();
  CVehicle* vehicle = script != nullptr ? script->Vehicle() : nullptr;
  if (vehicle != nullptr) {
    const Vector3 from = script->GetPosition();
    // Adds the stored offset to the present position, so the shot keeps the aimed direction if the
    // vehicle has moved. The offset (30, 0, 0) from (12, 0, 5) gives (42, 0, 5).
    const Vector3 point{from.x + aim_.x, from.y + aim_.y, from.z + aim_.z};
    vehicle->FireAt(CVehicleScript::kCannon, point, nullptr);
    ++shots;
    LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X fires its cannon at (%.1f, %.1f, %.1f)", NameHash(),
             static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  }
  // Outside the condition, so the watch goes on even when there was no vehicle to fire.
  RearmWatch();
  state_ = State::kSweeping;
  return false;
}

bool CVehBMP::OnExplosion() {
  // Drops the waiting steps of this behaviour, a pending shot included, so that none runs during
  // the stun. The explosion callback goes as well, so a second blast does not lengthen the down
  // time.
  CScriptManager::Get().CancelEntriesFor(this);
  CancelVehicleActions();
  RestartTimer(stun_timer_);
  ScheduleCallback(kOnRecoverCallback, stun_timer_, 0.0f);
  state_ = State::kStunned;
  ++stuns;
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X is stunned for %.1f s", NameHash(),
           static_cast<double>(down_time_));
  return false;
}

bool CVehBMP::OnRecover() {
  RearmWatch();
  RestartSweep();
  // OnExplosion removed this entry with the others. Without it the vehicle could be stunned only
  // once.
  ScheduleCallback(kOnExplosionCallback, explosion_, 0.0f);
  LOG_INFO(logcat::kScript, "armoured vehicle 0x%08X recovers and sweeps", NameHash());
  return false;
}

bool CVehBMP::OnAttackTriggerChange() {
  RestartTimer(stun_timer_);
  RestartTimer(sweep_timer_);
  CScriptManager& manager = CScriptManager::Get();
  // Every trigger is scheduled anew below, so entries left from the last change must go first.
  manager.CancelCallback(this, kOnAttackTriggerChangeCallback, true);
  bool any = false;
  CExpression* last_true = nullptr;
  for (const CTrigger& trigger : attack_triggers_) {
    if (trigger.IsTrue()) {
      any = true;
      last_true = trigger.Get();
      // Each trigger is watched for its next change: one that is true waits on its negation, one
      // that is false waits on itself.
      ScheduleCallback(kOnAttackTriggerChangeCallback, CTrigger(MakeNotExpression(trigger)), 0.0f);
    } else {
      ScheduleCallback(kOnAttackTriggerChangeCallback, trigger, 0.0f);
    }
  }
  if (!any) {
    CancelVehicleActions();
    return false;
  }
  // The expression that caused this call becomes the current attack if it is in the list. A
  // negation scheduled above is a separate expression and matches nothing, so the current attack
  // then stays.
  CExpression* firing = manager.CurrentCallbackExpression();
  for (const CTrigger& trigger : attack_triggers_)
    if (trigger.Get() == firing) current_attack_ = firing;
  bool current_true = false;
  for (const CTrigger& trigger : attack_triggers_)
    if (trigger.Get() == current_attack_ && trigger.IsTrue()) current_true = true;
  // An attack that still holds is kept. Otherwise the last true trigger in list order takes over:
  // with A and C true and the current B now false, C is chosen.
  if (!current_true) current_attack_ = last_true;
  CVehicleScript* script = VehicleScript();
  if (script == nullptr || current_attack_ == nullptr) return false;
  // The watched object's position is the attack trigger's; without one the
  // vehicle's own position ahead.
  Vector3 aim = script->GetPosition();
  aim.y += 0.5f;
  script->FireAtPoint(aim, &fov_dot_, 0, CVehicleScript::kMachineGun, true, nullptr, true);
  return false;
}

std::string CVehBMP::DescribeState() const {
  // Indexed by the value of state_, so the names must follow the order of State and a new state
  // needs a name here.
  static const char* const kStates[] = {"idle", "sweeping", "engaging", "aiming", "firing", "stunned"};
  char line[160];
  std::snprintf(line, sizeof line, "armoured: %s, target %08X, sweeps %u, shots %u, stuns %u",
                kStates[static_cast<int>(state_)], target_ != nullptr ? target_->entity_id : 0u, sweeps, shots, stuns);
  return line;
}
