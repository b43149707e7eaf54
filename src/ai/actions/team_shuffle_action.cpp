/*
 * Moves one soldier to his place in three steps: Setup fixes the geometry and chooses between
 * following the wall and walking, Update holds him until his partner lets him go, and MoveStep
 * either settles him at the place or queues one child action that takes him there. MoveStep runs
 * once, on the change to kMoving; later updates do nothing here beyond the base update. The sign
 * given to wall_direction in Setup is what Update uses to tell a partner ahead from one behind, so
 * the two belong together.
 */
#include "ai/actions/team_shuffle_action.h"

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_move_action.h"
#include "ai/actions/soldier_wall_hug_action.h"
#include "ai/actions/team_reform_action.h"
#include "ai/actions/wall_element_search.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {
// Nearer than this to A at the initialisation, the soldier has no way to
// go and waits for nobody.
constexpr float kShuffleLeastWay = 0.2f;
constexpr float kShuffleRegionTolerance = 2.0f;
// The walk of a shuffle runs.
constexpr int32_t kShuffleRunLocomotion = 1;

// Used for the log lines only; 0 when the action has no owner unit.
uint32_t ShuffleUnitId(const CAIAction* action) {
  return action->owner_unit != nullptr ? CSerializable::GetId(action->owner_unit) : 0u;
}
}  // namespace

CAISoldier* CAITeamShuffleAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

bool CAITeamShuffleAction::Setup() {
  CAITeamShuffleActionRequest& request = GetRequest();
  // Assigned, not or-ed in, so the wall-hug and partner-cleared bits start clear whatever was
  // there before.
  shuffle_flags = kInitBit2 | kWayClear;
  state = kWaitingForPartner;
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return false;
  const Vector3 at = soldier->GetPosition();
  // Height is left out, so way_to_a is horizontal and a place straight above or below counts as no
  // way at all.
  const Vector3 way{request.point_a.x - at.x, 0.0f, request.point_a.z - at.z};
  if (vec3::Length(way) < kShuffleLeastWay) {
    // With a zero way both dot products below are 0: the wall direction is not turned, and
    // wall-hug mode is chosen without a trace. MoveStep tests for arrival before it looks at the
    // mode.
    way_to_a = Vector3{0.0f, 0.0f, 0.0f};
    request.partner.id = 0;
  } else {
    way_to_a = vec3::Unit(way);
  }
  if (request.wall_a == nullptr) return false;
  wall_direction = SegmentDirection(request.wall_a);
  // A wall segment may run either way, so its direction is turned to agree with the way to A. For
  // a way of (1, 0, 0) and a wall of (-0.8, 0, 0.6) the dot product is -0.8, and the direction
  // becomes (0.8, 0, -0.6).
  if (vec3::Dot(wall_direction, way_to_a) < 0.0f) wall_direction = vec3::Scale(wall_direction, -1.0f);
  // Zero counts as ahead: a way of (1, 0, 0) with D at (0, 0, 1) gives 0 and follows the wall. The
  // trace below is needed only for a negative result.
  bool wall_hug = vec3::Dot(way_to_a, request.direction_d) >= 0.0f;
  if (!wall_hug) {
    CNavWorld* world = CNavWorld::Get();
    const Vector4 from = vec3::Point(at);
    const Vector4 to = vec3::Point(request.point_a);
    CNavRegion* region = world != nullptr ? CNavWorld::FindRegionAtPoint(world, &from, nullptr, kShuffleRegionTolerance)
                                          : nullptr;
    CNavCell* hit = nullptr;
    // The region is null whenever the world is, so this one test also guards the call through
    // world. Without a region nothing is traced and the soldier walks.
    wall_hug = region != nullptr && world->TraceSegment(&from, &to, &hit, false, nullptr, nullptr, nullptr, false,
                                                        nullptr, nullptr, region);
  }
  if (wall_hug) {
    shuffle_flags |= kWallHugMode;
  } else {
    // A walking soldier waits for nobody: the partner is dropped from the request and the first
    // update moves him.
    request.partner.id = 0;
    state = kReadyToMove;
  }
  return true;
}

