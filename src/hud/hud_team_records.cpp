#include "hud/hud_team_records.h"

#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"
#include "hud/unit_selection.h"

namespace {
constexpr int32_t kRecords = 64;
CHUDTeamRecord g_records[kRecords];

// An actor of the team that has an unfinished action holding off a new
// move order (a team move under way, a fire action placed by its order).
bool ActorRunsOrder(const CAIActor* actor) { return actor != nullptr && actor->HasMoveBlockingAction(); }

// Busy: the team, a buddy team or a member runs an action that takes no
// cancel, or runs an order's action. Both questions go to the actors' own
// action lists each frame, so an order the player gave stays marked as long
// as the AI carries it out.
bool TeamOrMembersRunOrder(const CAITeam& team) {
  bool running = ActorRunsOrder(&team);
  team.ForEachMemberSoldier([&](const CAIActor* soldier) { running = running || ActorRunsOrder(soldier); });
  return running;
}
bool TeamBusy(const CAITeam& team) {
  if (team.HasNoCancelAction(true) || TeamOrMembersRunOrder(team)) return true;
  for (const CAIBuddyTeam* buddy : team.buddy_teams)
    if (buddy != nullptr && TeamOrMembersRunOrder(*buddy)) return true;
  return false;
}
}  // namespace

void CHUDTeamRecord::MarkNewOrder() {
  order_flags |= kTeamRecordNewOrder;
  new_order_timer = 0.0f;
}

void CHUDTeamRecord::Update(bool team_busy, bool has_order, float seconds) {
  if (team_busy) order_flags |= kTeamRecordBusy;
  else order_flags &= ~kTeamRecordBusy;
  if ((order_flags & kTeamRecordOrderShown) != 0 && !has_order) order_flags &= ~kTeamRecordNewOrder;
  if ((order_flags & kTeamRecordNewOrder) != 0) {
    if (has_order) {
      order_flags |= kTeamRecordOrderShown;
      return;
    }
    new_order_timer += seconds;
    if (new_order_timer >= kNewOrderSeconds) order_flags &= ~kTeamRecordNewOrder;
    order_flags &= ~kTeamRecordOrderShown;
    return;
  }
  if (has_order) order_flags |= kTeamRecordOrderShown;
  else order_flags &= ~kTeamRecordOrderShown;
}

CHUDTeamRecord* HUDTeamRecordOf(const CAITeam* team) {
  if (team == nullptr || team->GetNameHash() == 0) return nullptr;
  CHUDTeamRecord* free_record = nullptr;
  for (CHUDTeamRecord& record : g_records) {
    if (record.team == team->GetNameHash()) return &record;
    if (record.team == 0 && free_record == nullptr) free_record = &record;
  }
  if (free_record != nullptr) free_record->team = team->GetNameHash();
  return free_record;
}

void UpdateHUDTeamRecords(float seconds) {
  for (CHUDTeamRecord& record : g_records) {
    if (record.team == 0) continue;
    const CAITeam* team = CAIManager::Get().FindTeamByName(record.team);
    if (team == nullptr) continue;
    // Teams keep no order object yet: only the timer ends a new order.
    NoteStandIn("CAITeam::CurrentOrder");
    record.Update(TeamBusy(*team), false, seconds);
  }
}

void ResetHUDTeamRecords() {
  for (CHUDTeamRecord& record : g_records) record.Reset();
}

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
  return team != nullptr && HUDTeamRecordOf(team) != nullptr && !team->HasNoCancelAction(true);
}

bool SelectedTeamCanThrowGrenade() { return SelectedTeamCanTakeOrders(); }

bool SelectedTeamHasOrderFlag(uint32_t mask) {
  const CHUDTeamRecord* record = HUDTeamRecordOf(SelectedRecordTeam());
  return record != nullptr && (record->order_flags & mask) != 0;
}

void SetSelectedTeamOrderFlag(uint32_t mask, bool on) {
  CHUDTeamRecord* record = HUDTeamRecordOf(SelectedRecordTeam());
  if (record == nullptr) return;
  if (on) record->order_flags |= mask;
  else record->order_flags &= ~mask;
}

bool SelectedTeamShowsOrderMarker() {
  if (GetSelectedTeam() == nullptr) return false;
  // Teams keep no current order object yet, so none shows its marker.
  NoteStandIn("CAITeam::CurrentOrder");
  return false;
}
