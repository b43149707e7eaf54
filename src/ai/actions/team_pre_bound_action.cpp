/*
 * Splits a fire team at a wall end and queues moves that place its buddy teams round that corner.
 * CanPreBound and Start both find the corner through AIPreBoundCorner, and nothing is kept between
 * the two calls, so Start can still find none and finish at once. Start turns the corner and its
 * two directions into spots with AIPreBoundSpots, then queues the moves on the fire team with this
 * action as their parent.
 */
#include "ai/actions/team_pre_bound_action.h"

#include "ai/actions/buddy_team_move_action.h"
#include "ai/actions/action_geometry.h"
#include "ai/actions/segment_probe.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"

namespace {

// The nearest-point class of a wall end.
constexpr int kPreBoundEdgeClass = 1;

Vector3 PreBoundOffset(const Vector3& at, const Vector3& side, float out, const Vector3& along, float back) {
  return Vector3{at.x + side.x * out - along.x * back, at.y + side.y * out - along.y * back,
                 at.z + side.z * out - along.z * back};
}

}  // namespace

// With corner (10, 0, 5), along (1, 0, 0), side (0, 0, 1), snap 0.5 and spacing 1.5, the first
// spot is 2 out and 3 back, (7, 0, 7), and the second is (9.5, 0, 5.5).
void AIPreBoundSpots(const Vector3& corner, const Vector3& along, const Vector3& side, float snap, float spacing,
                     Vector3& first, Vector3& second) {
  first = PreBoundOffset(corner, side, snap + spacing, along, 2.0f * spacing);
  second = PreBoundOffset(corner, side, CAITeamPreBoundAction::kNearOffset, along, CAITeamPreBoundAction::kNearOffset);
}

// On failure `along` and `side` are left unset, so callers may read them only after true.
bool AIPreBoundCorner(CAITeam* fire_team, AICornerEdge& edge, Vector3& along, Vector3& side) {
  CAISoldier* leader = fire_team != nullptr ? fire_team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr) return false;
  int code = 0;
  if (!AINearestWallAt(leader->GetBodyPosition(), edge, code) || edge.cell == nullptr || code != kPreBoundEdgeClass)
    return false;
  along = SegmentDirection(edge.cell);
  // Reversed for the other end, so that stepping back against `along` leads from the corner along
  // the wall; `side` is the same for both ends.
  if (!edge.at_end) along = Vector3{-along.x, -along.y, -along.z};
  side = SegmentSideDirection(edge.cell);
  return true;
}

CAITeam* AIActionGetTargetTeam(const CAIAction* action, int32_t buddy_index) {
  CAITeam* owner = action != nullptr ? action->GetOwnerAITeam() : nullptr;
  CAITeam* fire = owner != nullptr ? owner->GetFireTeam() : nullptr;
  if (fire == nullptr || buddy_index < 0) return fire;
  return buddy_index <= 1 ? fire->buddy_teams[buddy_index] : nullptr;
}

bool CAITeamPreBoundAction::CanPreBound(CAITeam* team, const CAITarget& target) {
  if (team == nullptr || target.kind == 1 || (target.flags & kTargetKeepBuddySplit) != 0) return false;
  AICornerEdge edge;
  Vector3 along;
  Vector3 side;
  CAITeam* fire = team->GetFireTeam();
  if (!AIPreBoundCorner(fire, edge, along, side)) return false;
  // The leader needs no null check here, because AIPreBoundCorner has already failed without one.
  const Vector3 from = fire->GetLeaderSoldier()->GetBodyPosition();
  // Measured from the leader and flattened: leader (0, 0, 0), target (3, 5, 4) and along (1, 0, 0)
  // give 0.6, which passes. A target exactly sideways gives 0 and is refused.
  const Vector3 toward = AIHorizontalUnit(Vector3{target.point.x - from.x, 0.0f, target.point.z - from.z});
  return toward.x * along.x + toward.y * along.y + toward.z * along.z > 0.0f;
}

bool CAITeamPreBoundAction::Start() {
  // Read before the base Start runs, so that a repeated start does not split the team and queue
  // the moves again.
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first || IsFinished()) return true;
  CAITeam* owner = GetOwnerAITeam();
  CAITeam* fire = owner != nullptr ? owner->GetFireTeam() : nullptr;
  AICornerEdge edge;
  Vector3 along;
  Vector3 side;
  if (!AIPreBoundCorner(fire, edge, along, side)) {
    LOG_DEBUG("ai", "pre-bound: no wall end at the leading soldier");
    Finish(kFinishNormal);
    return true;
  }
  // A team already split is used as it is; the split must come before buddy_teams is read below.
  if ((fire->team_flags & kTeamSplit) == 0 && !fire->SplitIntoBuddyTeams(true)) {
    LOG_DEBUG("ai", "pre-bound: team %08X cannot be split", fire->name_hash);
    Finish(kFinishNormal);
    return true;
  }
  const CAITeamPreBoundActionRequest& request = GetRequest();
  // Any index but 1 counts as 0, so -1 gives first 0 and second 1.
  const int32_t first_index = request.index == 1 ? 1 : 0;
  const int32_t second_index = 1 - first_index;
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  // Each move gets its own copy of the request's goal, with only the handle slot, point and index
  // replaced.
  const auto queue = [&](int32_t index, const Vector3& spot, bool corner_fire, bool option2, float parameter) {
    CAITarget goal = request.goal;
    goal.handle_slot = nullptr;
    goal.point = spot;
    goal.index = index;
    CAIBuddyTeamMoveActionRequest move(fire, goal, kMoveMode, false, corner_fire, parameter, option2);
    const CAIActionHandle handle = CAIBuddyTeamMoveAction::Queue(move);
    fire->AddAction(handle, kChannelKindCode, this, false);
  };
  Vector3 behind;
  Vector3 near;
  AIPreBoundSpots(edge.point, along, side, snap, spacing, behind, near);
  CAITeam* first_team = fire->buddy_teams[first_index];
  CAISoldier* first_leader = first_team != nullptr ? first_team->GetLeaderSoldier() : nullptr;
  // When the leader is farther off or missing, this buddy team gets no move and only the other one
  // is sent.
  if (first_leader != nullptr && AIHorizontalDistance(first_leader->GetBodyPosition(), edge.point) < kCornerReach) {
    first_spot = behind;
    queue(first_index, first_spot, false, true, spacing);
  }
  second_spot = near;
  queue(second_index, second_spot, true, false, 0.0f);
  LOG_DEBUG("ai", "pre-bound: team %08X corner (%.2f, %.2f, %.2f), first spot (%.2f, %.2f, %.2f), second (%.2f, %.2f, %.2f)",
            fire->name_hash, edge.point.x, edge.point.y, edge.point.z, first_spot.x, first_spot.y, first_spot.z,
            second_spot.x, second_spot.y, second_spot.z);
  // With no child to wait for, the action has to end itself here.
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}
