/*
 * Brings a team to a doorway or staircase and through it, or just gathers it there, and can leave
 * leaders covering from where they stand afterwards. Setup finds the edges on both sides of the
 * opening, moves the goal beyond it unless the order is to gather, and plans the formation. Start
 * picks the fire team or a buddy team, splitting if needed, and queues the moves from those cells
 * and that formation. The state bits carry progress between calls, and Finish can need more than
 * one call because a whole fire team waits for its hand-over to settle.
 */
#include "ai/actions/team_cover_portal_action.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actor_handle.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/team_climb_stairs_action.h"
#include "ai/actions/team_cover_window_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/formation_placement.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_cell_id.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/serial/object_ref.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"


namespace {

using PortalRow = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The plan probe (bit 0x1, plan only, leader peek, team obstacles, keep
// clear) and the real moves (bit 0x1, wait for the leader, team obstacles,
// keep clear); member order code -1.
constexpr PortalRow kPortalPlanRow = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};
constexpr PortalRow kPortalMoveRow = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};

// The formation slot of the team's leader in the covering formation.
constexpr int kPointSlot = 3;

Vector4 Point4(const Vector3& p) { return Vector4{p.x, p.y, p.z, 1.0f}; }

// Height is left out, so two points one above the other count as distance 0.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

float EdgeLength(const CNavCell* cell) {
  const float dx = cell->B().x - cell->A().x;
  const float dy = cell->B().y - cell->A().y;
  const float dz = cell->B().z - cell->A().z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The nearest edge at the point (region search 2.0), or null.
CNavCell* NearestEdgeAt(const Vector3& point) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 at = Point4(point);
  CNavCell* cell = nullptr;
  if (!CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, nullptr, &cell, nullptr, nullptr,
                                   nullptr))
    return nullptr;
  return cell;
}

}  // namespace

// Goal index 0 or 1 names a buddy team; another index, such as -1, means the whole fire team. A
// buddy team that does not exist yet also falls back to the fire team, so the answer can change
// once the fire team has been split.
CAITeam* CAITeamCoverPortalAction::OperatingTeam() const {
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return nullptr;
  CAITeam* fire = owner->GetFireTeam();
  const int32_t index = GetRequest().goal.index;
  if (index < 0 || index > 1) return fire;
  return fire->buddy_teams[index] != nullptr ? fire->buddy_teams[index] : fire;
}

// Tries one standing point beside each end of the edge and keeps the better one. False comes only
// from a null edge or a missing nav world; when neither end passes the tests, the end-side point
// is still returned, so a true result does not prove that the point met them.
bool CAITeamCoverPortalAction::ChooseStackPoint(const CNavCell* edge, const CNavCell* given, bool restricted,
                                                StackChoice& out) const {
  if (edge == nullptr) return false;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  const Vector3 u = SegmentDirection(edge);
  const Vector3 n = SegmentSideDirection(edge);
  const Vector3& s = edge->A();
  const Vector3& e = edge->B();
  // Each candidate lies one kStackOffset past its end of the edge and one out along the side
  // direction. For an edge from (0,0,0) to (2,0,0) with u = (1,0,0), n = (0,0,1) and offset k,
  // they are (-k,0,k) and (2+k,0,k).
  Vector3 candidates[2] = {
      Vector3{s.x + kStackOffset * (n.x - u.x), s.y + kStackOffset * (n.y - u.y), s.z + kStackOffset * (n.z - u.z)},
      Vector3{e.x + kStackOffset * (n.x + u.x), e.y + kStackOffset * (n.y + u.y), e.z + kStackOffset * (n.z + u.z)},
  };
  bool usable[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    // The candidate is adjusted in place, so the region test, the wall test and the distance
    // comparison below work on the adjusted point.
    AIAdjustPositionToRegion(candidates[i], nullptr);
    const Vector4 at = Point4(candidates[i]);
    CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, kNavRegionTolerance);
    const CNavCell* nearest = NearestEdgeAt(candidates[i]);
    if (region == nullptr || nearest == nullptr || (nearest->CellFlags() & nav_cell_flag::kNoCellMap) != 0) continue;
    const float length = EdgeLength(nearest);
    // The start-side candidate needs a longer wall than the end-side one.
    if (i == 0 ? !(length > kStackMinEdge) : !(length >= kStackMinEdge)) continue;
    // A restricted choice accepts a candidate only when its nearest edge is the very cell the
    // caller gave.
    if (restricted && nearest != given) continue;
    usable[i] = true;
  }
  const CAITeam* team = OperatingTeam();
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  // Without a leader the distances are measured from the ordered point, so FindPortal must have
  // stored that point before it calls here.
  const Vector3 from = leader != nullptr ? leader->GetPosition() : ordered_point;
  const bool a_nearer = HorizontalDistance(candidates[1], from) > HorizontalDistance(candidates[0], from);
  // With both ends usable the nearer one wins: distances 3 and 5 pick side 0. The comparison is
  // strict, so a tie of 4 and 4 picks side 1.
  const int chosen = usable[0] && (a_nearer || !usable[1]) ? 0 : 1;
  out.point = candidates[chosen];
  out.side = static_cast<uint8_t>(chosen);
  out.edge = NearestEdgeAt(out.point);
  return true;
}

