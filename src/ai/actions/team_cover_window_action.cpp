/*
 * Moves a team to an opening and then has one member cover it with a fire action. Setup plans the
 * formation, Start hands that plan to a queued move, and Update polls the move's handle and issues
 * the fire once the move is finished or gone. Order words are the state these steps share: Start
 * may swap two of them, Update finds the shooter by kPointSlot, and OnFinish puts them back. Both
 * queued actions are added with a null parent, so neither is a child of this action.
 */
#include "ai/actions/team_cover_window_action.h"

#include "ai/actions/buddy_team_move_action.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

namespace {

using WindowRow = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The plan probe and the move at the opening.
constexpr WindowRow kWindowPlanRow = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
constexpr WindowRow kWindowMoveRow = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};

// Each member of the team (and of its buddy teams) takes the order word of
// its fire-team slot (slots 1 to 5).
void RestoreWindowOrderWords(CAITeam* team) {
  // Slot 1 gives order word 0 and slot 5 gives 4, so the point slot's word 3 returns to the
  // soldier in fire-team slot 4. A slot outside 1 to 5 leaves the word as it is.
  const auto restore = [](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    const int32_t slot = soldier->fire_team_slot;
    if (slot >= 1 && slot <= 5) soldier->order_word = static_cast<uint16_t>(slot - 1);
  };
  team->ForEachMemberSoldier(restore);
  // The word depends on fire_team_slot alone, so a soldier reached through both the team and a
  // buddy team simply gets the same value twice.
  for (CAIBuddyTeam* buddy : team->buddy_teams) {
    if (buddy != nullptr) buddy->ForEachMemberSoldier(restore);
  }
}

}  // namespace

CAITeam* CAITeamCoverWindowAction::MovingTeam() const {
  CAITeam* owner = GetOwnerAITeam();
  const int32_t index = GetRequest().goal.index;
  if (owner == nullptr || index < 0) return owner;
  // The array entry can itself be null, so callers test the result even for index 0 or 1.
  return index <= 1 ? owner->GetFireTeam()->buddy_teams[index] : nullptr;
}

bool CAITeamCoverWindowAction::Setup() {
  state = 0;
  move_action = CAIActionHandle::None();
  const CAITeamCoverWindowActionRequest& request = GetRequest();
  CAITeam* owner = GetOwnerAITeam();
  CAITeam* moving = MovingTeam();
  if (owner == nullptr || moving == nullptr) return false;
  // A buddy team that is not split off yet has no members to plan with:
  // the whole team's formation is planned and cut to the buddy team's size.
  CAITeam* planned_team = moving->CountMembers(false) > 0 ? moving : owner;
  CAITeamMoveFormationActionRequest plan(planned_team, request.goal, kFormationKind, kWindowPlanRow, nullptr);
  // The goal was copied from the order; clearing handle_slot keeps the order's pointer out of the
  // nested request.
  plan.goal.handle_slot = nullptr;
  if (!AIPlanFormation(plan, formation)) return false;
  if (request.goal.index >= 0) AIMarkBuddySlotsAbsent(formation, owner->GetFireTeam());
  // Start then finds the action finished and queues no move, and OnFinish leaves the order words
  // alone for a local goal.
  if (request.goal.IsLocal()) Finish(kFinishNormal);
  return true;
}

bool CAITeamCoverWindowAction::Start() {
  // Sampled before the base Start runs; a repeated start or an action already finished in Setup
  // must not queue a second move.
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first || IsFinished()) return true;
  const CAITeamCoverWindowActionRequest& request = GetRequest();
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  if (request.goal.index >= 0) {
    CAITeam* fire = owner->GetFireTeam();
    if ((fire->team_flags & kTeamSplit) == 0 && !fire->SplitIntoBuddyTeams(true)) {
      LOG_DEBUG("ai", "cover window: team %08X cannot be split", fire->name_hash);
      Finish(kFinishNormal);
      return true;
    }
    // Every slot is set present before the formation goes to the move, whatever Setup's marking of
    // buddy slots left here.
    for (uint8_t& present : formation.active) present = 1;
  }
  // Looked up only after the split, since the buddy team may not exist before it.
  CAITeam* moving = MovingTeam();
  if (moving == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  if (request.goal.object != nullptr) {
    CAIActor* actor = request.goal.object->GetAIActor();
    CAIActor* named_actor = actor != nullptr ? actor->AsSoldier() : nullptr;
    if (named_actor == nullptr) {
      Finish(kFinishNormal);
      return true;
    }
    auto* named = static_cast<CAISoldier*>(named_actor);
    if (named->BelongsTo(moving) && named->order_word != kPointSlot) {
      // The named soldier takes the point slot; its holder takes his.
      if (CAISoldier* holder = moving->FindMemberByOrderWord(kPointSlot)) holder->order_word = named->order_word;
      // Written last, after the holder has copied the old word: a named soldier with 1 and a
      // holder with 3 end with 3 and 1.
      named->order_word = kPointSlot;
    }
  }
  CAITeamMoveFormationActionRequest move(moving, request.goal, kFormationKind, kWindowMoveRow, &formation);
  move.goal.handle_slot = nullptr;
  move.flags |= CAITeamMoveFormationActionRequest::kKeepSlots;
  move_action = CAITeamMoveFormationAction::Queue(move);
  moving->AddAction(move_action, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "cover window: team %08X moves to the opening at (%.2f, %.2f, %.2f)", moving->name_hash,
            request.goal.point.x, request.goal.point.y, request.goal.point.z);
  return true;
}

