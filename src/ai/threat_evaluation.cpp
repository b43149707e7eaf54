// How an owner values one sensed unit: admission, sighting with its cached
// line of sight, the lost and hidden states, the value by distance (or
// alignment), cover and kind, the per-frame refresh, and the call-out of a
// new threat.
#include <cmath>

#include "ai/actions/soldier_fire_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_list.h"
#include "ai/threat_voice_events.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/weapon.h"

namespace {

// Per axis: either end may drift this far before the cached sight result is thrown away.
constexpr float kSightCacheTolerance = 0.001f;
constexpr float kLostTolerance = 0.0001f;
constexpr float kTechnicalTrackSeconds = 2.0f;
// Within this distance of the place where the target was last seen, the owner learns the target's
// present position (see Refresh).
constexpr float kSnapDistance = 5.0f;
constexpr float kVehicleMinimumDistance = 6.0f;
// Distances at or above this are no threats (nothing in a level is this far).
constexpr float kLargestDistance = 1e30f;
constexpr uint32_t kTechnicalName = CrcStringConst("VH_Technical_01");
constexpr uint32_t kHeavyTankKind = CrcStringConst("tank_bradley");
// Bit 22 of a soldier's first flag word lowers the value of it as a target.
constexpr uint32_t kSoldierFlagExposedTarget = 1u << 22;
// Bit 4 of an actor's flags lowers the value of it as a target.
constexpr uint32_t kActorFlagExposedTarget = 0x10;

// Compares axis by axis, not by distance. A NaN fails the test, which makes Evaluate cast a new
// ray.
bool Within(const Vector3& a, const Vector3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

const CAISoldier* AsSoldier(const CAIActor* actor) {
  return actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The soldier can use its weapon: it holds one that answers its test.
bool CanUseWeapon(const CAISoldier& soldier) {
  const CWeapon* weapon = soldier.GetCurrentWeapon();
  return weapon != nullptr && weapon->IsUsable();
}

bool HasUnclassedWeapon(const CAIActor& actor) {
  const CWeapon* weapon = actor.GetCurrentWeapon();
  return weapon != nullptr && weapon->IsUnclassedWeapon();
}

}  // namespace

// Works out `value`, where lower is more urgent, because the lists sort in ascending order, and 0
// means reject. The steps build on each other: admission, sighting, a base value, then factors
// that raise or lower it. An enemy at 20.7 units starts at 20; without sight it becomes 2000 and
// falls behind a visible one at 50. Hidden and curious targets return early with values of their
// own.
void CAIThreatEntry::Evaluate(bool is_new, bool no_sight_penalty, const ThreatClearSight* clear) {
  CCore* owner_core = OwnerCore();
  CCore* target_core = TargetCore();
  CAIActor* owner = owner_core != nullptr ? owner_core->GetAIActor() : nullptr;
  CAIActor* target = target_core != nullptr ? target_core->GetAIActor() : nullptr;
  // Zero is the mark that Refresh turns into false, on which the list's Update removes the entry,
  // and that makes Scan drop a new candidate.
  auto reject = [this] { value = 0.0f; };
  // 1. Admission.
  if (owner == nullptr || target == nullptr) return reject();
  const CAIThreatList& list = owner->threat_list;
  // In exclusive mode everything but the assigned target is rejected, and if that target is gone,
  // everything is.
  if ((list.sensing_flags & kSenseExclusive) != 0) {
    const CCore* assigned = CCoreRegistry::FindById(list.assigned_target_id);
    if (assigned == nullptr || assigned->GetAIActor() != target) return reject();
  }
  if (!target->IsReady(0)) return reject();
  if (owner_core->control_kind == kCoreControlCivilian && target->IsCuriousFor(owner)) return reject();
  if (!target->IsActive()) return reject();
  const CAISoldier* target_soldier = AsSoldier(target);
  if (target_soldier != nullptr && target_soldier->linked_object != nullptr && !CanUseWeapon(*target_soldier))
    return reject();
  if (target->IsDead() || target->IsDown()) return reject();
  if (!target->IsHostileTo(owner) && !target->IsCuriousFor(owner)) return reject();
  // 2. The target is busy with an animation command.
  if (target_soldier != nullptr && ThreatCharacterBusy(*target_soldier)) {
    // The list's Update reads this mark after the refresh to set kSenseUnderAttack on the owner's
    // list.
    flags |= kThreatTargetBusy;
  } else {
    flags &= ~kThreatTargetBusy;
  }
  // 3. A lost target tracked long enough.
  if ((flags & kThreatLost) != 0 && lost_timer == 0.0f) return reject();
  // 4. The current target counts as sensed.
  const bool current = list.GetCurrentTargetActor() == target;
  // 5. The cached line of sight.
  const Vector3 fire = ThreatFirePoint(*owner);
  bool refilled = false;
  // The cached result holds while both ends stay in place and its time has not run out. Init fills
  // the ends with huge numbers, so the first evaluation misses the cache and tests the sight.
  if (!(Within(sight_eye, fire, kSightCacheTolerance) && Within(sight_target, position, kSightCacheTolerance) &&
        sight_time > 0.0f)) {
    sight_eye = fire;
    sight_target = position;
    sight_result = TestLineOfSight(fire, true, clear);
    sight_time = kThreatSightCacheSeconds;
    // Remembers that `sight_result` was made in this call, so that the lost branch below may use
    // it in place of a second ray.
    refilled = true;
  }
  // 6. The facts of the sighting.
  const CAISoldier* owner_soldier = AsSoldier(owner);
  const bool linked = owner_soldier != nullptr && owner_soldier->linked_object != nullptr;
  const float distance = ThreatDistance(position, fire);
  // Also stops a NaN or infinite distance, which would otherwise spoil the value and the order of
  // the list.
  if (!std::isfinite(distance) || distance >= kLargestDistance) return reject();
  // The current target counts as in view whatever the owner faces. `linked` can be true for a
  // soldier alone, so a vehicle is tested along its scan direction; for soldiers that argument has
  // no effect.
  const bool in_view = current || ThreatInFieldOfView(*owner, position, owner->view_cone, !linked);
  const bool in_range = ThreatScannerValue(*owner) >= distance;
  // 7. The sighting.
  bool seen_close = false;
  const CSideRelations& rules = CSideRelations::Get();
  // At short range the view cone and the physics ray do not matter. The result overwrites the
  // cached one too, so the no-sight factor further down does not apply.
  if (!linked && distance < rules.rules.range_ldr && ThreatCheckSight(fire, position)) {
    sight_result = true;
    seen_close = true;
  }
  const bool seen = seen_close || (in_range && in_view && sight_result);
  if (seen) {
    // 8.
    flags &= ~(kThreatLost | kThreatHidden);
    last_seen = position;
    lost_timer = 0.0f;
  } else {
    // 9.
    if (is_new && !current) return reject();
    // First evaluation without sight. Normally the entry becomes lost, `last_seen` goes back to
    // the place known from the evaluation before, and the tracking time starts. With exact
    // tracking it does not become lost and `last_seen` follows the target.
    if ((flags & kThreatLost) == 0) {
      if ((list.sensing_flags & kSenseTrackLostExactly) == 0) {
        flags |= kThreatLost;
        last_seen = last_known;
        lost_timer = owner->name_hash == kTechnicalName
                         ? kTechnicalTrackSeconds
                         : CAITuning::Get().Float(kAITuningThreatTimeToTrackLostTarget);
      } else {
        last_seen = position;
      }
    } else if ((flags & kThreatForced) == 0) {
      // A lost target is judged by the spot where it was last seen: if the owner cannot see that
      // spot, the entry is hidden. The ray just cast serves again when the target stands within
      // 0.0001 of the spot, as it would be the same ray.
      const bool visible = refilled && Within(position, last_seen, kLostTolerance) ? sight_result
                                                                                      : TestLineOfSight(fire, false, clear);
      if (!visible) {
        flags |= kThreatHidden;
        value = kThreatHiddenValue;
        return;
      }
    } else {
      // A forced entry is judged by the cover rules instead of a ray; a target that is no soldier
      // does not become hidden here.
      if (target_soldier != nullptr && EvaluateUnitCover(rules, target, owner, nullptr, false, false) == kCoverExposed) {
        flags |= kThreatHidden;
        value = kThreatHiddenValue;
        return;
      }
      flags &= ~kThreatHidden;
    }
  }
  // 10. The reference direction and the alignment.
  if ((flags & kThreatLost) == 0) last_known = position;
  const bool directional = (list.sensing_flags & kSenseDirectional) != 0;
  const Vector3& reference = directional ? list.guard_direction : list.front_direction;
  // Aims at `last_seen`, not `position`, so a lost target is weighed in the direction where the
  // owner believes it to be.
  const Vector3 n = ThreatUnitDirection(ThreatFirePoint(*owner), last_seen);
  const float alignment = n.x * reference.x + n.y * reference.y + n.z * reference.z;
  // 11. The base value.
  bool firing = false;
  if (directional) {
    // The cosine between the threat and the guard direction: a threat 60 degrees off (0.5) sorts
    // before one 25 degrees off (about 0.9).
    value = alignment;
    // The owner fires when its soldier-fire action shoots round a wall's end
    // standing (mode 1, first flag).
    if (owner->AsSoldier() != nullptr) {
      const CAISoldierFireAction* fire = AIFindCornerFireAction(owner);
      // While this holds, the cone factors, the target's cover and the target's flag and state
      // factors below are skipped.
      firing = fire != nullptr && (fire->GetRequest().options & CAISoldierFireActionRequest::kStanding) != 0;
    }
  } else {
    // Floored, and at least 1, so that an enemy within reach of the fire
    // point stays a threat (0 is the reject mark).
    value = std::floor(distance);
    // A distance of 0.6 is floored to 0 and lifted to 1; 7.9 becomes 7.
    if (value < 1.0f) value = 1.0f;
  }
  const bool owner_vehicle = owner->AsVehicle() != nullptr;
  const bool target_vehicle = target->AsVehicle() != nullptr;
  // The floored distance is compared: for a vehicle owner a person at 5.9 units (5) is rejected,
  // one at 6.2 (6) stays.
  if (owner_vehicle && !target_vehicle && value < kVehicleMinimumDistance) return reject();
  // 12. Objects of curiosity.
  if (target->IsCuriousFor(owner)) {
    const Vector3 eye_fire = ThreatFirePoint(*owner);
    const float d = ThreatDistance(position, eye_fire);
    // Grows with the square of the distance: 10 units give 10,000,000, where an enemy at the same
    // distance starts from 10. Curious targets therefore sort far behind such enemies.
    value = d * d * 100000.0f;
    flags |= kThreatCurious;
    return;
  }
  // 13. Enemies.
  if ((list.sensing_flags & kSenseFrontCone) != 0) {
    // Threats inside the front cone move to the front of the list. The attention cone is tried for
    // those outside it and gives the same factor, but not the mark.
    if (alignment >= list.front_cosine) {
      if (!firing) value = value * 0.0001f;
      flags |= kThreatInFrontCone;
    } else {
      flags &= ~kThreatInFrontCone;
      const Vector3& a = list.attention_direction;
      if (n.x * a.x + n.y * a.y + n.z * a.z >= list.attention_cosine && !firing) value = value * 0.0001f;
    }
    if (target_soldier != nullptr && owner_soldier != nullptr && CanUseWeapon(*owner_soldier) &&
        owner_soldier->linked_object != nullptr && !owner_soldier->IsOnMountedWeapon())
      return reject();
  }
  // Factors above 1 push a threat back: unseen at 20 units counts like seen at 2000.
  if (!no_sight_penalty && !sight_result) value = value * 100.0f;
  if (owner_soldier != nullptr && target_soldier != nullptr) {
    if (EvaluateUnitCover(rules, owner, target, nullptr, false, false) == kCoverExposed) value = value * 0.1f;
    if (!firing) {
      // The target's cover against the owner, the reverse of the call above. A value of 20 becomes
      // 0.002 in case 1, 40 in case 2, 0.02 in case 3 and 160 in case 4; other results leave it
      // alone.
      switch (EvaluateUnitCover(rules, target, owner, nullptr, false, false)) {
        case 1:
          value = value * 0.0001f;
          break;
        case 2:
          value = value * 2.0f;
          break;
        case 3:
          value = value * 0.001f;
          break;
        case 4:
          value = value * 8.0f;
          break;
        default:
          break;
      }
      if ((target_soldier->flag_a & kSoldierFlagExposedTarget) != 0) value = value * 0.01f;
    }
    // Stands outside the `firing` tests, so an enemy at close quarters comes forward even during a
    // corner shot.
    if (seen_close) value = value * 0.0001f;
    if (!firing) {
      if (target_soldier->IsCharacterInStateSetC()) value = value * 10.0f;
      if ((target->actor_flags & kActorFlagExposedTarget) != 0) value = value * 0.01f;
    }
  }
  if (owner_vehicle && !target_vehicle && HasUnclassedWeapon(*target)) value = value * 0.00001f;
  // Replaces all factors worked out so far: a vehicle goes to the end of the list but stays in it,
  // as the value is not 0. The exception is an owner on foot with an unclassed weapon, for whom it
  // moves far forward.
  if (target_vehicle) {
    if (!owner_vehicle && HasUnclassedWeapon(*owner)) {
      value = value * 0.00001f;
    } else {
      value = kThreatLargestFloat;
    }
  }
}

// Runs once per update for each listed entry. False tells the caller to remove the entry: an actor
// is gone or Evaluate rejected the target.
bool CAIThreatEntry::Refresh(float dt) {
  // Clamped to exactly 0, because Evaluate compares the lost time with 0 to end the tracking.
  lost_timer = lost_timer - dt > 0.0f ? lost_timer - dt : 0.0f;
  sight_time = sight_time - dt > 0.0f ? sight_time - dt : 0.0f;
  CAIActor* target = TargetActor();
  if (target == nullptr) return false;
  CAIActor* owner = OwnerActor();
  if (owner == nullptr) return false;
  const Vector3 eye = owner->GetEyePosition();
  ThreatClearSight clear;
  // Must come before Evaluate, which measures everything from `position`. `clear` is passed on so
  // that the same ray need not be cast twice.
  position = ThreatShotOrigin(*target, eye, &clear);
  if (target->IsCuriousFor(owner)) {
    flags |= kThreatCurious;
  } else {
    flags &= ~kThreatCurious;
  }
  // An owner that comes within 5 units of the last seen place finds the target's real position;
  // curious targets are followed at any distance.
  if (ThreatDistance(eye, last_seen) < kSnapDistance || (flags & kThreatCurious) != 0) last_seen = position;
  Evaluate(false, (owner->threat_list.sensing_flags & kSenseNoSightPenalty) != 0, &clear);
  return value != 0.0f;
}

bool CAIThreatEntry::TestLineOfSight(const Vector3& fire_point, bool use_current,
                                     const ThreatClearSight* clear) const {
  if (OwnerActor() == nullptr) return false;
  // The ray runs from the target's end to the fire point, the direction in which `clear` was
  // stored. With `last_seen` it normally differs from that ray and is cast.
  return ThreatPhysicsSight(use_current ? position : last_seen, fire_point, clear);
}

// Turns the roles round: the ray goes from the target's fire point to the owner's aim point, and
// the target's own sensing range limits it.
bool CAIThreatEntry::CanReachOwner() const {
  const CAIActor* owner = OwnerActor();
  const CAIActor* target = TargetActor();
  if (owner == nullptr || target == nullptr) return false;
  const Vector3 from = ThreatFirePoint(*target);
  const Vector3 to = ThreatShotOrigin(*owner, from);
  if (ThreatDistance(from, to) > ThreatScannerValue(*target)) return false;
  return ThreatPhysicsSight(from, to);
}

bool CAIThreatEntry::IsVehicleTarget() const {
  const CAIActor* target = TargetActor();
  return target != nullptr && target->AsVehicle() != nullptr;
}

Vector3 CAIThreatEntry::GetDirectionFromOwner() const {
  const CAIActor* owner = OwnerActor();
  // Without an owner the result is the bare position, not a unit vector.
  if (owner == nullptr) return position;
  return ThreatUnitDirection(ThreatFirePoint(*owner), position);
}

// Picks the voice line from the first case that fits: a soldier with a usable weapon, an armed
// vehicle, then silence for curious targets and unarmed vehicles, and last a person by side.
// Owners that are no soldiers stay silent.
void CAIThreatEntry::ReportNew() {
  const CAIActor* owner = OwnerActor();
  const CCore* target_core = TargetCore();
  const CAIActor* target = target_core != nullptr ? target_core->GetAIActor() : nullptr;
  if (owner == nullptr || target == nullptr || owner->AsSoldier() == nullptr) return;
  uint32_t line = 0;
  const CWeapon* weapon = target->GetCurrentWeapon();
  if (target->AsSoldier() != nullptr && weapon != nullptr && weapon->IsUsable()) {
    line = kVOThreatArmedSoldier;
  } else if (target->AsVehicle() != nullptr && weapon != nullptr) {
    const auto* vehicle = dynamic_cast<const CVehicle*>(target_core->GetVehicle());
    // If the cast fails, the vehicle gets the general armed line.
    line = vehicle != nullptr && vehicle->type_hash == kHeavyTankKind ? kVOThreatHeavyTank : kVOThreatArmedVehicle;
  } else if ((flags & kThreatCurious) != 0 || target->AsVehicle() != nullptr) {
    line = 0;
  } else {
    const uint32_t side = target_core->GetSide();
    // The bound is tested first, so that GetRulesSet is not asked for a side of 32 or more; such a
    // side counts as foreign.
    line = side < 32 && CSideRelations::Get().GetRulesSet(side) == kRulesPlayerArmy ? kVOThreatFriendlyPerson
                                                                                      : kVOThreatForeignPerson;
  }
  if (line == 0) return;
  VOEventPayload payload;
  payload.event = line;
  payload.position[0] = last_seen.x;
  payload.position[1] = last_seen.y;
  payload.position[2] = last_seen.z;
  payload.actor = ThreatTeamHandle(*owner);
  const CCore* own = OwnerCore();
  payload.subject = own != nullptr ? CSerializable::GetId(own) : 0;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  LOG_DEBUG("ai", "%08X reports new threat %08X: %08X", owner->name_hash, target_id, line);
}