// Works out the opening from the goal: the near edge P, the region beyond it, the far edge W
// across that region and the wall beside W. Unless the order is to gather, it overwrites the
// goal's cell and point, so a second run would start from the far side instead of from the order.
bool CAITeamCoverPortalAction::FindPortal() {
  CAITeamCoverPortalActionRequest& request = GetRequest();
  CAITarget& goal = request.goal;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  const Vector4 at = Point4(goal.point);
  const Vector3* end_point = nullptr;
  CNavCell* nearest = nullptr;
  if (!CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, &end_point, nullptr, nullptr, &nearest, nullptr,
                                   nullptr, nullptr) ||
      end_point == nullptr)
    return false;
  const bool gather = (request.options & CAITeamCoverPortalActionRequest::kGather) != 0;
  portal_point = *end_point;
  // A gathering order uses the edge nearest to the goal point, while a crossing order trusts the
  // cell named in the goal. near_cell keeps this edge even when portal_cell is moved to the far
  // side below.
  portal_cell = gather ? nearest : goal.cell;
  near_cell = portal_cell;
  // Saved before the goal is rewritten, since the gathering test and the leaderless stack choice
  // need the point as it was ordered.
  ordered_point = goal.point;
  // P, the doorway region beyond it and the far edge W across that region.
  CNavCell* p = portal_cell;
  CNavCell* w = AIEdgeAcrossRegion(p);
  portal_object = p != nullptr && AITwinEdge(p) != nullptr ? p->Neighbour() : nullptr;
  if (p == nullptr || portal_object == nullptr || w == nullptr) return false;
  // The wall next to W on the goal's side, the stack candidate and the side
  // it lies on.
  CNavCell* v = CNavCell::StepEdge(world, goal.side != 0, w->Region(), w);
  if (v == nullptr) return false;
  StackChoice choice;
  if (!ChooseStackPoint(w, v, false, choice)) return false;
  // The stack choice may prefer the other end of W than the goal's side; the wall is then stepped
  // to again so that it lies on the chosen side.
  if (choice.side != goal.side) v = CNavCell::StepEdge(world, choice.side != 0, w->Region(), w);
  if (v == nullptr) return false;
  // Side 1 takes the wall's start and side 0 its end, which is the corner touching W when the
  // region's edges run head to tail.
  const Vector3 q = choice.side == 1 ? v->A() : v->B();
  // Under fire the stack candidate gives way to a point straight in from the middle of W. With W
  // from (0,0,0) to (2,0,0), side direction (0,0,1), a spacing of 1.5 and a snap distance of 0.5,
  // it is (1,0,2). The chosen side and the wall stay as they were.
  if ((goal.flags & kTargetUnderFire) != 0) {
    const CAITuning& tuning = CAITuning::Get();
    const float reach = tuning.Float(kAITuningFormationLineFormationSpacing) +
                        tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
    const Vector3 side = SegmentSideDirection(w);
    choice.point = Vector3{(w->A().x + w->B().x) * 0.5f + side.x * reach, (w->A().y + w->B().y) * 0.5f,
                           (w->A().z + w->B().z) * 0.5f + side.z * reach};
  }
  // When crossing, portal_cell becomes the far edge and far_cell the near one; when gathering,
  // portal_cell stays near and far_cell is W. Readers of these two fields have to know which order
  // is running.
  if (!gather) {
    goal.cell = v;
    goal.point = choice.point;
    portal_point = q;
    far_cell = p;
    portal_cell = w;
  } else {
    far_cell = w;
  }
  return true;
}

