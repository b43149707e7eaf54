/*
 * Runs a team's move from order to report. Setup measures the way to the target and places the
 * formation inside the request itself, Start hands out the slots, and Update steps through
 * waiting, issuing the members' paths and watching them until no child action is left. OnFinish
 * then records the result on the team and sends the done message. The team's running_count is
 * raised once in Setup and must be lowered exactly once, either early in Update or in OnFinish,
 * with kCountReleased telling which. Plan-only requests stop after placement and touch neither the
 * count nor the report.
 */
#include "ai/actions/team_move_formation_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_motion_requests.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_peek_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_stream.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation_placement.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_services.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

using FormationRequest = CAITeamMoveFormationActionRequest;

// The fire team's "moving" mark.
constexpr uint32_t kTeamMoving = 0x400;
// The path request's mark of a member of a formation move.
constexpr uint32_t kPathFormationMember = 0x200;

float MinSignalDistance() { return CAITuning::Get().Float(kAITuningMoveFormationMinDistForHandSignal); }

// Handles that no longer resolve count as finished, so a list of stale handles gives false.
bool HasUnfinishedAction(const CAIActor* actor, int list) {
  for (const CAIActionHandle& handle : actor->List(list)) {
    const CAIAction* action = CAIActionManager::Get().Find(handle);
    if (action != nullptr && !action->IsFinished()) return true;
  }
  return false;
}

}  // namespace

CAITeamMoveFormationAction::~CAITeamMoveFormationAction() { member_actions.Clear(); }

// Null when the owner is gone or is not a team; the callers check for it, since this can change
// between updates.
CAITeam* CAITeamMoveFormationAction::Team() const {
  CAIActor* owner = GetOwnerTeam();
  return owner != nullptr ? owner->AsTeam() : nullptr;
}

// Without a team or a leader the last measured values stay as they are. The distance runs in all
// three axes from the leader to the goal: a leader 3 away in x and 4 in z, at the same height,
// gives 5.
void CAITeamMoveFormationAction::RefreshTargetMeasures() {
  CAITeam* team = Team();
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (team == nullptr || leader == nullptr) return;
  const FormationRequest& request = GetRequest();
  const Vector3 at = leader->GetPosition();
  const float dx = at.x - request.goal.point.x;
  const float dy = at.y - request.goal.point.y;
  const float dz = at.z - request.goal.point.z;
  target_distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  Vector3 out_point{0.0f, 0.0f, 0.0f};
  const bool has_code = (request.flags & FormationRequest::kHasFacingCode) != 0;
  facing_result = team->ComputeFormationFacing(has_code ? &request.facing_code : nullptr, request.goal.cell, heading,
                                               out_point, request.goal.point);
  // A facing point given with the order is kept; otherwise the computed one replaces the old value
  // on each refresh.
  if ((request.flags & FormationRequest::kHasFacingPoint) == 0) facing_point = out_point;
}

// The order of steps matters: heading and facing_point are set first, RefreshTargetMeasures works
// on them, and PlaceFormation reads the outcome. A missing team or leader, or a formation that
// cannot be placed, refuses the move before running_count is touched.
bool CAITeamMoveFormationAction::Setup() {
  move_flags = 0;
  CAITeam* team = Team();
  if (team == nullptr || team->GetLeaderSoldier() == nullptr) return false;
  state = kBeforeMoves;
  const FormationRequest& request = GetRequest();
  if ((request.flags & FormationRequest::kHasFacingPoint) != 0) {
    // The heading is the way from the target to the point it faces (a
    // direction; the facing computation finds one when they coincide).
    facing_point = request.facing_point;
    heading = AIHorizontalUnit(Vector3{facing_point.x - request.goal.point.x, 0.0f,
                                       facing_point.z - request.goal.point.z});
  } else {
    heading = Vector3{0.0f, 0.0f, 0.0f};
    facing_point = Vector3{0.0f, 0.0f, 0.0f};
  }
  RefreshTargetMeasures();
  if (!PlaceFormation()) return false;
  const CAIFormation& placed = Formation();
  LOG_DEBUG("ai", "move formation: team %08X kind %d anchor (%.2f, %.2f, %.2f)%s", team->name_hash, placed.kind,
            placed.anchor.x, placed.anchor.y, placed.anchor.z, request.PlanOnly() ? ", plan only" : "");
  // Finishing before the count is raised matches OnFinish, which returns early for plan-only
  // requests and so lowers nothing.
  if (request.PlanOnly()) {
    Finish(kFinishNormal);
    return true;
  }
  // Taken once for each real move and given back through kCountReleased or in OnFinish.
  ++team->running_count;
  return true;
}

