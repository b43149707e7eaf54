/*
 * Moves a fire team, or one of its buddy teams, to an ordered goal, either as a group or with one
 * point man going ahead. Setup plans the formation, Start chooses who moves and queues either fire
 * round a corner or a team move, Update watches for contact and arrival, and OnFinish gives back
 * what was borrowed and may regroup the team. The steps share the index (0 or 1 for a buddy team,
 * -1 for the fire team), the state bits, the planned formation and the team shape captured before
 * the move. Start may change the index, so the moving team is looked up again from it rather than
 * stored.
 */
#include "ai/actions/buddy_team_move_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "world/game_object.h"

namespace {

using Row = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The option rows of the team moves: the plan of the goal's formation, the
// move, the fall back and the regroup.
constexpr Row kPlanRow = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
// Options are positional. This row alone sets option 0 and clears option 8; the plan, fall back
// and regroup rows do the reverse.
constexpr Row kMoveRow = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
constexpr Row kFallBackRow = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
constexpr Row kRegroupRow = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
constexpr uint32_t kMoveMode = 4;
constexpr uint32_t kMoveFlag13 = 1u << 13;
constexpr uint32_t kMoveFlag16 = 1u << 16;
// Fire team flag 10: the buddy teams move one after the other.
constexpr uint32_t kTeamBounding = 1u << 10;
// Member flag word B bit 7: the member moves with its buddy team.
constexpr uint32_t kMemberBounding = 1u << 7;
// Member state word bits: held (8) and arrived (26).
constexpr uint32_t kMemberHeld = 1u << 8;
constexpr uint32_t kMemberArrived = 1u << 26;
// Soldier fire request options: the buddy-team move's fire, the target's
// under-fire flag, the option pair of a member who does not lead.
constexpr uint32_t kMoveFireOption = 1u << 21;
constexpr uint32_t kCornerUnderFire = 1u << 26;
constexpr uint32_t kNotLeaderOptions = 0x3;
// The corner's edge may lie at most 5 from a line that runs 10 on from the goal in the direction
// of the move.
constexpr float kCornerReach = 5.0f;
constexpr float kCornerLine = 10.0f;
constexpr float kCornerFireValue = 0.96f;
constexpr float kMoveFireValue = 1.0f;
// The order in which the slots beyond a buddy team's size lose their place.
constexpr int kAbsentOrder[CAIFormation::kSlots] = {3, 2, 1, 0, 4};
// Slot 0 is not tried in the search for a point man; the fire team's leader is the last resort
// when slots 1 to 4 offer nobody.
constexpr int kFirstPointManSlot = 1;
constexpr int kLastPointManSlot = 4;

CAISoldier* SoldierOf(CGameObject* unit) {
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  CAIActor* actor = unit->GetAIActor()->AsSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

// Any index other than 0 or 1, so also -1, means the whole fire team. A buddy team that does not
// exist comes back as null, which callers must check.
CAITeam* TeamByIndex(CAITeam* fire, int32_t index) {
  if (fire == nullptr) return nullptr;
  if (index == 0 || index == 1) return fire->buddy_teams[index];
  return fire;
}

bool AnyPrimaryTarget(CAITeam* team) {
  bool any = false;
  team->ForEachMemberSoldier([&any](CAIActor* member) {
    if (member->threat_list.GetPrimaryTarget() != nullptr) any = true;
  });
  return any;
}

// Offsets are added without rotation: anchor (10, 0, 5) with offset (2, 0, -1) gives (12, 0, 4). A
// slot out of range gives the anchor itself.
Vector3 SlotPosition(const CAIFormation& formation, int slot) {
  if (slot < 0 || slot >= CAIFormation::kSlots) return formation.anchor;
  const Vector3& offset = formation.offsets[slot];
  return Vector3{formation.anchor.x + offset.x, formation.anchor.y + offset.y, formation.anchor.z + offset.z};
}

}  // namespace

// The size is counted from buddy team 0 and capped at 4, so slot 4 is dropped every time. With two
// members, entries 2 to 4 of the order clear slots 1, 0 and 4, leaving 3 and 2 active.
void AIMarkBuddySlotsAbsent(CAIFormation& formation, CAITeam* fire) {
  if (fire == nullptr || fire->buddy_teams[0] == nullptr) return;
  int size = fire->buddy_teams[0]->CountMembers(false);
  if (size > 4) size = 4;
  for (int i = size; i < CAIFormation::kSlots; ++i) formation.active[kAbsentOrder[i]] = 0;
}

CAITeam* CAIBuddyTeamMoveAction::FireTeam() const {
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

CAITeam* CAIBuddyTeamMoveAction::MovingTeam() const { return TeamByIndex(FireTeam(), index); }

CAISoldier* CAIBuddyTeamMoveAction::PointMan() const { return SoldierOf(point_man); }

void CAIBuddyTeamMoveAction::QueueTeamMove(CAITeam* team, const CAIFormation& shape, const int32_t (&row)[19],
                                           CAIAction* parent) {
  // Works on a copy, so the order's own goal stays intact for later use. The copy's point becomes
  // the shape's anchor, and the cells and handle slot, which went with the old point, are dropped.
  CAITarget goal = GetRequest().goal;
  goal.cell = nullptr;
  goal.second_cell = nullptr;
  goal.handle_slot = nullptr;
  goal.point = shape.anchor;
  CAITeamMoveFormationActionRequest move(team, goal, kMoveMode, row, &shape);
  move.flags |= (GetRequest().goal.flags & kTargetKeepHold) == 0 ? kMoveFlag16 : 0;
  const CAIActionHandle handle = CAITeamMoveFormationAction::Queue(move);
  // With a parent the move hangs on that action; the regroup passes null because the action that
  // queues it is ending.
  team->AddAction(handle, kChannelKindCode, parent, false);
  LOG_DEBUG("ai", "buddy-team move: team %08X moves to (%.2f, %.2f, %.2f)", team->name_hash, shape.anchor.x,
            shape.anchor.y, shape.anchor.z);
}

bool CAIBuddyTeamMoveAction::Setup() {
  state = 0;
  const CAIBuddyTeamMoveActionRequest& request = GetRequest();
  index = request.goal.index;
  CAITeam* fire = FireTeam();
  CAITeam* team = fire;
  // A buddy team is planned for only if the fire team is already split by hand; otherwise the plan
  // is made for the whole fire team, and Start does the splitting.
  if (fire != nullptr && (fire->team_flags & kTeamBuddiesByHand) != 0 && index >= 0) team = TeamByIndex(fire, index);
  if (team == nullptr) return false;
  CAITeamMoveFormationActionRequest plan(team, request.goal, request.value, kPlanRow, nullptr);
  if ((request.options & kMoveOption13) != 0) plan.flags |= kMoveFlag13;
  plan.parameter = request.parameter;
  // The plan is read straight after queueing, in the same call, and its formation is copied by
  // value, so nothing here depends on how long the planning action lives.
  CAIAction* planned = CAIActionManager::Get().Find(CAITeamMoveFormationAction::Queue(plan));
  if (planned == nullptr || planned->GetFormation() == nullptr) return false;
  formation = *planned->GetFormation();
  if (index >= 0) AIMarkBuddySlotsAbsent(formation, fire);
  // A local request wants only the formation, so it finishes before Start can split teams or queue
  // moves.
  if (request.goal.IsLocal()) {
    Finish(kFinishNormal);
    return true;
  }
  saved_fov_dot = 0.0f;
  point_man = nullptr;
  return true;
}

bool CAIBuddyTeamMoveAction::Start() {
  CAIAction::Start();
  const CAIBuddyTeamMoveActionRequest& request = GetRequest();
  const bool lead = (request.options & kPointManLead) != 0;
  const bool continuation = (request.goal.flags & kTargetKeepHold) != 0;
  CAITeam* fire = FireTeam();
  if (fire == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  // A continuation leaves the bounding flag as the earlier order set it. OnFinish reads the flag
  // to decide whether the buddy teams are merged.
  if (!continuation) {
    if (lead && request.goal.index == -1) {
      fire->team_flags &= ~kTeamBounding;
    } else {
      fire->team_flags |= kTeamBounding;
    }
  }
  index = request.goal.index;
  bool forced = false;
  // A point man order for the whole team takes buddy team 1 provisionally; the index is corrected
  // below once the man is known. A continuation with no other move action running keeps -1.
  if (lead && index == -1) {
    CAIAction* running = fire->FindBuddyTeamMoveAction();
    if (!continuation || (running != nullptr && running != this)) {
      index = 1;
      forced = true;
    }
  }
  CAITeam* moving = MovingTeam();
  // After a successful split the moving team must be looked up again, since the buddy teams may
  // not have existed before. If the split fails, a point man order goes on with the whole fire
  // team, while any other order is cut short.
  if ((fire->team_flags & kTeamBuddiesByHand) == 0) {
    if (fire->SplitBuddyTeams()) {
      moving = MovingTeam();
    } else if (!lead) {
      Finish(kFinishInterrupted);
      return true;
    } else {
      index = -1;
      forced = false;
      moving = fire;
    }
  }
  if (moving == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  moving->ClearActions(true, this, true, 0, 1);

  CAISoldier* leader_man = nullptr;
  if (lead) {
    // With a provisional index the whole fire team is searched, so the man may turn out to belong
    // to the other buddy team.
    CAITeam* pool = forced ? fire : moving;
    for (int slot = kFirstPointManSlot; slot <= kLastPointManSlot && leader_man == nullptr; ++slot) {
      CAISoldier* candidate = pool->FindMemberBySlot(slot, forced);
      if (candidate != nullptr && candidate->linked_object == nullptr) leader_man = candidate;
    }
    if (leader_man == nullptr) leader_man = fire->GetLeaderSoldier();
    if (leader_man == nullptr) {
      Finish(kFinishInterrupted);
      return true;
    }
    point_man = leader_man->GetUnit();
    // The other buddy team moves if the man belongs there: index 1 becomes 0 and 0 becomes 1. At
    // -1 the swap must be skipped, as 1 - (-1) would give 2.
    if (leader_man->GetTeam() != moving && index >= 0) {
      index = 1 - index;
      moving = MovingTeam();
      if (moving == nullptr) {
        Finish(kFinishInterrupted);
        return true;
      }
    }
    // The old view must be saved before it is overwritten, because OnFinish writes this value
    // back.
    saved_fov_dot = leader_man->sight.fov_cosine;
    leader_man->sight.fov_cosine = kPointManFovDot;
    leader_man->scan_factor = kPointManScan;
    // Threats are refreshed with the new view first, so a primary target found at this point ends
    // the action before anyone is sent off.
    leader_man->threat_list.Update(0.0f, true, false);
    if (leader_man->threat_list.GetPrimaryTarget() != nullptr) {
      Finish(kFinishInterrupted);
      return true;
    }
  }

  // Slots are assigned with all of them active. With a point man only his own slot then stays
  // active, so this must come after the assignment; OnFinish turns all slots on again for the
  // regroup.
  for (uint8_t& present : formation.active) present = 1;
  AIAssignTeamFormationSlots(formation, moving, request.goal.point, request.goal.point);
  if (lead) {
    for (uint8_t& present : formation.active) present = 0;
    const int slot = leader_man->order_word;
    if (slot < CAIFormation::kSlots) formation.active[slot] = 1;
  }
  // Captured before any move is queued, since this is the shape the team falls back into when the
  // point man meets contact.
  AICaptureTeamShape(moving, team_shape);

  // Used only for the corner test: against the side direction of the goal's cell, or from the
  // moving leader to the goal when there is no cell. It stays zero if there is neither.
  Vector3 direction{0.0f, 0.0f, 0.0f};
  if (request.goal.cell != nullptr) {
    const Vector3 side = SegmentSideDirection(request.goal.cell);
    direction = Vector3{-side.x, -side.y, -side.z};
  } else if (const CAISoldier* moving_leader = moving->GetLeaderSoldier()) {
    const Vector3 from = moving_leader->GetBodyPosition();
    direction = AIHorizontalUnit(Vector3{request.goal.point.x - from.x, 0.0f, request.goal.point.z - from.z});
  }
  // Corner fire replaces the team move; when it cannot be set up, the ordinary move below is
  // queued instead.
  if ((request.options & kCornerFire) != 0 && TryCornerFire(moving, direction)) return true;

  QueueTeamMove(moving, formation, kMoveRow, this);
  moving->ForEachMemberSoldier(
      [](CAIActor* member) { static_cast<CAISoldier*>(member)->flag_b |= kMemberBounding; });
  if ((request.options & kCornerFire) != 0) {
    moving->ForEachMemberSoldier([&](CAIActor* actor) {
      auto* member = static_cast<CAISoldier*>(actor);
      if (lead && member != leader_man) return;
      const Vector3 at = member->GetPosition();
      const Vector3& goal = request.goal.point;
      CAISoldierFireActionRequest fire_request(member);
      fire_request.stand_point = SlotPosition(formation, member->order_word);
      const float eye_rise = member->GetEyePosition().y - at.y;
      // Aims as far beyond the goal as the member now stands before it: from x 10 with the goal at
      // x 14 the aim is x 18. The height is the goal's plus the member's present eye height.
      fire_request.aim_point = Vector3{goal.x + (goal.x - at.x), goal.y + eye_rise, goal.z + (goal.z - at.z)};
      fire_request.second_point = request.goal.second_point;
      fire_request.fov_dot = member->sight.fov_cosine;
      fire_request.parameter = kMoveFireValue;
      fire_request.options |= kMoveFireOption;
      const CAIActionHandle handle = CAISoldierFireAction::Queue(fire_request);
      // No parent is given, unlike the team move, so this fire does not hang on the action.
      member->AddAction(handle, kChannelKindCode, nullptr, false);
    });
  }
  return true;
}

// Each check fails before anything is queued or marked, so a false return leaves Start free to
// queue the move.
bool CAIBuddyTeamMoveAction::TryCornerFire(CAITeam* moving, const Vector3& direction) {
  const CAIBuddyTeamMoveActionRequest& request = GetRequest();
  const Vector3& goal = request.goal.point;
  Vector3 ground;
  if (!AIGroundBelow(goal, ground)) return false;
  AICornerEdge edge;
  if (!AIFindCornerEdge(ground, direction, edge)) return false;
  // With the goal at the origin and direction (1, 0, 0) the line ends at (10, 0, 0). An edge at
  // (6, 0, 4) is 4 away and passes; one at (12, 0, 6) is about 6.3 away and is refused.
  const Vector3 ahead{goal.x + kCornerLine * direction.x, goal.y + kCornerLine * direction.y,
                      goal.z + kCornerLine * direction.z};
  if (AIDistanceToSegment(edge.point, goal, ahead) > kCornerReach) return false;
  const Vector3 side = SegmentSideDirection(edge.cell);
  const Vector3 d = AIHorizontalUnit(direction);
  const float xx = side.x * d.x;
  const float zz = side.z * d.z;
  // Only the horizontal parts count. Written as a negated less-than, the test also refuses a
  // result that is not a number.
  if (!(xx + zz < CAITuning::Get().Float(kAITuningCornerFireThreshDot))) return false;
  Vector3 peek;
  if (!AIProbeSegmentEndPoint(edge.at_end, edge.cell, peek, kProbeLength)) return false;
  const bool lead = (request.options & kPointManLead) != 0;
  const CAISoldier* leader_man = PointMan();
  moving->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* member = static_cast<CAISoldier*>(actor);
    if (lead && member != leader_man) return;
    CAISoldierFireActionRequest fire_request(member);
    fire_request.kind = CAISoldierFireActionRequest::kCorner;
    fire_request.aim_point = peek;
    fire_request.stand_point = SlotPosition(formation, member->order_word);
    fire_request.corner_cell = edge.cell;
    fire_request.corner_point = edge.point;
    fire_request.corner_side_given = true;
    fire_request.corner_side = edge.at_end;
    fire_request.second_point = request.goal.second_point;
    fire_request.parameter = kCornerFireValue;
    if (!member->IsTeamLeader()) fire_request.options |= kNotLeaderOptions;
    if ((request.goal.flags & kTargetUnderFire) != 0) fire_request.options |= kCornerUnderFire;
    member->AddAction(CAISoldierFireAction::Queue(fire_request), kChannelKindCode, this, false);
  });
  // The bit and the team's count go together: OnFinish takes the count down only when it sees the
  // bit.
  state |= kCornerQueued;
  ++moving->corner_fire_count;
  moving->ForEachMemberSoldier(
      [](CAIActor* member) { static_cast<CAISoldier*>(member)->flag_b |= kMemberBounding; });
  LOG_DEBUG("ai", "buddy-team move: team %08X fires round the corner at (%.2f, %.2f, %.2f)", moving->name_hash,
            edge.point.x, edge.point.y, edge.point.z);
  return true;
}

bool CAIBuddyTeamMoveAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAITeam* fire = FireTeam();
  CAITeam* moving = MovingTeam();
  if (fire == nullptr || moving == nullptr) return true;
  const bool lead = (GetRequest().options & kPointManLead) != 0;
  if (lead && (state & kNoRegroup) == 0) {
    // While anyone in the moving team has a primary target, the update ends here. The first update
    // that finds none leaves the bit set, and the team is not asked again.
    if ((state & kContactLost) == 0) {
      state |= kContactLost;
      if (AnyPrimaryTarget(moving)) state &= ~kContactLost;
      if ((state & kContactLost) == 0) return true;
    }
    CAISoldier* man = PointMan();
    if (man == nullptr || man->IsOutOfAction()) {
      // Without a point man there is nobody to move up to; the bit turns off this whole block and
      // the regroup in OnFinish.
      state |= kNoRegroup;
    } else if (CAIThreatEntry* target = man->threat_list.GetPrimaryTarget()) {
      const int32_t cover =
          EvaluateUnitCover(CSideRelations::Get(), man, target->TargetActor(), nullptr, false, false);
      const bool exposed = cover == kCoverExposed;
      if (exposed && !man->IsPlayingActionKind4to7()) {
        // Standing in the open: the team moves up to him when the action
        // ends.
        Finish(kFinishNormal);
        return true;
      }
      // Contact from cover, or caught in the open while still walking: he
      // stops and the team falls back into the shape it had.
      if (exposed || cover == kCoverPartial || cover == kCoverFull) {
        man->RefreshMoveState(man->IsCarrying() ? 23 : 0);
        // The old actions must be cleared before the fall back is queued, or the clearing could
        // take the new move with it.
        moving->ClearActions(false, nullptr, false, 0, 1);
        QueueTeamMove(moving, team_shape, kFallBackRow, this);
        state |= kNoRegroup;
        LOG_DEBUG("ai", "buddy-team move: point man in contact from cover, team %08X falls back", moving->name_hash);
      }
    }
    if ((state & kContactLost) != 0 && (state & kNoRegroup) == 0) {
      bool held = false;
      moving->ForEachMemberSoldier([&held](CAIActor* member) {
        if ((static_cast<CAISoldier*>(member)->state_word & kMemberHeld) != 0 || member->HasNoCancelAction(false))
          held = true;
      });
      if (moving->HasNoCancelAction(false)) held = true;
      // An unsplit fire team finishes here only with fewer than three members, and nobody may be
      // held or in an action that cannot be cancelled.
      if (((fire->team_flags & kTeamBuddiesByHand) != 0 || fire->CountMembers(false) < 3) && !held) {
        Finish(kFinishNormal);
        return true;
      }
    }
  }
  // Without a point man the action lasts as long as its children, the queued move or the corner
  // fire.
  if (children.IsEmpty() && !lead) {
    Finish(kFinishNormal);
    return true;
  }
  // Corner fire is over only when no member is busy on the team channel and all have arrived. A
  // team with no members left passes both tests and finishes too.
  if ((state & kCornerQueued) != 0) {
    bool busy = false;
    bool arrived = true;
    moving->ForEachMemberSoldier([&](CAIActor* member) {
      if (!member->IsChannelFree(nullptr, kChannelTeam)) busy = true;
      if ((static_cast<CAISoldier*>(member)->state_word & kMemberArrived) == 0) arrived = false;
    });
    if (!busy && arrived) {
      children.Clear();
      Finish(kFinishNormal);
    }
  }
  return true;
}

void CAIBuddyTeamMoveAction::OnFinish(int interrupted) {
  const CAIBuddyTeamMoveActionRequest& request = GetRequest();
  const bool lead = (request.options & kPointManLead) != 0;
  CAISoldier* man = PointMan();
  // A surviving point man gets his view back, whatever else is gone.
  if (lead && man != nullptr) {
    man->sight.fov_cosine = saved_fov_dot;
    man->scan_factor = 1.0f;
  }
  CAITeam* fire = FireTeam();
  if (fire == nullptr || request.goal.IsLocal()) return;
  CAITeam* moving = MovingTeam();
  // Has to come before the return for orders without a point man, since they can queue corner fire
  // as well.
  if ((state & kCornerQueued) != 0 && moving != nullptr) --moving->corner_fire_count;
  if (!lead) return;
  CAITeam* team = moving;
  // The buddy team stays split off after a continuation, or while the team bounds and is split by
  // hand. A first point man order for index -1 cleared the bounding flag in Start, so there the
  // teams merge and the whole fire team regroups.
  const bool keep_moving_team = (request.goal.flags & kTargetKeepHold) != 0 ||
                                ((fire->team_flags & kTeamBounding) != 0 && (fire->team_flags & kTeamBuddiesByHand) != 0);
  if (!keep_moving_team || team == nullptr) {
    team = fire;
    if ((fire->team_flags & kTeamBuddiesByHand) != 0) fire->MergeBuddyTeams();
  }
  // An interrupted action has restored the view and merged the teams by now, but sends nobody
  // anywhere.
  if (interrupted != kFinishNormal) return;
  team->ClearActions(true, this, true, 0, 1);
  if ((state & kNoRegroup) != 0) return;
  // Start left only the point man's slot active; the others need their places back before they can
  // join him.
  for (uint8_t& present : formation.active) present = 1;
  QueueTeamMove(team, formation, kRegroupRow, nullptr);
}

// The formations go through in every pass, the point man's reference in 2 and 3, the plain values
// in 4 and 5. Reads must keep the order of the writes.
bool CAIBuddyTeamMoveAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass) || !team_shape.Serialize(stream, pass)) return false;
  if (pass == 2) WriteObjectRef(stream, point_man);
  if (pass == 3) point_man = ReadObjectRefAs<CGameObject>(stream);
  if (pass == 4) {
    stream.WriteFloat(saved_fov_dot);
    stream.WriteBits(state, 32);
    stream.WriteBits(static_cast<uint32_t>(index), 32);
  } else if (pass == 5) {
    // Three values of 32 bits make 96; a shorter stream is refused before any of them is read.
    if (StreamBitsLeft(stream) < 96) return false;
    saved_fov_dot = stream.ReadFloat();
    state = stream.ReadBits(32);
    index = static_cast<int32_t>(stream.ReadBits(32));
    // The index travels as unsigned bits, so -1 survives the round trip; values outside -1 to 1
    // name no team and are refused.
    if (index < -1 || index > 1) return false;
  }
  return true;
}