// Chooses beside the near edge, where the team waits before it crosses. Option bit 1 limits the
// choice to the goal's cell. If no choice can be made, the previous stack point and cell are kept.
void CAITeamCoverPortalAction::UpdateStackPoint() {
  StackChoice choice;
  if (!ChooseStackPoint(near_cell, GetRequest().goal.cell, (GetRequest().options & 1) != 0, choice)) return;
  stack_point = choice.point;
  stack_cell = choice.edge;
  AIAdjustPositionToRegion(stack_point, nullptr);
}

// Being under fire outranks the indoor test. The indoor kind needs a near edge outdoors and a
// portal edge indoors, so a gathering order, where both are the same cell, never gets it.
uint32_t CAITeamCoverPortalAction::GetFormationKind() const {
  if ((GetRequest().goal.flags & kTargetUnderFire) != 0) return kKindCovered;
  if (near_cell != nullptr && portal_cell != nullptr && !near_cell->IsIndoor() && portal_cell->IsIndoor())
    return kKindIndoor;
  return kKindPlain;
}

// Two reaches apply: the leader is measured against the ordered point, the other members against
// the leader. A team without a leader soldier counts as not gathered, which makes QueueMoves plan
// a gathering move.
bool CAITeamCoverPortalAction::IsTeamGathered() const {
  const CAITeam* team = OperatingTeam();
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr) return false;
  const Vector3 at = leader->GetPosition();
  if (!AIIsWithinReach(at, ordered_point, kGatherLeader)) return false;
  bool gathered = true;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (member != leader && !AIIsWithinReach(member->GetPosition(), at, kGatherMembers)) gathered = false;
  });
  return gathered;
}

// An action that can no longer be found or has finished counts as settled. A fire action holds the
// hand-over back while its state is 0 or 1, and a window cover until it reports itself settled;
// other kinds do not hold it back.
bool CAITeamCoverPortalAction::IsHandOverSettled() const {
  CAIActionManager& table = CAIActionManager::Get();
  for (const CAIActionHandle& handle : cover_actions) {
    CAIAction* action = table.Find(handle);
    if (action == nullptr || action->IsFinished()) continue;
    if (action->AsSoldierFire() != nullptr && static_cast<CAISoldierFireAction*>(action)->state <= 1) return false;
    if (CAIAction* window = action->AsTeamCoverWindow();
        window != nullptr && !static_cast<CAITeamCoverWindowAction*>(window)->IsSettled())
      return false;
  }
  return true;
}

