// The move order: a team, or one of its buddy teams, is sent to a point.
// The handler of the move-order message checks the team and fills a move
// target; ExecuteMoveOrder snaps the destination to the navigation cells,
// classifies it, splits or merges the team, acknowledges by voice and hands
// the target to the step that queues the action.
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actions/soldier_activate_object_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "audio/audio_services.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/vector3_arith.h"
#include "input/order_cursors.h"
#include "net/game_order_messages.h"
#include "script/npc/group_member_script.h"
#include "script/script_entries.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Acknowledgement events.
constexpr uint32_t kVOAckSmallFirst = 0xcdad9afdu;
constexpr uint32_t kVOAckSmallSecond = 0xe0d58d75u;
// Indexed by the first of the three faction tests the team passes; the fourth entry serves a team
// that passes none.
constexpr uint32_t kVOAckTeam[4] = {0x16781f84u, 0x673ee262u, 0x2ca18371u, 0x5eaf89f1u};
constexpr uint32_t kVOCannotUse = 0x5d8e2787u;
// The event the voice-over triggers count for every order.
constexpr uint32_t kVOMoveOrderTrigger = 0xf7f0ae5fu;

// Target flag bits of the move order.
constexpr uint32_t kTargetContourReach = 0x2;
constexpr uint32_t kTargetIndoor = 0x4;
constexpr uint32_t kTargetSplit = 0x40;
constexpr uint32_t kTargetApart = 0x80;
// While set, ExecuteMoveOrder may shift the destination before it takes the final snap.
constexpr uint32_t kTargetAdjust = 0x800;

// The mission entry kind of a scripted cursor zone that leaves the members'
// fire-on-move flags as they are.
constexpr int32_t kScriptEntryKindKeepsFire = 11;

// Team flag bit 6: cleared by every acknowledged order.
constexpr uint32_t kTeamOrderPending = 0x40;

// The destination's cell, the closest point on it, its nearer end and the
// class of the point; false without a region with cells at the point.
struct Snap {
  CNavCell* cell = nullptr;
  CNavCell* next_wall = nullptr;
  Vector3 nearest{1e36f, 1e36f, 1e36f};
  const Vector3* end_point = nullptr;
  int end = 0;
  int kind = 2;
};

// Looks up the region at the point first and then the nearest point within that region. The search
// writes straight into the fields of out, while nearest is copied only on success, so a caller
// must not use out after a false.
bool SnapToCell(const Vector3& point, Snap& out) {
  CNavWorld* world = CNavWorld::Get();
  const Vector4 at = vec3::Point(point);
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
  if (region == nullptr || region->GetCellCount() == 0) return false;
  Vector4 nearest{1e36f, 1e36f, 1e36f, 1.0f};
  if (!CNavWorld::FindNearestPoint(world, region, &at, nullptr, &out.end_point, &out.next_wall, nullptr, &out.cell,
                                   &out.kind, &out.end, &nearest))
    return false;
  out.nearest = Vector3{nearest.x, nearest.y, nearest.z};
  return true;
}

}  // namespace

// A null unit goes out as id 0. The event is also noted in last_move_order, so when one order
// posts two voices the record keeps the later one.
void CAIManager::PostOrderVoice(uint32_t event, const Vector3& point, uint32_t team_handle,
                                const CGameObject* first, const CGameObject* second) {
  VOEventPayload payload;
  payload.event = event;
  payload.position[0] = point.x;
  payload.position[1] = point.y;
  payload.position[2] = point.z;
  payload.actor = team_handle;
  payload.subject = first != nullptr ? CSerializable::GetId(first) : 0;
  payload.object = second != nullptr ? CSerializable::GetId(second) : 0;
  PostVOMessage(CVOManager::Get().GetListenerId(), GetListenerId(), payload);
  last_move_order.voice_event = event;
  LOG_DEBUG("ai", "move order: voice event %08X for team handle 0x%08X", event, team_handle);
}

namespace {

// Whether the soldier runs an activate-object action (a special-action
// target of the command cursor has just sent him to it).
bool IsGoingToActivate(const CAISoldier* soldier) {
  if (soldier == nullptr) return false;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      const CAIAction* action = CAIActionManager::Get().Find(handle);
      uint32_t hash = 0;
      // A handle that no longer resolves, a finished action and an action that yields no type hash
      // are passed over, so only a live activation counts.
      if (action != nullptr && !action->IsFinished() && action->GetTypeHash(hash) == CAISoldierActivateObject::ClassHash())
        return true;
    }
  }
  return false;
}

}  // namespace