bool CAITeamShuffleAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if (state == kWaitingForPartner) {
    const CAITeamShuffleActionRequest& request = GetRequest();
    // A partner handle that resolves to no action does not hold the soldier; he moves in this same
    // update.
    CAIAction* partner = CAIActionManager::Get().Find(request.partner);
    if (partner != nullptr) {
      if (partner->IsFinished()) shuffle_flags |= kPartnerCleared;
      if ((shuffle_flags & kPartnerCleared) == 0) {
        CAIActor* actor = partner->GetOwnerSoldier();
        const auto* other = static_cast<const CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
        const CAISoldier* soldier = Soldier();
        // A partner without a soldier of his own holds nobody up.
        if (other != nullptr && soldier != nullptr) {
          const Vector3 toward = vec3::Unit(vec3::Sub(other->GetPosition(), soldier->GetPosition()));
          // A negative dot product puts the partner behind. With the wall at (1, 0, 0) and the
          // partner at (-1, 0, 0) from the soldier it is -1, and only the end of the partner's
          // action releases him. At 0 or above the animation test on the next line decides
          // instead.
          if (vec3::Dot(toward, wall_direction) < 0.0f) return true;
          if (!other->IsPlayingActionKind4to7()) return true;
        }
        shuffle_flags |= kPartnerCleared;
      }
    }
    // Set before the step, so the step is not taken again whether it queues a child or finishes
    // the action.
    state = kMoving;
    MoveStep();
    return true;
  }
  if (state == kReadyToMove) {
    state = kMoving;
    MoveStep();
  }
  return true;
}