bool CAITeamCoverPortalAction::Setup() {
  CAITeamCoverPortalActionRequest& request = GetRequest();
  CAITarget& goal = request.goal;
  state = 0;
  // An order that carries a second object crosses with it rather than
  // covering a portal of its own.
  constexpr uint16_t kPortalCellFlags = nav_cell_flag::kMark8 | 0x10 | 0x4 | 0x1;
  // This has to be tested before FindPortal, which may replace goal.cell with the wall beyond the
  // opening. One of the listed flag bits on the cell, for instance 0x4, is enough to keep
  // kCrossing clear.
  if (goal.second_object != nullptr && (goal.cell == nullptr || (goal.cell->CellFlags() & kPortalCellFlags) == 0))
    state |= kCrossing;
  for (bool& done : slot_done) done = false;
  spare_point = Vector3{0.0f, 0.0f, 0.0f};
  spare_cell = nullptr;
  spare_unit = nullptr;
  spare_value = -1;
  cover_actions[0] = cover_actions[1] = main_action = CAIActionHandle::None();
  if ((goal.flags & kTargetNoCancel) != 0) flags |= kActionNoCancel;
  if (!FindPortal()) {
    LOG_DEBUG("ai", "portal: no portal near (%.2f, %.2f, %.2f)", ordered_point.x, ordered_point.y, ordered_point.z);
    return false;
  }
  CAITeam* owner = GetOwnerAITeam();
  if (owner == nullptr) return false;
  // Planned with the goal as FindPortal left it. The result is kept in the formation member, which
  // QueueMoves later hands to the move or the climb.
  CAITeamMoveFormationActionRequest plan(owner, goal, GetFormationKind(), kPortalPlanRow, nullptr);
  if (!AIPlanFormation(plan, formation)) return false;
  // A local goal ends the action here but still reports success. FinishOnce passes such a goal
  // straight to the base class, so no count or team flag is touched.
  if (goal.IsLocal()) {
    portal_cell = far_cell = near_cell = stack_cell = spare_cell = nullptr;
    portal_object = nullptr;
    spare_unit = nullptr;
    Finish(kFinishNormal);
    return true;
  }
  LOG_DEBUG("ai", "portal: team %08X finds portal %u (%s) into region %u, far edge %u, formation kind %u",
            owner->name_hash, near_cell->Id(), near_cell->IsStairPortal() ? "stairs" : "doorway",
            portal_object->GetId(), portal_cell->Id(), GetFormationKind());
  return true;
}

// Queues up to two moves: a gathering move to the stack point when the order gathers or is under
// fire and the team is scattered, then the crossing itself. Gathering and kCrossing orders stop
// after the first, so they may queue nothing, and Start checks for that.
void CAITeamCoverPortalAction::QueueMoves(CAITeam* team) {
  const CAITeamCoverPortalActionRequest& request = GetRequest();
  const CAITarget& goal = request.goal;
  const bool covered = (goal.flags & kTargetUnderFire) != 0;
  const bool gather = (request.options & CAITeamCoverPortalActionRequest::kGather) != 0;
  if ((covered || gather) && !IsTeamGathered()) {
    CAITarget at_stack = goal;
    at_stack.point = stack_point;
    at_stack.cell = stack_cell;
    // The under-fire flag stays on the gathering move only when the order is both under fire and
    // gathering; with just one of the two it is cleared on this copy, and the request's goal keeps
    // its flags.
    if (!(covered && gather)) at_stack.flags &= ~uint32_t{kTargetUnderFire};
    CAITeamMoveFormationActionRequest plan(team, at_stack, kKindPlain, kPortalPlanRow, nullptr);
    CAIFormation stack_formation;
    // A failed plan drops just the gathering move; the crossing below is still queued.
    if (AIPlanFormation(plan, stack_formation)) {
      CAITeamMoveFormationActionRequest move(team, at_stack, kKindPlain, kPortalMoveRow, &stack_formation);
      team->AddAction(CAITeamMoveFormationAction::Queue(move), kChannelTeam, this, false);
      LOG_DEBUG("ai", "portal: team %08X gathers at the stack point (%.2f, %.2f, %.2f)", team->name_hash,
                stack_point.x, stack_point.y, stack_point.z);
    }
  }
  if ((state & kCrossing) != 0 || gather) return;
  if (near_cell == nullptr || !near_cell->IsStairPortal()) {
    CAITeamMoveFormationActionRequest move(team, goal, GetFormationKind(), kPortalMoveRow, &formation);
    main_action = CAITeamMoveFormationAction::Queue(move);
    team->AddAction(main_action, kChannelTeam, this, false);
    LOG_DEBUG("ai", "portal: team %08X crosses in formation kind %u to (%.2f, %.2f, %.2f)", team->name_hash,
              GetFormationKind(), goal.point.x, goal.point.y, goal.point.z);
    return;
  }
  // Up (or down) the stairs: the climb starts from the near edge.
  CAITarget climb_goal = goal;
  // FindPortal has put the wall beyond the opening into goal.cell, so the near edge must be set
  // again for the climb.
  climb_goal.cell = near_cell;
  // A copy is laid out anew at the slot-3 point, because Update still measures against the anchor
  // of the original formation.
  CAIFormation climb_formation = formation;
  if (!covered && portal_cell->IsIndoor()) {
    const Vector3 anchor = formation.SlotPoint(kPointSlot);
    AIComputeFormationAtPoint(climb_formation, CActorHandle::FromActor(team), anchor, nullptr, nullptr, nullptr, false);
  }
  CAITeamClimbStairsActionRequest climb(team, climb_goal, false, true, &climb_formation, true);
  main_action = CAITeamClimbStairsAction::Queue(climb);
  team->AddAction(main_action, kChannelTeam, this, false);
  LOG_DEBUG("ai", "portal: team %08X climbs the stairs from edge %u", team->name_hash, near_cell->Id());
}