Vector3 CAITeamCoverWindowAction::AimPoint(const CAISoldier* member) const {
  const CAITeamCoverWindowActionRequest& request = GetRequest();
  if ((request.options & kAimBeyondOpening) != 0) {
    const CNavCell* cell = request.goal.cell;
    if (cell == nullptr) return request.goal.point;
    const Vector3 side = SegmentSideDirection(cell);
    const Vector3 middle{(cell->A().x + cell->B().x) * 0.5f, (cell->A().y + cell->B().y) * 0.5f,
                         (cell->A().z + cell->B().z) * 0.5f};
    // The side direction is subtracted, so the aim lies opposite to it: a middle of (10, 1, 4)
    // with side (0, 0, 1) gives (10, 1, -16).
    return Vector3{middle.x - side.x * kAimBeyond, middle.y - side.y * kAimBeyond, middle.z - side.z * kAimBeyond};
  }
  Vector3 out;
  return CastRayAlongDirection(member->GetEyePosition(), request.record.facing, kProbeLength, out, nullptr, true,
                               false);
}

bool CAITeamCoverWindowAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if ((state & kFireIssued) != 0) return true;
  CAIAction* move = CAIActionManager::Get().Find(move_action);
  // A handle that no longer resolves counts as an ended move, so a move that was removed cannot
  // hold the action up.
  if (move != nullptr && !move->IsFinished()) return true;
  CAITeam* moving = MovingTeam();
  CAISoldier* member = moving != nullptr ? moving->FindMemberByOrderWord(kPointSlot) : nullptr;
  if (member == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  const CAITeamCoverWindowActionRequest& request = GetRequest();
  aim_point = AimPoint(member);
  // Self-preservation and any earlier fire are ended before the new fire is queued, so they do not
  // compete with it.
  if (CAIAction* preserving = member->FindSelfPreservationAction()) preserving->Finish(kFinishInterrupted);
  if (CAIAction* firing = member->FindFireAction()) firing->Finish(kFinishInterrupted);
  CAISoldierFireActionRequest fire(member);
  fire.kind = CAISoldierFireActionRequest::kExposed;
  fire.aim_point = aim_point;
  fire.stand_point = member->GetBodyPosition();
  // The slot record supplies the parameter only when its facing also supplied the aim; an aim
  // beyond the opening takes the general rule value.
  fire.parameter = (request.options & kAimBeyondOpening) != 0 ? CSideRelations::Get().rules.firing_sectordot
                                                               : request.record.last;
  if ((request.options & kOpenFire) == 0) fire.options |= CAISoldierFireActionRequest::kHoldFire;
  const CAIActionHandle handle = CAISoldierFireAction::Queue(fire);
  member->AddAction(handle, kChannelKindCode, nullptr, false);
  state |= kFireIssued;
  LOG_DEBUG("ai", "cover window: soldier %u covers the opening, aim (%.2f, %.2f, %.2f)%s", member->unique_id,
            aim_point.x, aim_point.y, aim_point.z, (request.options & kOpenFire) == 0 ? ", holding fire" : "");
  Finish(kFinishNormal);
  return true;
}

void CAITeamCoverWindowAction::OnFinish(int) {
  CAITeam* owner = GetOwnerAITeam();
  // A local goal never swapped any words, so there is nothing to put back.
  if (owner == nullptr || GetRequest().goal.IsLocal()) return;
  RestoreWindowOrderWords(owner->GetFireTeam());
}

bool CAITeamCoverWindowAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass)) return false;
  if (pass == 4) {
    move_action.Serialize(stream, 4);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    // The 32 bits of the state word are checked for before they are read, so a truncated stream is
    // refused.
    if (!CAIActionHandle::ReadChecked(stream, move_action) || StreamBitsLeft(stream) < 32) return false;
    state = stream.ReadBits(32);
  }
  return true;
}
