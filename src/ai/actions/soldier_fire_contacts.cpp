// The soldier fire action's frame contacts with its targets: the threats it
// sees handed to the rules, and the corner shift that follows a target along
// the wall.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_move_action.h"
#include "ai/ai_soldier.h"
#include "ai/leader_record.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Seconds between two corner-shift tests.
constexpr float kShiftCooldown = 1.0f;
// A target that moved more than this on an axis is followed.
constexpr float kShiftTargetMove = 0.5f;
// A fire point nearer than this is no shift.
constexpr float kShiftLeast = 0.06f;
// The walk of a corner shift.
constexpr int32_t kMoveKindShift = 12;
// The idle pose of a recovering soldier.
constexpr int32_t kRecoverPose = 22;

}  // namespace

int CAISoldierFireAction::ReactToThreats(float dt, const Vector3& aim, float sector_dot, CAIThreatEntry* entry) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return 0;
  const Request& request = request_;
  const bool tracking = (soldier->flag_b & kSoldierTracksTargets) != 0;
  // 1. The threats seen now inside the soldier's gaze.
  const Vector3 eye = soldier->GetEyePosition();
  const Vector3 gaze = tracking ? aim : soldier->GetFacing();
  const float cosine = tracking ? sector_dot : soldier->sight.fov_cosine;
  CList<CGameObject*> seen;
  for (const CAIThreatEntry& threat : soldier->threat_list.Entries()) {
    if ((threat.flags & (kThreatLost | kThreatHidden)) != 0 || threat.lost_timer != 0.0f) continue;
    CAIActor* actor = threat.TargetActor();
    CGameObject* unit = actor != nullptr ? actor->GetUnit() : nullptr;
    if (unit == nullptr) continue;
    const Vector3 to = AIUnit(Vector3{threat.last_known.x - eye.x, threat.last_known.y - eye.y,
                                      threat.last_known.z - eye.z});
    if (vec3::Dot(to, gaze) >= cosine) seen.PushBack(unit);
  }
  // 2. Whether the fire pins its targets down.
  const CAILeaderRecord& record = soldier->GetLeaderRecord();
  const CWeapon* weapon = soldier->GetCurrentWeapon();
  // A soldier firing back on its own, with the firing call, reacts too.
  const auto* self = static_cast<const CAISoldierSelfPreservationAction*>(soldier->FindSelfPreservationAction());
  using Self = CAISoldierSelfPreservationActionRequest;
  const bool firing_back = self != nullptr && self->state == CAISoldierSelfPreservationAction::kFiring &&
                           self->GetRequest().Has(Self::kExposingThreat) &&
                           self->GetRequest().Has(Self::kVoiceWhenFiring);
  const bool reacting = (request.HasOption(Request::kFinishWhenEmpty) && record.state != kCommandSuppressed &&
                         (record.flags & kRecordSuppressionPending) == 0) ||
                        (soldier->threat_list.GetPrimaryTarget() != nullptr && weapon != nullptr &&
                         weapon->IsMounted()) ||
                        firing_back;
  // 3.
  const bool entry_seen = entry != nullptr && (entry->flags & (kThreatLost | kThreatHidden)) == 0;
  return CSideRelations::Get().UpdateFireContacts(soldier, entry_seen ? entry->TargetActor() : nullptr, dt,
                                                  reacting, tracking, aim, sector_dot, seen);
}

bool CAISoldierFireAction::ShiftAlongEdge(CAIThreatEntry* entry) {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr || entry == nullptr) return false;
  const Vector3& seen_at = entry->last_known;
  const bool moved = std::fabs(seen_at.x - initial_target_point.x) > kShiftTargetMove ||
                     std::fabs(seen_at.y - initial_target_point.y) > kShiftTargetMove ||
                     std::fabs(seen_at.z - initial_target_point.z) > kShiftTargetMove;
  if (!moved || soldier->IsWeaponTimerRunning() || soldier->CharacterPose() == kRecoverPose ||
      soldier->GetLeaderRecord().IsHeld(!soldier->IsTeamLeader()))
    return false;
  initial_target_point = seen_at;
  shift_cooldown = kShiftCooldown;
  Vector3 point;
  Vector3 direction;
  if (!FindEdgeFirePoint(point, direction)) return false;
  if (AIHorizontalDistance(point, soldier->GetPosition()) <= kShiftLeast) return false;
  points.Clear();
  points.PushBack(AIPoint{point.x, point.y, point.z});
  CAISoldierMoveActionRequest move(soldier, direction, points, kMoveKindShift, soldier->CharacterPose(), nullptr, 0);
  const CAIActionHandle handle = CAISoldierMoveAction::Queue(move);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "soldier fire: unit %u shifts along the wall to (%.2f, %.2f, %.2f)",
            soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0u, point.x, point.y,
            point.z);
  return true;
}