bool CAITeamCoverPortalAction::Start() {
  CAIAction::Start();
  // kStarted makes a repeated Start harmless to the queue, and since the state bits are
  // serialized, this also holds for a restored action that had already started.
  if (IsFinished() || (state & kStarted) != 0) return true;
  state |= kStarted;
  CAITeam* team = OperatingTeam();
  CAITeam* owner = GetOwnerAITeam();
  if (team == nullptr || owner == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  const int32_t index = GetRequest().goal.index;
  if ((state & kCrossing) == 0) {
    if (index < 0 || index > 1) {
      state |= kWholeTeam;
    } else if ((owner->GetFireTeam()->team_flags & kTeamSplit) == 0 &&
               !owner->GetFireTeam()->SplitIntoBuddyTeams(true)) {
      Finish(kFinishNormal);
      return true;
    }
    // Asked again because the split above may have created the buddy team that the first call
    // could not find.
    team = OperatingTeam();
  }
  UpdateStackPoint();
  LOG_DEBUG("ai", "portal: team %08X stacks at (%.2f, %.2f, %.2f) beside edge %u", team->name_hash, stack_point.x,
            stack_point.y, stack_point.z, NavCellId(stack_cell));
  if ((GetRequest().goal.flags & kTargetUnderFire) != 0) team->SetBuddyFlag16(true);
  QueueMoves(team);
  // Raised before the check for empty children, since the Finish called there takes one off again.
  ++team->portal_count;
  // Nothing to wait for: the moves could not be queued.
  if (children.IsEmpty()) Finish(kFinishNormal);
  return true;
}

// Under fire, members who have reached the formation anchor and whose animation is idle lose their
// team fire flag. Soldiers out of action or still on the way keep it, so the flag goes member by
// member as they arrive.
bool CAITeamCoverPortalAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if ((GetRequest().goal.flags & kTargetUnderFire) == 0) return true;
  CAITeam* team = OperatingTeam();
  if (team == nullptr) return true;
  const Vector3 anchor = formation.anchor;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (!soldier->IsOutOfAction() && AIIsWithinReach(soldier->GetPosition(), anchor, kCoverSlotReach) &&
        soldier->IsAnimationFrontIdle())
      soldier->flag_b &= ~CAISoldier::kFlagTeamFire;
  });
  return true;
}

bool CAITeamCoverPortalAction::Finish(int interrupted) {
  // Re-entered from a child ending under this finish, or over already.
  if ((state & kFinishing) != 0 || IsFinished()) return true;
  // The bit is dropped again after the attempt, because FinishOnce may return false and a later
  // call must be able to get through.
  state |= kFinishing;
  const bool done = FinishOnce(interrupted);
  state &= ~kFinishing;
  return done;
}

