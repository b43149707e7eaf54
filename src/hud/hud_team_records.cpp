/*
 * Keeps a fixed table of team records keyed by name hash, and answers order questions about teams
 * and script groups. HUDTeamRecordOf claims a free slot on a team's first lookup,
 * UpdateHUDTeamRecords then feeds the bound slots the AI's busy and current-order answers, and
 * ResetHUDTeamRecords empties the table. The record queries look up the controlled unit's team
 * anew at each call. The group tests go from a group id through member cores to AI actors, and
 * SetMovementCursor opens or closes the command cursor.
 */
#include "hud/hud_team_records.h"

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/unit_roster.h"
#include "input/order_cursors.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/world_services.h"
#include "hud/unit_selection.h"

namespace {
// A slot whose team is 0 is free. The array never moves, so a record pointer stays valid, but
// after a reset its slot may be bound to another team.
CHUDTeamRecord g_records[kHUDTeamRecordSlots];

// An actor of the team that has an unfinished action holding off a new
// move order (a team move under way, a fire action placed by its order).
bool ActorRunsOrder(const CAIActor* actor) { return actor != nullptr && actor->HasMoveBlockingAction(); }

// Busy: the team, a buddy team or a member runs an action that takes no
// cancel, or runs an order's action. Both questions go to the actors' own
// action lists each frame, so an order the player gave stays marked as long
// as the AI carries it out.
bool TeamOrMembersRunOrder(const CAITeam& team) {
  // The team is an actor with its own action list, so it is asked besides its soldiers.
  bool running = ActorRunsOrder(&team);
  team.ForEachMemberSoldier([&](const CAIActor* soldier) { running = running || ActorRunsOrder(soldier); });
  return running;
}
bool TeamBusy(const CAITeam& team) {
  if (team.HasNoCancelAction(true) || TeamOrMembersRunOrder(team)) return true;
  // An order given to just one buddy team marks the whole fire team busy. Entries may be null.
  for (const CAIBuddyTeam* buddy : team.buddy_teams)
    if (buddy != nullptr && TeamOrMembersRunOrder(*buddy)) return true;
  return false;
}
}  // namespace

// The timer restarts, so a second order during the wait gets the full time again.
void CHUDTeamRecord::MarkNewOrder() {
  order_flags |= kTeamRecordNewOrder;
  new_order_timer = 0.0f;
}

void CHUDTeamRecord::Update(bool team_busy, bool has_order, float seconds) {
  if (team_busy) order_flags |= kTeamRecordBusy;
  else order_flags &= ~kTeamRecordBusy;
  // Has to run before the shown bit is rewritten below: here it still holds the previous update's
  // answer, so shown without an order now means the order has ended, and the new-order mark goes
  // with it.
  if ((order_flags & kTeamRecordOrderShown) != 0 && !has_order) order_flags &= ~kTeamRecordNewOrder;
  if ((order_flags & kTeamRecordNewOrder) != 0) {
    // While the team has an order the mark stays and the timer stands still; only waiting counts.
    if (has_order) {
      order_flags |= kTeamRecordOrderShown;
      return;
    }
    // With updates of 0.5 s and no order, the sixth brings the timer to 3.0 and clears the mark.
    new_order_timer += seconds;
    if (new_order_timer >= kNewOrderSeconds) order_flags &= ~kTeamRecordNewOrder;
    order_flags &= ~kTeamRecordOrderShown;
    return;
  }
  if (has_order) order_flags |= kTeamRecordOrderShown;
  else order_flags &= ~kTeamRecordOrderShown;
}

CHUDTeamRecord* HUDTeamRecordOf(const CAITeam* team) {
  // Hash 0 is turned away because it marks a free slot and would match one.
  if (team == nullptr || team->GetNameHash() == 0) return nullptr;
  CHUDTeamRecord* free_record = nullptr;
  for (CHUDTeamRecord& record : g_records) {
    if (record.team == team->GetNameHash()) return &record;
    // The scan goes on past a free slot, since the team's own record may come later; binding at
    // the first gap could give one team two records.
    if (record.team == 0 && free_record == nullptr) free_record = &record;
  }
  if (free_record != nullptr) {
    free_record->team = team->GetNameHash();
    free_record->gps.Setup();
  }
  // Null when every slot is bound to another team, so callers must test the result.
  return free_record;
}

CHUDTeamRecord* FindHUDTeamRecord(const CAITeam* team) {
  if (team == nullptr || team->GetNameHash() == 0) return nullptr;
  for (CHUDTeamRecord& record : g_records)
    if (record.team == team->GetNameHash()) return &record;
  return nullptr;
}

void UpdateHUDTeamRecords(float seconds) {
  for (CHUDTeamRecord& record : g_records) {
    if (record.team == 0) continue;
    const CAITeam* team = CAIManager::Get().FindTeamByName(record.team);
    // A record whose team is not found keeps its binding, flags and timer, and goes on from there
    // if a team of that name turns up again.
    if (team == nullptr) continue;
    record.Update(TeamBusy(*team), team->HasCurrentOrder(), seconds);
  }
}

void ResetHUDTeamRecords() {
  for (CHUDTeamRecord& record : g_records) record.Reset();
}

CHUDTeamRecord* HUDTeamRecordSlots() { return g_records; }

int32_t HUDTeamRecordCount() {
  int32_t count = 0;
  for (const CHUDTeamRecord& record : g_records) count += record.team != 0;
  return count;
}

namespace {
CAITeam* SelectedRecordTeam() { return GetControlledUnitTeam(); }
}  // namespace

