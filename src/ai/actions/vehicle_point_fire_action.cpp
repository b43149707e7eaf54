/*
 * Fires a vehicle's turret weapon at a fixed point or at a target from the vehicle's threat list.
 * Each Update picks the target entry, derives the shot point from it, sets or clears the threat
 * list's front cone, and then advances the phase: ready, aiming, about to fire, firing. Only the
 * firing phase with the turret on target reaches FiringStep, which runs the timers, corrects the
 * shot point, fires and counts down the request's shots. The request is working state too: Start
 * may raise its aim point and FiringStep lowers its shot count.
 */
#include "ai/actions/vehicle_point_fire_action.h"

#include <cmath>

#include "ai/actions/ray_probe.h"
#include "ai/ai_stream.h"
#include "ai/ai_vehicle.h"
#include "ai/threat_list.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "physics/vehicle.h"
#include "rules/fire_reactions.h"
#include "rules/side_relations.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"
#include "world/weapon_record.h"

namespace {

using vec3::Dot;
using vec3::Sub;
using vec3::Unit;

// Row 3 of a world matrix is used as a position, row 0 as an axis.
Vector3 Row(const Matrix44& m, int row) { return Vector3{m.At(row, 0), m.At(row, 1), m.At(row, 2)}; }

// A value in [-1, 1) from the AI's generator.
float SignedDraw() { return CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat() * 2.0f - 1.0f; }

// In contact means neither lost nor hidden, with a lost timer of exactly 0; an entry whose timer
// has begun to run no longer qualifies.
bool InContact(const CAIThreatEntry& entry) {
  return (entry.flags & (kThreatLost | kThreatHidden)) == 0 && entry.lost_timer == 0.0f;
}

}  // namespace

CAIVehicle* CAIVehiclePointFireAction::Actor() const { return dynamic_cast<CAIVehicle*>(GetOwnerVehicle()); }

CVehicle* CAIVehiclePointFireAction::Vehicle() const {
  const CAIVehicle* actor = Actor();
  return actor != nullptr ? actor->GetVehicle() : nullptr;
}

// The first burst gets the plain burst time without spread, and a pause of 0 lets the first shot
// go without waiting.
bool CAIVehiclePointFireAction::Setup() {
  phase = kReady;
  burst_timer = GetRequest().floats[0];
  pause_timer = 0.0f;
  target_actor = nullptr;
  reserved = 0;
  shots_fired = 0;
  return true;
}

// Angles run evenly from plus half the arc to minus half. For 60 degrees and 4 tubes they are 30,
// 10, -10 and -30 degrees, returned in radians. The early return also keeps the division by tubes
// - 1 away from zero.
float CAIVehiclePointFireAction::SmokeFanAngle(int tube, int tubes, float arc_degrees) {
  const float half = arc_degrees * kPi / 180.0f * 0.5f;
  // One tube has no fan: it fires straight at the point.
  if (tubes <= 1) return 0.0f;
  return half - 2.0f * static_cast<float>(tube) * half / static_cast<float>(tubes - 1);
}

// Turns the point about the vertical through the muzzle, keeping its height and horizontal
// distance. With the muzzle at the origin, a point at x 0, z 10 turned by 30 degrees lands at x 5,
// z 8.66.
Vector3 CAIVehiclePointFireAction::SpreadSmokeAim(const Vector3& point, const Vector3& muzzle, int tube, int tubes,
                                                  float arc_degrees) {
  const float a = SmokeFanAngle(tube, tubes, arc_degrees);
  const float s = Sinf(a), c = Cosf(a);
  const float dx = point.x - muzzle.x, dz = point.z - muzzle.z;
  return Vector3{muzzle.x + s * dz + c * dx, point.y, muzzle.z + c * dz - s * dx};
}

// The caller must have checked that the turret node exists. The direction is taken from the
// turret, not from the raised fire point used for the line of fire.
bool CAIVehiclePointFireAction::SwingTo(CVehicle& vehicle, const Vector3& point) const {
  const Vector3 turret = Row(vehicle.turret_node->world, 3);
  vehicle.AimTurret(Unit(Sub(point, turret)));
  return vehicle.IsTurretOnTarget();
}

bool CAIVehiclePointFireAction::Start() {
  // Read before the base Start runs, so it tells whether the action had been started before this
  // call.
  const bool first = IsFirstStart();
  if (!CAIAction::Start()) return false;
  CVehicle* vehicle = Vehicle();
  if (!first || vehicle == nullptr || !vehicle->HasTurretNode()) return true;
  CAIVehiclePointFireActionRequest& request = GetRequest();
  // The raised height is stored in the request, so later frames use it too; it does not affect
  // shots at a followed target's last known position.
  const Vector3 turret = Row(vehicle->turret_node->world, 3);
  // A machine gun fires no lower than its turret.
  if (turret.y > request.aim_point.y && request.value1 == kWeaponMachineGun) request.aim_point.y = turret.y;
  if (request.flag2) vehicle->AimTurret(Unit(Sub(request.aim_point, turret)));
  return true;
}