// Fills request.formation for the requested kind. The one way to get false is a wall line whose
// edge solver fails; a kind that needs a cell and has none is still accepted, with only the basic
// setup and the anchor.
bool CAITeamMoveFormationAction::PlaceFormation() {
  CAITeam* team = Team();
  FormationRequest& request = GetRequest();
  // A plan-only probe must leave the team's stored mode alone.
  if (!request.PlanOnly()) team->stored_mode = 0;
  // The caller's ready-made formation is used as it is, without a new layout.
  if ((request.flags & FormationRequest::kHasFormation) != 0) return true;
  CAIFormation& formation = request.formation;
  const int32_t kind = static_cast<int32_t>(request.mode);
  const CNavCell* cell = request.goal.cell;
  const Vector3& point = request.goal.point;
  bool mirror = (request.flags & FormationRequest::kMirror) != 0;
  if ((kind == kFormationWallFile || kind == kFormationCornerPair) && cell != nullptr) {
    auto squared = [&point](const Vector3& end) {
      const float dx = point.x - end.x;
      const float dy = point.y - end.y;
      const float dz = point.z - end.z;
      return dx * dx + dy * dy + dz * dz;
    };
    // For these two kinds the cell's ends decide and the request's mirror flag is overridden. With
    // A at x = 0, B at x = 4 and the target at x = 1, the squares are 9 and 1, so it mirrors; at
    // the midpoint they are equal and it does not. Comparing squares saves the roots without
    // changing the result.
    mirror = squared(cell->B()) > squared(cell->A());
  }
  // The way the formation faces: from the target towards the facing point
  // (the heading when they coincide). Both go to the layout as directions.
  Vector3 facing = AIHorizontalUnit(Vector3{facing_point.x - point.x, 0.0f, facing_point.z - point.z});
  if (facing.x == 0.0f && facing.z == 0.0f) facing = heading;
  formation.Setup(mirror, (request.flags & FormationRequest::kPlanOnly) != 0, CActorHandle::FromActor(team), kind, heading,
                  facing);
  formation.anchor = point;
  // The distance asked for in the request is added on top of the tuned snap distance, so a
  // parameter of 0 still leaves the tuned part.
  const float standoff = request.parameter + CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  const bool given_facing = (request.flags & FormationRequest::kHasFacingPoint) != 0;
  const bool keep_clear = (request.flags & FormationRequest::kKeepClear) != 0;
  switch (kind) {
    case kFormationWallLine: {
      if (cell == nullptr) return true;
      if (cell->CoverSegment() != nullptr) {
        // The routine may move the target point (a narrow line's anchor),
        // whether it places the line or leaves it to the wall solver.
        Vector3 at = point;
        const bool placed =
            AIFormationPlaceKind1(formation, cell, cell->CoverSegment(), heading, facing, given_facing, keep_clear, at);
        // Written back into the request, so the solver below, the slot assignment, the paths and
        // the done message all work with the moved point.
        request.goal.point = at;
        if (placed) return true;
      }
      return AIFormationSolveAlongEdge(formation, cell, request.goal.point, heading, facing, standoff, 0, 4,
                                       given_facing, true);
    }
    case kFormationWallFile:
      if (cell != nullptr)
        AIFormationPlaceKind2(formation, point, heading, facing, standoff, given_facing, keep_clear, cell);
      return true;
    case kFormationDoorway:
      if (cell != nullptr) AIFormationPlaceKind3(formation, point, heading, facing, standoff, given_facing, cell);
      return true;
    case kFormationLine:
      // A line turns to the facing point only when the order gave one; otherwise it faces along
      // the heading.
      AIFormationPlaceKind4(formation, point, given_facing ? facing : heading);
      return true;
    case kFormationSquare:
      AIFormationPlaceKind5(formation, point, cell);
      return true;
    case kFormationCornerPair:
      if (cell != nullptr)
        AIFormationPlaceKind6(formation, point, heading, facing, standoff, given_facing, keep_clear, cell);
      return true;
    case kFormationRing:
      AIFormationPlaceKind7(formation, point, heading);
      return true;
    case kFormationRoom:
      AIFormationPlaceKind9(formation, point);
      return true;
    // A kind without a case of its own keeps the basic setup and the anchor and still counts as
    // placed.
    default:
      return true;
  }
}