// The value 4 comes back only when a cinematic locks the commanded actor. Every other way out
// gives 3, whether the order was carried out, dropped or refused, so the result does not tell
// success; the current order and the unit event do.
int CAIManager::OnMoveOrder(const TeamMoveOrderMessage& order) {
  CAITeam* team = FindTeamByName(order.team);
  if (team == nullptr || team->IsIncapacitated()) return 3;
  CAITeam* actor = CommandedActor(team, order.buddy);
  if (actor == nullptr) return 3;
  if (CCinematicManager::Get().IsActorLocked(actor)) return 4;
  CAITarget target;
  target.Reset();
  // Mode 2 is carried in word_a, mode 1 in the under-fire flag and later in the members'
  // fire-on-move flags.
  target.word_a = order.mode == 2 ? 1 : 0;
  target.word_b = 1;
  target.point = order.destination;
  target.object = order.target_unit;
  target.second_point = order.facing;
  target.index = order.buddy;
  target.second_object = order.unit;
  if (order.mode == 1) target.flags |= kTargetUnderFire;
  target.flags &= ~uint32_t{kTargetLocal};
  if (order.facing_chosen != 0) target.flags |= kTargetOrderFlag;
  if (order.special_flag != 0) {
    // With the adjust bit off, ExecuteMoveOrder leaves the point where it was ordered, and the
    // casevac destination test sees that same point.
    target.flags |= kTargetCasevac;
    target.flags &= ~kTargetAdjust;
  }
  // The order is dropped while an enemy sees a member.
  for (CGameObject* unit : team->members) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    // A unit without a soldier or a core cannot be tested for sight, so it does not hold the order
    // up.
    if (soldier == nullptr || soldier->core == nullptr) continue;
    if (CCoreRegistry::IsSeenByEnemy(soldier->core)) {
      LOG_DEBUG("ai", "move order of team %08X dropped: member %u is seen by an enemy", team->name_hash,
                CSerializable::GetId(unit));
      return 3;
    }
  }
  // The command cursor's areas under the destination, for the leading
  // soldier: a no-go area (temporary, else permanent) refuses the order with
  // its cinematic; a cursor zone takes it over; the area chain hears of it.
  // The order's own cursor zone (the special-action target the cursor
  // picked, -1 for none) is run for the leading soldier: its scripted target
  // may take the order over.
  CursorAreaHit no_go;
  bool in_no_go = false;
  uint32_t zone_value = 0;
  bool in_zone = false;
  bool scripted = false;
  const int32_t cursor_zone = static_cast<int32_t>(order.special_index);
  CAISoldier* leading = GetUnitAISoldier(team->leader);
  // An order onto a unit that has an AI actor skips the whole cursor block: no area can refuse it
  // and no zone is run.
  const bool object_has_actor = order.target_unit != nullptr && order.target_unit->GetAIActor() != nullptr;
  if (leading != nullptr && !object_has_actor) {
    CCommandCursor& cursor = CCommandCursor::Get();
    CGameObject* leading_unit = leading->GetUnit();
    in_no_go = cursor.FindTemporaryNoGo(order.destination, &no_go, leading_unit) ||
               cursor.FindPermanentNoGo(order.destination, &no_go, leading_unit);
    // Inside a no-go area neither the chain events nor the scripted target may fire, since the
    // order is going to be refused.
    if (!in_no_go) {
      in_zone = cursor.FindZoneAt(order.destination, &zone_value, leading_unit);
      cursor.FireAreaChainEvents(order.destination, leading_unit);
      if (cursor_zone != -1) {
        scripted = cursor.TriggerTarget(leading, static_cast<uint32_t>(cursor_zone), order.destination);
        LOG_DEBUG("ai", "move order of team %08X: cursor zone %d %s", team->name_hash, cursor_zone,
                  scripted ? "takes the order over" : "takes nothing over");
      }
    }
  }
  // A target that sent the leading soldier to it keeps him on his way: the
  // team's own move would cancel his walk before it began.
  if (scripted && IsGoingToActivate(leading)) {
    LOG_DEBUG("ai", "move order of team %08X: soldier %u goes to target %d, the team holds", team->name_hash,
              leading->unique_id, cursor_zone);
    // Leaves before the fire-on-move flags and the current order are touched, and no unit event is
    // sent.
    return 3;
  }
  // A scripted zone whose mission entry is of kind 11 leaves the members'
  // fire-on-move flags alone.
  const CScriptEntry* zone_entry = scripted ? FindEntryById(GetScriptEntries(), cursor_zone) : nullptr;
  // Without a scripted zone, or when its entry is not found, the flags are set as usual: mode 1
  // turns them on and any other mode turns them off.
  if (zone_entry == nullptr || zone_entry->kind != kScriptEntryKindKeepsFire)
    team->SetMembersFireOnMove(order.mode == 1);
  const uint32_t handle = CActorHandle::FromActor(team);
  LOG_DEBUG("ai", "move order: team %08X (buddy %d, mode %u) to (%.2f, %.2f, %.2f)", team->name_hash, order.buddy,
            order.mode, order.destination.x, order.destination.y, order.destination.z);
  // The area tests come first in the condition, so an order into an area never reaches
  // ExecuteMoveOrder and stops nobody's actions.
  if (!in_no_go && !in_zone && ExecuteMoveOrder(handle, target)) {
    team->SetCurrentOrder(AITeamOrder::kMove, order.destination);
    // Must stay after ExecuteMoveOrder, which reads flag 10 to set the apart bit of the target.
    team->ClearFlag10();
    NotifySingleMemberScript(team);
    CCinematicManager::Get().StopEventsForActor(team);
    return 3;
  }
  if (in_no_go || in_zone) {
    LOG_DEBUG("ai", "move order of team %08X: the destination is in a cursor %s (value %08X)", team->name_hash,
              in_no_go ? "no-go area" : "zone", in_no_go ? no_go.cinematic_hash : zone_value);
  }
  // An order that ExecuteMoveOrder refused ends here too, not just one stopped by an area. In that
  // case byte2 is 0 and the fields taken from no_go hold whatever the area lookups left in it.
  UnitEventPayload payload;
  payload.word0 = order.team;
  payload.word1 = static_cast<uint32_t>(order.buddy);
  payload.byte2 = in_no_go ? 1 : 0;
  payload.word3 = no_go.cinematic_hash;
  payload.byte4 = no_go.event_flag;
  payload.word5 = in_no_go ? no_go.value : zone_value;
  SendUnitEventMessage(payload, GetListenerId(), GetSecondListenerId());
  return 3;
}