bool CAIVehiclePointFireAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAIVehicle* actor = Actor();
  CVehicle* vehicle = Vehicle();
  if (actor == nullptr || vehicle == nullptr || !vehicle->HasTurretNode()) {
    LOG_INFO(logcat::kAI, "vehicle point fire %u: no vehicle with a turret, nothing fired", id);
    Finish(kFinishInterrupted);
    return true;
  }
  const CAIVehiclePointFireActionRequest& request = GetRequest();
  CAIThreatList& threats = actor->GetThreatList();
  // The shots leave from the raised fire point.
  const Vector3 eye = actor->GetFirePoint();
  // 2. The target.
  CAIThreatEntry* entry = nullptr;
  // With a sector given, the search is centred on the direction from the vehicle to the aim point.
  // Either way the entry may be null, which the code below allows for.
  if (request.float5_given) {
    const Vector3 towards = Unit(Sub(request.aim_point, Row(vehicle->world, 3)));
    entry = threats.FindBestTarget(request.float5, &towards, &eye, true, false);
  } else {
    entry = threats.GetPrimaryTarget();
  }
  CAIActor* entry_actor = entry != nullptr ? entry->TargetActor() : nullptr;
  if (target_actor != nullptr && target_actor != entry_actor) target_actor = entry_actor;
  // 4., 5. The shot point and the fire cone.
  const Vector3 shot = entry != nullptr && request.flag1 ? entry->last_known : request.aim_point;
  // Must precede the phase step: AreaFire reads this cone and its flag later in the same frame.
  if (entry != nullptr && InContact(*entry)) {
    threats.SetFrontCone(Unit(Sub(shot, eye)),
                         request.float5_given ? request.float5 : CSideRelations::Get().rules.firing_sectordot);
  } else {
    threats.sensing_flags &= ~static_cast<uint32_t>(kSenseFrontCone);
  }
  // A turret off target overrides whatever phase was reached. Once aiming succeeds, the phase
  // passes through ready and about to fire on the next two frames, so the first firing step comes
  // three frames later if the turret stays on target.
  if (!vehicle->IsTurretOnTarget()) phase = kAiming;
  switch (phase) {
    case kReady:
      // A machine gun without a target waits here.
      if (entry != nullptr || request.value1 != kWeaponMachineGun) phase = kAboutToFire;
      break;
    case kAiming:
      if (SwingTo(*vehicle, shot)) phase = kReady;
      break;
    case kAboutToFire:
      phase = kFiring;
      break;
    default:
      // Only the machine gun needs a target to keep firing; the cannon and the smoke launcher go
      // on at the aim point.
      if (entry == nullptr && request.value1 == kWeaponMachineGun) {
        phase = kReady;
      } else if (!SwingTo(*vehicle, shot)) {
        phase = kAiming;
      } else {
        FiringStep(dt, *actor, *vehicle, entry, shot);
      }
      break;
  }
  return true;
}

// The pause and burst timers run only here, so they stand still while the turret is swinging. The
// corrections to the shot point build on each other, with the smoke fan last so that it turns the
// final point.
void CAIVehiclePointFireAction::FiringStep(float dt, CAIVehicle& actor, CVehicle& vehicle, CAIThreatEntry* entry,
                                           Vector3 shot) {
  const CAIVehiclePointFireActionRequest& request = GetRequest();
  // 1. The pause; a burst starts only as the pause runs out (one draw a
  // burst), never while there is none.
  if (pause_timer > 0.0f) {
    pause_timer -= dt;
    if (pause_timer > 0.0f) return;
    // The spread goes both ways: a burst time of 2 s with a spread of 0.5 s gives 1.5 to 2.5 s.
    // The step then goes on to fire in this same frame.
    burst_timer = request.floats[0] + request.floats[2] * SignedDraw();
  }
  // 2. The machine gun's burst.
  if (request.value1 == kWeaponMachineGun && burst_timer > 0.0f) {
    // The frame that ends the burst sets the pause and fires nothing.
    burst_timer -= dt;
    if (burst_timer <= 0.0f) {
      pause_timer = request.floats[1] + request.floats[3] * SignedDraw();
      return;
    }
  }
  // 3. The line of fire: a blocked shot goes to the first obstacle.
  const Vector3 eye = actor.GetFirePoint();
  if (!actor.IsLineClear(shot, &eye)) {
    Vector3 end{0.0f, 0.0f, 0.0f};
    shot = CastRayAlongDirection(eye, Unit(Sub(shot, eye)), kBlockedShotLength, end, nullptr, true, false);
  }
  // 4. A target vehicle is aimed at its own height.
  CAIActor* entry_actor = entry != nullptr ? entry->TargetActor() : nullptr;
  if (entry_actor != nullptr && entry_actor->AsVehicle() != nullptr)
    static_cast<const CAIVehicle*>(entry_actor->AsVehicle())->AdjustAimHeight(shot);
  // 5. The smoke fan.
  if (request.value1 == kWeaponSmoke) {
    if (const CMountedWeapon* launcher = vehicle.TurretWeapon(kWeaponSmoke)) {
      shot = SpreadSmokeAim(shot, launcher->GetMuzzlePosition(), launcher->salvoShot, launcher->TubeCount(),
                            g_smokeLauncher.arc);
    }
  }
  // 6. The shot.
  CGameObject* target_unit = target_actor != nullptr ? target_actor->GetUnit() : nullptr;
  // The result is only logged: shots_fired and the request's count move on even when FireAt
  // reports no shot.
  const bool fired = vehicle.FireAt(static_cast<int>(request.value1), shot, target_unit);
  ++shots_fired;
  LOG_INFO(logcat::kAI, "vehicle point fire %u: vehicle %08X weapon %u shot %u at (%.1f, %.1f, %.1f)%s", id,
           vehicle.NameHash(), request.value1, shots_fired, static_cast<double>(shot.x), static_cast<double>(shot.y),
           static_cast<double>(shot.z), fired ? "" : " (not fired)");
  // 7. After the shot.
  if (request.value1 == kWeaponCannon) {
    pause_timer = request.floats[1] + request.floats[3] * SignedDraw();
  } else if (request.value1 == kWeaponSmoke) {
    // The smoke launcher's wait comes from its own tuning; the request's pause values are not used
    // for it.
    pause_timer = g_smokeLauncher.delay;
  } else {
    AreaFire(dt, actor, vehicle, entry);
  }
  // 8. The count.
  CAIVehiclePointFireActionRequest& counted = GetRequest();
  // Compared as signed, so 0xFFFFFFFF counts as -1 and sets no limit. A count of 3 goes to 2, 1
  // and 0, and the third shot finishes the action.
  if (static_cast<int32_t>(counted.value2) > 0) {
    counted.value2 = static_cast<uint32_t>(static_cast<int32_t>(counted.value2) - 1);
    if (counted.value2 == 0) Finish(kFinishNormal);
  }
}