bool CAITeamMoveFormationAction::Start() {
  // Asked before the base Start runs, so that call cannot influence the answer. A later start
  // returns below without handing out the slots again, which could send members to other places in
  // mid-move.
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first) return true;
  CAITeam* team = Team();
  if (team == nullptr || team->CountMembers(false) == 0) {
    // The count taken in Setup is given back through OnFinish here as well.
    Finish(kFinishNormal);
    return true;
  }
  FormationRequest& request = GetRequest();
  // A target nearer than the tuned signal distance drops the wait, so Update issues the moves even
  // while the leader is engaged.
  if (target_distance < MinSignalDistance()) request.flags &= ~FormationRequest::kWaitForLeader;
  // With kKeepSlots the members' present order_word values stand. Otherwise slots are assigned
  // with the leader's position as reference, or the goal when there is no leader.
  if ((request.flags & FormationRequest::kKeepSlots) == 0) {
    const CAISoldier* leader = team->GetLeaderSoldier();
    const Vector3 reference = leader != nullptr ? leader->GetPosition() : request.goal.point;
    AIAssignTeamFormationSlots(request.formation, team, request.goal.point, reference);
  }
  // The mark goes on the fire team, even when the moving team is one of its buddy teams.
  if ((request.flags & FormationRequest::kNoTeamMark) == 0) team->GetFireTeam()->team_flags |= kTeamMoving;
  return true;
}

// Gives each member with a usable slot a path of his own and then builds the lane plan and the
// step-off sequence from the same formation. Slots must have been assigned before this, because
// order_word is read as the slot index.
void CAITeamMoveFormationAction::IssueMoves() {
  CAITeam* team = Team();
  const FormationRequest& request = GetRequest();
  const CAIFormation& formation = Formation();
  const CAIActionHandle self = GetHandle();
  for (CGameObject* unit : team->members) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr) continue;
    const int slot = soldier->order_word;
    // The range test must come first, since order_word may hold a value beyond the slot arrays. A
    // member without an active slot gets no path from this move.
    if (slot >= CAIFormation::kSlots || formation.active[slot] == 0) continue;
    Vector3 destination = formation.SlotPoint(slot);
    const Vector3 facing = formation.facings[slot];
    soldier->order_word = static_cast<uint16_t>(slot);
    const int32_t pose = soldier->ChooseArrivalPose(formation.kind, request.goal.cell, destination);
    const int32_t locomotion = soldier->ChooseLocomotionMode(request.goal);
    CAISoldierPathActionRequest path(soldier, destination, facing, locomotion, pose,
                                     (request.flags & FormationRequest::kNoDirectPath) != 0 ? 1 : 0, &self, nullptr, 0, 0, 0,
                                     0, 0, 0, nullptr, 0.0f);
    if ((request.flags & FormationRequest::kTeamObstacles) != 0) path.options |= CAISoldierPathActionRequest::kTeamObstacles;
    if ((request.flags & FormationRequest::kCrossRegions) != 0) path.options |= CAISoldierPathActionRequest::kCrossRegionKinds;
    path.target = request.goal;
    path.options |= kPathFormationMember;
    const CAIActionHandle handle = CAISoldierPathAction::Queue(path);
    // A path that could not be queued is left out of both the member's actions and member_actions,
    // so GetMemberAction finds nothing for him.
    if (CAIActionManager::Get().Find(handle) == nullptr) continue;
    soldier->AddAction(handle, kChannelKindCode, this, false);
    member_actions.PushFront(handle);
    LOG_DEBUG("ai", "move formation: unit %u to slot %d at (%.2f, %.2f, %.2f)", CSerializable::GetId(unit), slot,
              destination.x, destination.y, destination.z);
  }
  plan.Recompute(team, request.goal.point, formation);
  // Restarted with the moves; the same update then adds its dt, so the clock reads one dt when
  // that update ends.
  plan.elapsed = 0.0f;
  sequencer.Build(CActorHandle::FromActor(team), request.goal.point, formation, this, true, false);
  CAISoldier* leader = team->GetLeaderSoldier();
  // The leader's peek is an extra: it needs the request's flag, no primary target, a facing result
  // of 1 and a valid slot. If it cannot be queued, the move goes on without it.
  if ((request.flags & FormationRequest::kLeaderPeek) != 0 && leader != nullptr &&
      leader->threat_list.GetPrimaryTarget() == nullptr && facing_result == 1 &&
      leader->order_word < CAIFormation::kSlots) {
    CAISoldierPeekActionRequest peek(leader, formation.SlotPoint(leader->order_word));
    const CAIActionHandle handle = CAISoldierPeekAction::Queue(peek);
    if (CAIActionManager::Get().Find(handle) != nullptr) leader->AddAction(handle, 0, this, false);
  }
}