// Acts only for a count of exactly one. A split team has an empty list of its own, because
// splitting moves everyone to the buddy teams, so the unit is then taken from the first buddy team
// that has a member.
void CAIManager::NotifySingleMemberScript(CAITeam* team) {
  if (team->CountMembers(true) != 1) return;
  CGameObject* only = team->members.IsEmpty() ? nullptr : team->members.Head()->value;
  for (CAIBuddyTeam* buddy : team->buddy_teams) {
    if (only == nullptr && buddy != nullptr && !buddy->members.IsEmpty()) only = buddy->members.Head()->value;
  }
  if (only == nullptr) return;
  CAISoldier* soldier = GetUnitAISoldier(only);
  CCore* core = soldier != nullptr ? soldier->core : nullptr;
  CGroupMemberScript* member = core != nullptr ? core->GetGroupMemberScript() : nullptr;
  if (member != nullptr) member->NotifyOrder();
}

// The limits belong to the farther class, because both comparisons are strict. With limits of 10
// and 30, for instance, 9.9 gives 0, 10 gives 1 and 30 gives 2. The limits are read on each call,
// so the medium one must be the larger for class 1 to occur.
int32_t AIMoveDistanceClass(float distance) {
  const CAITuning& tuning = CAITuning::Get();
  if (tuning.Float(kAITuningMovementShortDistance) > distance) return 0;
  if (tuning.Float(kAITuningMovementMediumDistance) > distance) return 1;
  return 2;
}