// The first pass undoes the team flags and the portal count and may queue covers. For a whole fire
// team that queued them it returns false, and later passes take the early branch until the covers
// settle; an interrupted finish waits there too.
bool CAITeamCoverPortalAction::FinishOnce(int interrupted) {
  CAITeam* owner = GetOwnerAITeam();
  // A team that is gone leaves nothing to hand over; its count went with it.
  if (owner == nullptr) return CAIAction::Finish(interrupted);
  const CAITarget& goal = GetRequest().goal;
  if (goal.IsLocal()) return CAIAction::Finish(kFinishNormal);
  CAITeam* fire = owner->GetFireTeam();
  if ((state & (kWholeTeam | kHandOverQueued)) == (kWholeTeam | kHandOverQueued)) {
    if (!IsHandOverSettled()) return false;
    fire->team_flags &= ~uint32_t{kTeamHold};
    return CAIAction::Finish(interrupted);
  }
  CAITeam* team = OperatingTeam();
  if (team != nullptr) team->SetBuddyFlag16(false);
  if (interrupted != 0 && (goal.flags & kTargetKeepBuddySplit) == 0) fire->team_flags &= ~uint32_t{kTeamHold};
  owner->SetBuddyFlag27(false);
  // kCountedOff keeps a finish that takes several passes from lowering the count more than once.
  if ((state & kCountedOff) == 0 && (state & kStarted) != 0 && team != nullptr) {
    state |= kCountedOff;
    --team->portal_count;
    LOG_DEBUG("ai", "portal: team %08X ends its cover%s (portal count %d)", team->name_hash,
              interrupted != 0 ? ", interrupted" : "", team->portal_count);
  }
  if ((goal.flags & (kTargetUnderFire | kTargetLocal)) == 0 && portal_cell != nullptr && portal_cell->IsIndoor() &&
      interrupted == 0 && team != nullptr) {
    // A buddy team hands over through its own leader alone. A whole fire team uses the leaders of
    // both buddy teams, and where the first buddy team is missing, the team's own leader takes
    // that place.
    CAITeam* first = team->IsBuddyTeam() || fire->buddy_teams[0] == nullptr ? team : fire->buddy_teams[0];
    CAISoldier* lead_a = first->GetLeaderSoldier();
    if (lead_a == nullptr) lead_a = owner->GetLeaderSoldier();
    CAISoldier* lead_b =
        team->IsBuddyTeam() || fire->buddy_teams[1] == nullptr ? nullptr : fire->buddy_teams[1]->GetLeaderSoldier();
    CAISoldier* leads[2] = {lead_a, lead_b};
    for (int i = 0; i < 2; ++i) {
      CAISoldier* lead = leads[i];
      if (lead == nullptr || lead->IsOutOfAction() || CCoreRegistry::IsSeenByEnemy(lead->core)) continue;
      HandOver(lead, i);
    }
    // The whole fire team stays until its hand-over has settled.
    if ((state & kWholeTeam) != 0) {
      state |= kHandOverQueued;
      return false;
    }
  }
  return CAIAction::Finish(interrupted);
}

// Leaves the soldier covering from where he stands now. The index selects the entry of
// cover_actions that IsHandOverSettled will watch.
void CAITeamCoverPortalAction::HandOver(CAISoldier* soldier, int index) {
  CNavCell* cell = soldier->nav_cell;
  // Against a full wall the nearest wall where he stands is asked instead.
  if (cell != nullptr && cell->IsFullWall()) cell = NearestEdgeAt(soldier->GetPosition());
  if (cell == nullptr) return;
  // An order word of 4 or more is counted as slot 0: 2 marks slot 2, 5 marks slot 0. The slot is
  // marked even when nothing is queued below.
  const int slot = soldier->order_word < 4 ? soldier->order_word : 0;
  slot_done[slot] = true;
  // The outer slots of a kind-6 formation that did not cross, and every slot
  // of a formation whose members have already been moved into their slots,
  // keep their own watch: nothing is queued for them.
  constexpr int32_t kKindWedge = 6;
  if ((formation.kind == kKindWedge && slot != 2 && slot != 3 && (state & kCrossing) == 0) ||
      (formation.flags & CAIFormation::kSlotMoveTried) != 0)
    return;
  CAITarget target;
  target.Reset();
  target.point = soldier->GetPosition();
  target.cell = cell;
  target.second_object = soldier->GetUnit();
  target.index = -1;
  target.flags &= ~uint32_t{kTargetUnderFire | kTargetLocal | kTargetNoCancel};
  CAIPositionRecord record;
  record.facing = soldier->GetLookDirection();
  record.position = soldier->GetEyePosition();
  // The rules' fire sector (FIRING_SECTORDOT).
  record.last = -1.5f;
  CAITeam* team = soldier->GetTeam();
  if (team == nullptr) return;
  CAITeamCoverWindowActionRequest request(team, target, record, false, false);
  cover_actions[index] = CAITeamCoverWindowAction::Queue(request);
  // Null is passed where QueueMoves passes this action, so the stored handle is what links the
  // cover to the finish that waits for it.
  team->AddAction(cover_actions[index], kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "portal: soldier %u covers the opening from (%.2f, %.2f, %.2f)", soldier->unique_id,
            target.point.x, target.point.y, target.point.z);
}