bool CAITeamMoveFormationAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAITeam* team = Team();
  if (team == nullptr) return false;
  const FormationRequest& request = GetRequest();
  // The first update only leaves kBeforeMoves, so moves go out on the second update at the
  // earliest.
  switch (state) {
    case kBeforeMoves:
      state = kWaitingToIssue;
      break;
    case kWaitingToIssue: {
      CAISoldier* leader = team->GetLeaderSoldier();
      // Returning here skips the measures and both clocks, so no time is counted while the team
      // waits.
      if ((request.flags & FormationRequest::kWaitForLeader) != 0 && IsLeaderEngaged(leader)) return true;
      state = kMoving;
      IssueMoves();
      break;
    }
    default:
      // Looked at only once the moves are issued. Before that the list could be empty for want of
      // paths, and the move would end before it began.
      if (children.IsEmpty()) {
        Finish(kFinishNormal);
        return false;
      }
      if ((move_flags & kCountReleased) == 0) {
        const CCore* controlled = CHUDController::Get().ControlledUnit();
        CAIActor* actor = controlled != nullptr ? controlled->GetAIActor() : nullptr;
        CAISoldier* soldier = actor != nullptr && actor->AsSoldier() != nullptr ? static_cast<CAISoldier*>(actor)
                                                                                  : nullptr;
        // When the unit controlled through the HUD belongs to this team and has nothing unfinished
        // in lists 0 and 1, the team stops counting as running although other members may still
        // walk. The flag keeps OnFinish from lowering the count again: from 1 it goes to 0 here
        // and would otherwise end at -1.
        if (soldier != nullptr && soldier->GetTeam() == team && !HasUnfinishedAction(soldier, 0) &&
            !HasUnfinishedAction(soldier, 1)) {
          --team->running_count;
          move_flags |= kCountReleased;
        }
      }
      break;
  }
  // Repeated on each update that gets this far, because the leader's position changes as he walks.
  RefreshTargetMeasures();
  plan.elapsed += dt;
  sequencer.AdvanceTime(dt);
  return true;
}

bool CAITeamMoveFormationAction::AcceptsMember(CGameObject* unit) {
  // The members still leave by the lanes: the squad's step-off on the pad
  // routes is timed to them. The sequence is built, kept and saved beside
  // them for the stack order and the console.
  return plan.IsLaneClear(unit);
}

// The move itself does not react to a finished path; it notices the end by finding children empty
// in Update. It only passes the news up, so an action that has this move as its child hears about
// the single members.
void CAITeamMoveFormationAction::OnChildFinished(CAIAction* child, int interrupted) {
  if (CAIAction* up = CAIActionManager::Get().Find(parent)) up->OnChildFinished(child, interrupted);
}

// The list runs newest first, so if a member had several live paths the latest would be returned.
// Handles that no longer resolve are skipped, not removed.
CAIAction* CAITeamMoveFormationAction::GetMemberAction(CAIActor* actor) {
  for (const CAIActionHandle& handle : member_actions) {
    CAIAction* action = CAIActionManager::Get().Find(handle);
    if (action != nullptr && action->GetOwnerActor() == actor) return action;
  }
  return nullptr;
}