// Fills the target in place, step by step, and passes it to the order that fits. A local target is
// a preview: it gets the same snapping and classification but, in this method, merges or splits
// nothing, finishes no action, posts no voice and leaves last_move_destination alone. True means
// that the chosen step took the order.
bool CAIManager::ExecuteMoveOrder(uint32_t team_handle, CAITarget& target) {
  // Cleared before any check, so a refused order leaves no values of the one before it; a preview
  // overwrites the record as well.
  last_move_order = MoveOrderRecord{};
  const bool local = target.IsLocal();
  CAITeam* team = CActorHandle::Resolve(team_handle);
  // The voice-over triggers count the order (not a preview's).
  if (team != nullptr && !local) CVOManager::Get().NotifyTriggers(team_handle, kVOMoveOrderTrigger);
  CAISoldier* leader = team != nullptr ? GetUnitAISoldier(team->leader) : nullptr;
  // An empty member list refuses only an unsplit team, since a split team keeps its soldiers in
  // the buddy teams.
  if (leader == nullptr || ((team->team_flags & kTeamSplit) == 0 && team->members.IsEmpty())) {
    LOG_DEBUG("ai", "move order for team handle 0x%08X refused: no team with a leading soldier", team_handle);
    return false;
  }
  CAITeam* actor = CommandedActor(team, target.index);
  const Vector3 eye = leader->GetEyePosition();

  Snap snap;
  // This first snap serves the adjustment below, which needs the cell, the nearest point and the
  // kind of the place as ordered.
  if (!SnapToCell(target.point, snap)) return false;
  target.cell = snap.cell;
  // Kind 2 with no target object needs no shifting; any other kind, or a target object, does.
  if ((target.flags & kTargetAdjust) != 0 && (snap.kind != 2 || target.object != nullptr)) {
    AdjustMoveDestination(GetUnitAISoldier(target.object), target.point, target.cell, snap.nearest, snap.kind,
                          snap.end_point, actor, false);
  }
  // The adjustment may have moved the point, so cell, end and kind are taken anew; otherwise they
  // would describe the old place.
  if (!SnapToCell(target.point, snap)) return false;
  target.cell = snap.cell;
  target.second_cell = snap.next_wall;
  target.side = static_cast<uint8_t>(snap.end);
  target.kind = snap.kind;
  last_move_order.kind = snap.kind;
  // Unless the kind is 3, the single unit named by the order is kept only while the other buddy
  // team is in reach. Once it is cleared, the actions of the whole commanded actor are finished
  // further down instead of his alone.
  if (snap.kind != 3 && !local &&
      !IsOtherBuddyTeamInReach(target.index, target.point, target.second_object, team))
    target.second_object = nullptr;
  // Refused before last_move_destination is written and before anything is merged, split or
  // stopped.
  if (snap.kind == 6) return false;
  if (!local) last_move_destination = target.point;

  const CAITuning& tuning = CAITuning::Get();
  const float dx = target.point.x - eye.x;
  const float dy = target.point.y - eye.y;
  const float dz = target.point.z - eye.z;
  // Straight line from the leader's eye, height included, not the length of a path; the distance
  // class rests on it.
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  target.word_c = static_cast<uint32_t>(AIMoveDistanceClass(distance));
  last_move_order.distance_class = static_cast<int32_t>(target.word_c);

  bool reach = false;
  // These tests guard the cell pointers and spare the search when it does not apply. If one fails,
  // reach stays false and the contour bit is cleared below.
  if (leader->point_class != 2 && leader->nav_cell != nullptr && target.cell != nullptr &&
      target.object == nullptr && !team->IsAnyMemberBusy()) {
    const Vector4 at = vec3::Point(target.point);
    const Vector4 from = vec3::Point(eye);
    reach = CNavWorld::Get()->CanReachCell(&at, leader->nav_cell, &from, target.cell,
                                           2.0f * tuning.Float(kAITuningStackMaxDistance), true, true, nullptr,
                                           false);
  }
  // Each bit is set or cleared outright, so that a value the target came in with cannot survive.
  target.flags = reach ? target.flags | kTargetContourReach : target.flags & ~kTargetContourReach;
  const bool indoor = target.cell != nullptr && target.cell->IsIndoor();
  target.flags = indoor ? target.flags | kTargetIndoor : target.flags & ~kTargetIndoor;
  // Taken before the merge or split below. Both this variable and the target's split bit therefore
  // tell how the team stood when the order arrived.
  const bool split = (team->team_flags & kTeamSplit) != 0;
  target.flags = split ? target.flags | kTargetSplit : target.flags & ~kTargetSplit;
  target.flags = team->GetFlag10() ? target.flags | kTargetApart : target.flags & ~kTargetApart;

  uint32_t swap_handle = 0;
  int32_t swap_side = -1;
  // Tried before the team is merged or split and before actions are finished, so a swap gets the
  // team as it stands. Its result is final: a swap that fails does not fall back to a plain move.
  if (FindBuddyTeamSwap(target, GetUnitAISoldier(target.second_object), team_handle, swap_handle, swap_side))
    return OrderBuddyTeamSwap(target, team_handle, swap_handle, swap_side);

  if (!local) {
    // A negative index commands the whole team, so a split one is merged; an index from 0 up needs
    // buddy teams. With index 1 and an unsplit team of four in slots 1 to 4, slots 4 and 3 go to
    // the first half, 2 and 1 to the second. Under three members the split does nothing and the
    // order goes on.
    if (target.index < 0 && split) {
      team->MergeBuddyTeams();
    } else if (target.index >= 0 && !split) {
      team->SplitIntoBuddyTeams(true);
    }
    bool finished = false;
    // A unit named by the order has only his own actions finished, so the rest of the team carries
    // on.
    if (CAISoldier* user = GetUnitAISoldier(target.second_object)) {
      finished = user->FinishActions(true, nullptr, false, 0, 1);
    } else {
      finished = actor->FinishActions(true, nullptr, true, 0, 1);
    }
    // A merge or split made above stays in force after this refusal.
    if (!finished) {
      LOG_DEBUG("ai", "move order of team %08X refused: an action may not be interrupted", team->name_hash);
      return false;
    }
  }
  // Recovering a casualty returns its result either way, while the casevac and portal orders below
  // let the plain move go on when they fail.
  if (GetUnitAISoldier(target.object) != nullptr) return OrderRecoverCasualty(target, team_handle);
  if ((target.flags & kTargetCasevac) != 0 && IsCasevacDestination(target, team) &&
      OrderCasevac(target, team_handle))
    return true;
  // Kind 5 has no case in the switch below, so if the portal order fails the order ends in the
  // default branch.
  if (target.cell != nullptr && (target.cell->CellFlags() & nav_cell_flag::kMark8) != 0 && target.kind == 5 &&
      OrderCoverPortal(target, team_handle))
    return true;

  if (!local) {
    // Reached only by orders that none of the special steps above has taken; those return before
    // this bit is cleared and before the voices here.
    team->team_flags &= ~kTeamOrderPending;
    // A small team answers through single members. With only order indices 1 and 2 present, just
    // the second event is posted; with both 2 and 3 present, both are, and the record keeps the
    // second.
    if (actor->CountMembers(true) < 3) {
      if (CAISoldier* third = actor->FindMemberByOrderIndex(3))
        PostOrderVoice(kVOAckSmallFirst, target.point, team_handle, nullptr, third->GetUnit());
      if (CAISoldier* second = actor->FindMemberByOrderIndex(2))
        PostOrderVoice(kVOAckSmallSecond, target.point, team_handle, nullptr, second->GetUnit());
    } else {
      int which = 3;
      // The loop ends at the first match. A team that passes test 1 but not test 0 leaves with
      // which at 1 and gets the second event; with no match it stays 3, the last valid index.
      for (int i = 0; i < 3 && which == 3; ++i)
        if (team->IsFactionTeam(i)) which = i;
      PostOrderVoice(kVOAckTeam[which], target.point, team_handle, nullptr, nullptr);
    }
  }
  LOG_DEBUG("ai", "move order: destination kind %d, distance class %u, cell %u", target.kind, target.word_c,
            target.cell != nullptr ? target.cell->Id() : 0u);
  // Kinds 0 and 7 share one step. A kind without a case gets the cannot-use voice, silent for a
  // preview, and false, upon which OnMoveOrder sends its unit event instead of setting a current
  // order.
  switch (target.kind) {
    case 0:
    case 7:
      return MoveToCellPoint(target, team_handle);
    case 1:
      return MoveToDoorway(target, team_handle);
    case 2:
      return MoveToOpenPoint(target, team_handle);
    case 3:
      return OrderCoverWindow(target, team_handle);
    default:
      if (!local) PostOrderVoice(kVOCannotUse, Vector3{0.0f, 0.0f, 0.0f}, team_handle, nullptr, nullptr);
      return false;
  }
}