void CAITeamShuffleAction::MoveStep() {
  CAISoldier* soldier = Soldier();
  if (soldier == nullptr) return;
  const CAITeamShuffleActionRequest& request = GetRequest();
  const CAITuning& tuning = CAITuning::Get();
  const Vector3 at = soldier->GetPosition();
  const uint32_t unit = ShuffleUnitId(this);
  // Tested ahead of both modes, so a soldier already in place queues no child action.
  if (AIIsWithinReach(at, request.point_a, kArrivalReach)) {
    int32_t pose = request.final_pose;
    if (soldier->IsCarrying()) pose = kCarryPose;
    if (CHuman* character = soldier->Character()) {
      // The old pose is recorded before it is replaced. If a pose change is already pending (not
      // -1), the pending pose is overwritten rather than the current one, so the pending change
      // ends in the wanted pose.
      soldier->recorded_pose = character->Pose();
      if (character->PendingPose() != -1) {
        character->SetPendingPose(pose);
      } else {
        character->SetPose(pose);
      }
    }
    soldier->TurnToDirection(request.direction_d);
    LOG_DEBUG("ai", "shuffle: unit %u is at its place (%.2f, %.2f, %.2f), pose %d", unit, request.point_a.x,
              request.point_a.y, request.point_a.z, pose);
    Finish(kFinishNormal);
    return;
  }
  if ((shuffle_flags & kWallHugMode) != 0) {
    AIPointList route;
    CNavCell* near_wall = nullptr;
    // Unless the leg is skipped, the route gets one point along the wall, a line spacing ahead:
    // from (10, 0, 5) with direction (1, 0, 0) and a spacing of 1.5 it is (11.5, 0, 5). When
    // skipped, the route stays empty and near_wall null.
    if ((request.options & CAITeamShuffleActionRequest::kSkipLeg) == 0) {
      const Vector3 q = vec3::Add(at, vec3::Scale(wall_direction, tuning.Float(kAITuningFormationLineFormationSpacing)));
      near_wall = AINearestWallElement(at, AIWallElementKind::kAnyWall);
      route.PushBack(AIPoint{q.x, q.y, q.z});
    }
    CAISoldierWallHugActionRequest hug(soldier, request.point_a, request.facing_b, request.wall_b,
                                       tuning.Float(kAITuningFormationEdgeSelectionSnapDistance), kShuffleRunLocomotion,
                                       request.final_pose, &route, nullptr, near_wall, false, true, nullptr,
                                       (request.options & CAITeamShuffleActionRequest::kWallKind) != 0);
    // Only the wall hug is kept in child_move, and so in the save; the walk further down uses a
    // local handle.
    child_move = CAISoldierWallHugAction::Queue(hug);
    // The handle must resolve before it is attached as a child; otherwise the shuffle ends as
    // interrupted instead of staying in kMoving with nothing to carry it out.
    if (CAIActionManager::Get().Find(child_move) == nullptr) {
      LOG_DEBUG("ai", "shuffle: unit %u cannot queue its wall hug, finished with 1", unit);
      Finish(kFinishInterrupted);
      return;
    }
    AIAddChildInFront(soldier, this, child_move);
    LOG_DEBUG("ai", "shuffle: unit %u follows the wall to (%.2f, %.2f, %.2f)", unit, request.point_a.x,
              request.point_a.y, request.point_a.z);
    return;
  }
  AIPointList route;
  // The walk first steps clear of the nearest wall: a closest point of (4, 0, 2), a side of (0, 0,
  // 1) and a snap distance of 0.5 give (4, 0, 2.5). Without a wall the route is A alone.
  if (const CNavCell* wall = AINearestWallElement(at, AIWallElementKind::kAnyWall)) {
    const Vector4 point = vec3::Point(at);
    Vector4 closest{};
    CNavCell::DistanceToPoint(&point, wall, &closest);
    const Vector3 side = SegmentSideDirection(wall);
    const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
    route.PushBack(AIPoint{closest.x + snap * side.x, closest.y + snap * side.y, closest.z + snap * side.z});
  }
  route.PushBack(AIPoint{request.point_a.x, request.point_a.y, request.point_a.z});
  CAISoldierMoveActionRequest move(soldier, request.facing_b, route, kShuffleRunLocomotion, request.final_pose, nullptr, 0);
  const CAIActionHandle handle = CAISoldierMoveAction::Queue(move);
  if (CAIActionManager::Get().Find(handle) == nullptr) {
    LOG_DEBUG("ai", "shuffle: unit %u cannot queue its walk, finished with 1", unit);
    Finish(kFinishInterrupted);
    return;
  }
  AIAddChildInFront(soldier, this, handle);
  LOG_DEBUG("ai", "shuffle: unit %u walks to (%.2f, %.2f, %.2f) over %d points", unit, request.point_a.x,
            request.point_a.y, request.point_a.z, route.Count());
}

const CList<CAIActionHandle>* CAITeamShuffleAction::ReformClearList() const {
  // Looked up afresh on each call. The result points into the reform action, so it must not be
  // held beyond that action's life.
  const auto* reform = dynamic_cast<const CAITeamReformAction*>(CAIActionManager::Get().Find(parent));
  return reform != nullptr ? &reform->clear_list : nullptr;
}

const CList<CAIActionHandle>* CAITeamShuffleAction::ReformFlaggedList() const {
  const auto* reform = dynamic_cast<const CAITeamReformAction*>(CAIActionManager::Get().Find(parent));
  return reform != nullptr ? &reform->flagged_list : nullptr;
}

bool CAITeamShuffleAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    child_move.Serialize(stream, 4);
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    WritePoint(stream, way_to_a);
    WritePoint(stream, wall_direction);
    stream.WriteBits(shuffle_flags, 32);
  } else if (pass == 5) {
    // The eight words are the state, two points of three floats and the flags; the other two are
    // for the child handle. Checked before anything is read.
    if (StreamBitsLeft(stream) < 2 * 32 + 8 * 32) return false;
    child_move.Serialize(stream, 5);
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    // Tested in a local first, so an unknown value never reaches state.
    if (read_state < kWaitingForPartner || read_state > kMoving) return false;
    state = read_state;
    way_to_a = ReadPoint(stream);
    wall_direction = ReadPoint(stream);
    shuffle_flags = stream.ReadBits(32);
  }
  return true;
}