bool SelectedTeamCanTakeOrders() {
  CAITeam* team = SelectedRecordTeam();
  // The lookup binds a record if the team has none yet, so this query can take a slot; with the
  // table full it answers false.
  return team != nullptr && HUDTeamRecordOf(team) != nullptr && !team->HasNoCancelAction(true);
}

// The order test comes first because it also proves the team is not null before it is
// dereferenced.
bool SelectedTeamCanThrowGrenade() {
  // As the order test, and no member of the team or its buddy teams walks.
  return SelectedTeamCanTakeOrders() && !SelectedRecordTeam()->AnyMemberActionKind4to7();
}

bool SelectedTeamHasOrderFlag(uint32_t mask) {
  const CHUDTeamRecord* record = HUDTeamRecordOf(SelectedRecordTeam());
  // One matching bit is enough: mask 0x3 is true for flags 0x2.
  return record != nullptr && (record->order_flags & mask) != 0;
}

void SetSelectedTeamOrderFlag(uint32_t mask, bool on) {
  CHUDTeamRecord* record = HUDTeamRecordOf(SelectedRecordTeam());
  if (record == nullptr) return;
  // Busy and shown are worked out again by the record's next update, so a value set here for them
  // lasts only until then. Setting the new-order bit this way does not restart its timer, as
  // MarkNewOrder does.
  if (on) record->order_flags |= mask;
  else record->order_flags &= ~mask;
}

// Asks GetSelectedTeam, not the controlled unit's team, and reads the AI's order directly, so no
// record is bound.
bool SelectedTeamShowsOrderMarker() {
  const CAITeam* team = GetSelectedTeam();
  return team != nullptr && team->HasCurrentOrder();
}

namespace {

const CGroupManager::Group* GroupOf(uint32_t group_id) { return CGroupManager::Get().FindGroup(group_id); }

CCore* MemberCore(uint32_t member) { return CSpawnManager::Get().FindCore(member); }

}  // namespace

bool GroupHasLocalPlayerUnit(uint32_t group_id) {
  const CGroupManager::Group* group = GroupOf(group_id);
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (group == nullptr || local == nullptr) return false;
  for (uint32_t member : group->members) {
    const CCore* core = MemberCore(member);
    // One matching member settles it; members without a core are passed over.
    if (core != nullptr && core->player_id == local->player_id) return true;
  }
  return false;
}

CGameObject* GetGroupVehicle(uint32_t group_id) {
  // A true answer also proves that the group exists, which the dereference below relies on.
  if (!GroupHasLocalPlayerUnit(group_id)) return nullptr;
  const CGroupManager::Group* group = GroupOf(group_id);
  if (group->members.empty()) return nullptr;
  // Only the first member counts: a vehicle listed second gives null.
  const CCore* first = MemberCore(group->members.front());
  CAIActor* actor = first != nullptr ? first->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsVehicle() != nullptr ? actor->GetUnit() : nullptr;
}

namespace {

// Step 2 of the availability tests: the commanding team's leader is up and
// his group-member script stays.
bool GroupLeaderAvailable(uint32_t group_id) {
  const CGroupManager::Group* group = GroupOf(group_id);
  CAIActor* commanding = group != nullptr ? group->GetCommandingTeam() : nullptr;
  CAITeam* team = commanding != nullptr ? commanding->AsTeam() : nullptr;
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->IsOutOfAction()) return false;
  const CGroupMemberScript* script = leader->core != nullptr ? leader->core->GetGroupMemberScript() : nullptr;
  // A leader without a group-member script counts as staying.
  return script == nullptr || (!script->IsDespawned() && !script->IsLeaving());
}

}  // namespace

bool IsFireTeamAvailable(uint32_t group_id) {
  if (!GroupHasLocalPlayerUnit(group_id)) return false;
  // The vehicle is only asked when the leader fails, so a group whose leader is down stays
  // available while its vehicle is in action.
  if (GroupLeaderAvailable(group_id)) return true;
  const CGameObject* vehicle = GetGroupVehicle(group_id);
  const CAIActor* actor = vehicle != nullptr ? vehicle->GetAIActor() : nullptr;
  return actor != nullptr && !actor->IsOutOfAction();
}

bool IsFireTeamMovable(uint32_t group_id) {
  return GroupHasLocalPlayerUnit(group_id) && GroupLeaderAvailable(group_id);
}

void SetMovementCursor(bool on) {
  CCommandCursor& cursor = CCommandCursor::Get();
  if (on) {
    CHUDController& hud = CHUDController::Get();
    const CCore* unit = hud.ControlledUnit();
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
    const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
    // Tested before the soldier's null check, so a busy HUD goes inactive even when the controlled
    // unit is no soldier.
    if (hud.busy || (weapon != nullptr && weapon->IsMounted())) {
      CHUDStateMachine::Get().SetInactive();
      return;
    }
    if (soldier == nullptr) return;
    cursor.SetMode(kCursorActive, soldier->GetPosition());
    cursor.pending_path = CursorPath{};
    if (cursor.open_at_soldier[0] != 0) cursor.open_at_soldier[0] = cursor.open_at_soldier[1] = 0;
    return;
  }
  // Leaving early here also keeps the roster's mode as it is when the cursor was not open.
  if (cursor.mode == kCursorOff) return;
  cursor.SetMode(kCursorOff, GetControlledUnitPosition());
  CUnitRoster::Get().mode = CPlayerManager::Get().LocalFactionFlag() ? 0 : 1;
}