// Codes 1 and 2 from a child end the whole action as interrupted; other codes leave it running.
// The call can arrive while this action is itself finishing, which the kFinishing bit in Finish
// absorbs.
void CAITeamCoverPortalAction::OnChildFinished(CAIAction*, int interrupted) {
  if (interrupted == 1 || interrupted == 2) Finish(kFinishInterrupted);
}

// The formation takes part in each pass, the spare unit in 2 and 3, the remaining fields in 4 and
// 5. Passes 4 and 5 must list the fields in the same order and widths. A refused read leaves the
// fields read so far changed.
bool CAITeamCoverPortalAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass)) return false;
  if (pass == 2) WriteObjectRef(stream, spare_unit);
  if (pass == 3) spare_unit = ReadObjectRefAs<CGameObject>(stream);
  if (pass == 4) {
    for (CAIActionHandle& handle : cover_actions) handle.Serialize(stream, 4);
    main_action.Serialize(stream, 4);
    WritePoint(stream, portal_point);
    stream.WriteBits(NavCellId(portal_cell), 32);
    stream.WriteBits(NavCellId(far_cell), 32);
    stream.WriteBits(portal_object != nullptr ? portal_object->GetId() : 0u, 32);
    stream.WriteBits(NavCellId(near_cell), 32);
    stream.WriteBits(NavCellId(stack_cell), 32);
    WritePoint(stream, ordered_point);
    WritePoint(stream, stack_point);
    WritePoint(stream, spare_point);
    stream.WriteBits(NavCellId(spare_cell), 32);
    stream.WriteBits(static_cast<uint32_t>(spare_value), 32);
    for (bool done : slot_done) stream.WriteBool(done);
    stream.WriteBits(state, 32);
  } else if (pass == 5) {
    for (CAIActionHandle& handle : cover_actions)
      if (!CAIActionHandle::ReadChecked(stream, handle)) return false;
    if (!CAIActionHandle::ReadChecked(stream, main_action)) return false;
    // The fixed part after the handles is 644 bits: 96 for the portal point, 160 for four cells
    // and the region, 288 for three points, 64 for the spare cell and value, 4 slot bits and 32
    // state bits. A new field must be added to this sum.
    if (StreamBitsLeft(stream) < 3 * 32 + 5 * 32 + 9 * 32 + 2 * 32 + 4 + 32) return false;
    portal_point = ReadPoint(stream);
    if (!ReadNavCell(stream, portal_cell) || !ReadNavCell(stream, far_cell)) return false;
    const uint32_t region_id = stream.ReadBits(32);
    CNavWorld* world = CNavWorld::Get();
    // Id 0 stands for no region, as written in pass 4; a non-zero id that finds no region is
    // refused.
    portal_object = region_id != 0 && world != nullptr ? CNavWorld::FindRegionById(world, region_id) : nullptr;
    if (region_id != 0 && portal_object == nullptr) return false;
    if (!ReadNavCell(stream, near_cell) || !ReadNavCell(stream, stack_cell)) return false;
    ordered_point = ReadPoint(stream);
    stack_point = ReadPoint(stream);
    spare_point = ReadPoint(stream);
    if (!ReadNavCell(stream, spare_cell)) return false;
    spare_value = static_cast<int32_t>(stream.ReadBits(32));
    for (bool& done : slot_done) done = stream.ReadBool();
    state = stream.ReadBits(32);
    if ((state & ~kKnownStateBits) != 0) return false;
  }
  return true;
}