// Runs for normal and interrupted ends alike: both record the last move, settle the count and send
// the done message. Only the voice event depends on the interruption, and kQuietInterrupt silences
// it.
void CAITeamMoveFormationAction::OnFinish(int interrupted) {
  CAITeam* team = Team();
  if (team == nullptr) return;
  const FormationRequest& request = GetRequest();
  if (request.PlanOnly()) return;
  const uint32_t team_handle = CActorHandle::FromActor(team);
  if (interrupted != 0 && (request.flags & FormationRequest::kQuietInterrupt) == 0)
    CAIManager::Get().PostOrderVoice(kInterruptedVO, Vector3{0.0f, 0.0f, 0.0f}, team_handle, nullptr, nullptr);
  const CAIFormation& formation = Formation();
  team->NoteLastMove(static_cast<uint32_t>(formation.kind), request.goal.point, heading);
  if (CAISoldier* leader = team->GetLeaderSoldier()) leader->GetLeaderRecord().EqualizeMemberStrength();
  if (formation.kind != kFormationCornerPair && formation.kind != kFormationRing &&
      formation.kind != kFormationCaptured)
    team->AfterMoveUpdate(0);
  // Skipped when Update has already released the count for the controlled soldier.
  if ((move_flags & kCountReleased) == 0) --team->running_count;
  AIMoveFormationDone done;
  done.team = team_handle;
  done.point = request.goal.point;
  done.kind = formation.kind;
  done.heading = heading;
  SendMoveFormationDone(done);
  LOG_DEBUG("ai", "move formation: team %08X done (kind %d)", team->name_hash, formation.kind);
}

// The three nested parts see each pass in the same order for saving and loading; changing the
// order on one side would shift what follows in the stream.
bool CAITeamMoveFormationAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!plan.Serialize(stream, pass)) return false;
  if (!sequencer.Serialize(stream, pass)) return false;
  if (!SerializeActionHandles(member_actions, stream, pass, CAIFormation::kSlots)) return false;
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    WritePoint(stream, facing_point);
    WritePoint(stream, heading);
    stream.WriteFloat(target_distance);
    stream.WriteBits(static_cast<uint32_t>(facing_result), 32);
    stream.WriteBits(move_flags, 32);
  } else if (pass == 5) {
    // Ten 32-bit values: state, three for facing_point, three for heading, the distance, the
    // facing result and the flags.
    if (StreamBitsLeft(stream) < 10 * 32) return false;
    const uint32_t read_state = stream.ReadBits(32);
    // Tested while still unsigned, so a huge value cannot turn negative in the cast. Without the
    // test an unknown state would run Update's default branch as if the moves had been issued.
    if (read_state > kMoving) return false;
    state = static_cast<int32_t>(read_state);
    facing_point = ReadPoint(stream);
    heading = ReadPoint(stream);
    target_distance = stream.ReadFloat();
    facing_result = static_cast<int32_t>(stream.ReadBits(32));
    move_flags = stream.ReadBits(32);
  }
  return true;
}

bool IsLeaderEngaged(CAISoldier* leader) {
  // A null leader or one out of action counts as not engaged, so a team that has lost its leader
  // is not held back waiting for him.
  return leader != nullptr && !leader->IsOutOfAction() && leader->threat_list.GetPrimaryTarget() != nullptr;
}

// The request should be plan-only before it comes here, as this function does not set the flag; a
// real move would raise the team's running_count in Setup.
bool AIPlanFormation(CAITeamMoveFormationActionRequest& plan, CAIFormation& out) {
  CAIActionManager& table = CAIActionManager::Get();
  const CAIActionHandle probe = CAITeamMoveFormationAction::Queue(plan);
  CAIAction* planned = table.Find(probe);
  const bool planned_ok = planned != nullptr && planned->GetFormation() != nullptr;
  // Copied before Discard, because the pointer leads into the queued action's own request.
  if (planned_ok) out = *planned->GetFormation();
  table.Discard(probe);
  return planned_ok;
}