// Collects the units in contact that lie inside the fire cone and hands them to
// ApplyFireReactions. It runs after each machine-gun shot, which is why the frame time is passed
// along.
void CAIVehiclePointFireAction::AreaFire(float dt, CAIVehicle& actor, CVehicle& vehicle, CAIThreatEntry* entry) {
  const CAIVehiclePointFireActionRequest& request = GetRequest();
  CAIThreatList& threats = actor.GetThreatList();
  const Matrix44& reference = vehicle.turret_node != nullptr ? vehicle.turret_node->world : vehicle.world;
  const Vector3 axis = Row(reference, 0);
  const bool cone_set = (threats.sensing_flags & kSenseFrontCone) != 0;
  // Without a front cone set this frame, the actor's own view cone applies.
  const float cone = cone_set ? threats.front_cosine : actor.view_cone;
  const Vector3 eye = actor.GetFirePoint();
  CList<CGameObject*> units;
  for (const CAIThreatEntry& threat : threats.Entries()) {
    if ((threat.flags & kThreatHidden) != 0 || !InContact(threat)) continue;
    CAIActor* target = threat.TargetActor();
    CGameObject* unit = target != nullptr ? target->GetUnit() : nullptr;
    if (unit == nullptr) continue;
    // Cones are cosines, so a larger value is narrower: 0.5 accepts up to 60 degrees off the axis.
    if (Dot(Unit(Sub(threat.last_known, eye)), axis) >= cone) units.PushBack(unit);
  }
  // Only a followed target counts as directly fired at; with flag 1 off this is null.
  CAIActor* direct = request.flag1 && entry != nullptr ? entry->TargetActor() : nullptr;
  ApplyFireReactions(units, &actor, CSideRelations::Get(), direct, dt, cone_set, axis, cone);
  units.Clear();
}

// The actor goes through the reference passes and the plain values through the value passes, so
// both halves must stay paired in order and width.
bool CAIVehiclePointFireAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, target_actor);
  } else if (pass == 3) {
    target_actor = ReadObjectRefAs<CAIActor>(stream);
  } else if (pass == 4) {
    stream.WriteBits(phase, 32);
    stream.WriteFloat(burst_timer);
    stream.WriteFloat(pause_timer);
    stream.WriteBits(reserved, 32);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32) return false;
    const uint32_t read_phase = stream.ReadBits(32);
    const float burst = stream.ReadFloat();
    const float pause = stream.ReadFloat();
    const uint32_t word = stream.ReadBits(32);
    // kFiring must remain the highest phase for this range check to hold. The members are assigned
    // only after it, so a refused load leaves the phase and timers as they were.
    if (read_phase > kFiring || !std::isfinite(burst) || !std::isfinite(pause)) {
      LOG_WARN(logcat::kAI, "CAIVehiclePointFireAction: a saved phase %u or timer that is no number refused",
               read_phase);
      return false;
    }
    phase = read_phase;
    burst_timer = burst;
    pause_timer = pause;
    reserved = word;
  }
  return true;
}
