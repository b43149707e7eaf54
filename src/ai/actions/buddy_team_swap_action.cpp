/*
 * Swaps the places of two buddy teams in a single call of Start. The request gives the partner
 * team and an index for each side; Start resolves both sides, splitting a shared whole team first,
 * then takes each point man's spot, clears both sides and gives each fire team a move order to the
 * opposite spot. The spots must be taken before the clearing, because AISwapSpot reads the point
 * man's running corner fire.
 */
#include "ai/actions/buddy_team_swap_action.h"

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"

namespace {

// The fire team's buddy team with the index when the fire team is split,
// else the fire team itself; null for an index that names no buddy team.
CAITeam* SwapSide(CAITeam* fire, int32_t index) {
  if (fire == nullptr) return nullptr;
  // An unsplit fire team stands for itself whatever the index, so indices 0 and 1 on one unsplit
  // team give the same pointer for both sides.
  if ((fire->team_flags & kTeamSplit) == 0) return fire;
  return index == 0 || index == 1 ? fire->buddy_teams[index] : nullptr;
}

CAITeam* SwapBuddyOf(CAITeam* fire, int32_t index) {
  // There is no fall back to the whole team here: an index such as 2 gives null.
  return fire != nullptr && (index == 0 || index == 1) ? fire->buddy_teams[index] : nullptr;
}

}  // namespace

Vector3 AISwapSpot(const CAISoldier* point_man) {
  Vector3 spot = point_man->GetBodyPosition();
  const CAISoldierFireAction* fire = AIFindCornerFireAction(point_man);
  const CNavCell* cell = fire != nullptr ? fire->GetRequest().corner_cell : nullptr;
  if (cell == nullptr) return spot;
  const Vector3 along = SegmentDirection(cell);
  const bool forward = (fire->GetRequest().options & CAISoldierFireActionRequest::kEdgeSide) != 0;
  // With a wall direction of (0, 1, 0), a body at (4, 7, 0) marks (4, 7.5, 0) going forward and
  // (4, 6.5, 0) otherwise.
  const float step = forward ? CAIBuddyTeamSwapAction::kCornerShift : -CAIBuddyTeamSwapAction::kCornerShift;
  spot.x += along.x * step;
  spot.y += along.y * step;
  spot.z += along.z * step;
  return spot;
}

bool CAIBuddyTeamSwapAction::Setup() {
  state = 0;
  split_here = false;
  return true;
}

bool CAIBuddyTeamSwapAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // A repeated start, or one that the base class already finished, gives no orders.
  if (!first || IsFinished()) return true;
  const CAIBuddyTeamSwapActionRequest& request = GetRequest();
  CAITeam* own = GetOwnerAITeam();
  CAITeam* partner = CActorHandle::Resolve(request.other);
  if (own == nullptr || partner == nullptr) {
    LOG_DEBUG("ai", "buddy-team swap: no partner team");
    Finish(kFinishNormal);
    return true;
  }
  CAITeam* first_fire = own->GetFireTeam();
  CAITeam* second_fire = partner->GetFireTeam();
  const int32_t own_index = request.goal.index;
  const int32_t partner_index = static_cast<int32_t>(request.value);
  CAITeam* a = SwapSide(first_fire, own_index);
  CAITeam* b = SwapSide(second_fire, partner_index);
  if (a != nullptr && a == b) {
    // Both sides are the same whole team: it is split into its halves.
    if (!a->SplitIntoBuddyTeams(true)) {
      LOG_DEBUG("ai", "buddy-team swap: team %08X cannot be split", a->name_hash);
      Finish(kFinishNormal);
      return true;
    }
    split_here = true;
    a = SwapBuddyOf(first_fire, own_index);
    b = SwapBuddyOf(second_fire, partner_index);
  }
  CAISoldier* first_man = a != nullptr ? a->FindMemberByOrderWord(3) : nullptr;
  CAISoldier* second_man = b != nullptr ? b->FindMemberByOrderWord(3) : nullptr;
  // A missing point man ends the action before any mark is set, action cleared or order given.
  if (first_man == nullptr || second_man == nullptr) {
    LOG_DEBUG("ai", "buddy-team swap: a buddy team has no point man");
    Finish(kFinishNormal);
    return true;
  }
  first_man->flag_b |= kSwapMarks;
  second_man->flag_b |= kSwapMarks;
  first_spot = AISwapSpot(first_man);
  second_spot = AISwapSpot(second_man);
  a->ClearActions(true, this, true, 0, 1);
  b->ClearActions(true, nullptr, true, 0, 1);
  // Each side moves to the other's spot.
  const auto order = [&](CAITeam* fire, int32_t index, const Vector3& spot) {
    CAITarget target;
    target.Reset();
    target.index = index;
    target.point = spot;
    // Both bits are dropped whatever Reset left, and bit 800 returns only if the team was not
    // split here.
    target.flags &= ~uint32_t{kTargetReset400 | kTargetReset800};
    if (!split_here) target.flags |= kTargetReset800;
    // A swap on one console only (a preview) moves nobody for real.
    target.flags |= request.goal.flags & kTargetLocal;
    CAIManager::Get().ExecuteMoveOrder(CActorHandle::FromActor(fire), target);
  };
  order(first_fire, own_index, second_spot);
  order(second_fire, partner_index, first_spot);
  LOG_DEBUG("ai", "buddy-team swap: teams %08X and %08X swap, spots (%.2f, %.2f, %.2f) and (%.2f, %.2f, %.2f)%s",
            a->name_hash, b->name_hash, first_spot.x, first_spot.y, first_spot.z, second_spot.x, second_spot.y,
            second_spot.z, split_here ? ", split first" : "");
  // No return lies between setting and clearing the marks, so they last just as long as the orders
  // are given.
  first_man->flag_b &= ~kSwapMarks;
  second_man->flag_b &= ~kSwapMarks;
  Finish(kFinishNormal);
  return true;
}

bool CAIBuddyTeamSwapAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) stream.WriteBits(state, 32);
  if (pass == 5) {
    // A short stream fails here with state unchanged; the spots and split_here are not sent.
    if (StreamBitsLeft(stream) < 32) return false;
    state = stream.ReadBits(32);
  }
  return true;
}
