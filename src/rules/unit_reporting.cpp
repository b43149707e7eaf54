/*
 * Keeps the ordered list of reports the player can pick from and drives the menu over it. The Add
 * functions build an entry through Append and end in Finish, which binds the texts to numbered UI
 * variables. Once a frame Update drops entries whose trigger is set, works out which remain
 * visible and announces new ones, and then compares the requested and shown bytes of the shared
 * g_state. The menu functions move one selection index over the visible entries and only record a
 * choice; ApplyReport later sets the trigger and gives the order. CreateUnitReportingState must
 * run before the request bytes can do anything.
 */
#include "rules/unit_reporting.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/actor_handle.h"
#include "app/game_status.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_team_records.h"
#include "hud/selected_team.h"
#include "hud/unit_roster.h"
#include "input/input_map_table.h"
#include "net/game_messages.h"
#include "rules/faction_manager.h"
#include "script/expression.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/npc/order_params.h"
#include "script/script_manager.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "world/objectives.h"
#include "ui/ui_widget.h"
#include "world/core.h"

namespace {

// Null until CreateUnitReportingState runs. Update, Clear and RequestMenu test it, so the list
// itself works without it.
UnitReportingState* g_state = nullptr;

// What a menu line beyond the reports shows.
char16_t g_empty_line[1] = {0};

}  // namespace

CExpression* CReportList::WatchTrigger(uint32_t name_hash) {
  CExpression* expression = CScriptManager::Get().GetTrigger(name_hash).Get();
  if (expression == nullptr) {
    expression = CManualTrigger::FindByName(name_hash);
    if (expression == nullptr) {
      // The manager keeps the new trigger's first reference.
      CTrigger made = CManualTrigger::Create(false, true, name_hash);
      expression = made.Get();
    }
  }
  if (expression == nullptr) return nullptr;
  expression->AddWatcher();
  // The raw pointer stays in the report after this call, so it needs a reference of its own,
  // paired with the Release in UnwatchTrigger.
  expression->AddRef();
  return expression;
}

// The pointer is cleared through the reference, so a second call on the same field does nothing.
// The watcher goes before the reference because Release may give up the last hold on the object.
void CReportList::UnwatchTrigger(CExpression*& expression) {
  if (expression == nullptr) return;
  expression->RemoveWatcher();
  expression->Release();
  expression = nullptr;
}

namespace {

// UnitReport has no destructor that drops its watches, so this must run before an entry is erased,
// or its watchers and references stay behind. Moving an entry inside the vector only copies the
// raw pointers and leaves the counts right.
void ReleaseReport(UnitReport& report) {
  CReportList::UnwatchTrigger(report.entry_watch);
  CReportList::UnwatchTrigger(report.set_watch);
  report.groups.clear();
  report.entered_teams.clear();
}

CCore* ControlledCore() { return CHUDController::Get().ControlledUnit(); }

// A null at any step passes through to the result, so callers need a single test.
CAISoldier* ControlledSoldier() {
  CCore* core = ControlledCore();
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The player's fire team: his soldier's team, then that team's fire team.
CAITeam* PlayerFireTeam() {
  CAISoldier* soldier = ControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

bool Contains(const std::vector<uint32_t>& values, uint32_t value) {
  for (uint32_t held : values)
    if (held == value) return true;
  return false;
}

bool Replaying() { return CGameStatus::Get().HasPlayback(); }

}  // namespace

// A later call clears the same block instead of allocating again, so pointers already handed out
// stay valid.
UnitReportingState* CreateUnitReportingState() {
  if (g_state == nullptr) g_state = new (MemAlloc(sizeof(UnitReportingState))) UnitReportingState;
  *g_state = UnitReportingState{};
  return g_state;
}

UnitReportingState* GetUnitReportingState() { return g_state; }

CReportList& CReportList::Get() {
  static CReportList list;
  return list;
}

// --- Orders ---------------------------------------------------------------------------

void ReportOrder::Execute(uint32_t entity) const {
  if (give_order == 0) return;
  COrderParams params;
  // Without an area the three fields keep the defaults of COrderParams.
  if (has_area != 0) {
    params.areaTransform = area;
    params.areaHalfExtents = half_sizes;
    params.hasArea = 1;
  }
  params.orderKind = static_cast<uint32_t>(order);
  params.moveType = static_cast<uint32_t>(move_type);
  params.path = path;
  params.followedEntity = entity;
  const bool given = CGroupManager::Get().AssignUnit(group, params);
  LOG_INFO(logcat::kScript, "report order %d for group 0x%08X (entity 0x%08X): %s", order, group, entity,
           given ? "given" : "no such group");
}

// --- Building -------------------------------------------------------------------------

UnitReport& CReportList::Append(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                bool remove_when_set, uint32_t cinematic) {
  UnitReport report;
  // Incremented before use, so the first id is 1 and 0 stays free as the "nothing selected" answer
  // of GetSelectedReportId.
  report.id = ++next_report_id_;
  report.text_key = text_key;
  if (const char16_t* text = GetLocalizedText(text_key)) {
    uint32_t n = 0;
    // Copies at most 63 characters and leaves room for the terminator: a text of 70 characters
    // keeps its first 63 and gets the 0 at index 63. With no localized text the zeroed array
    // remains, which reads as an empty line.
    for (; n + 1 < UnitReport::kTextCapacity && text[n] != 0; ++n) report.text[n] = text[n];
    report.text[n] = 0;
  }
  report.set_trigger = set_trigger;
  report.remove_when_set = remove_when_set ? 1 : 0;
  report.visible = 1;
  report.cinematic = cinematic;
  // Starting as kPlayed keeps UpdateReports from announcing a report that has no cinematic.
  report.state = cinematic != 0 ? UnitReport::kNew : UnitReport::kPlayed;
  if (waypoint != nullptr) report.waypoint = *waypoint;
  if (set_trigger != 0) report.set_watch = WatchTrigger(set_trigger);
  // The push may reallocate the vector, which invalidates references and pointers to earlier
  // reports. The returned reference is good only until the list changes again.
  reports_.push_back(std::move(report));
  return reports_.back();
}

// Call it once the caller has filled its own fields, since the log line reads box_report. It
// neither adds nor removes entries.
void CReportList::Finish(UnitReport& report) {
  LOG_INFO(logcat::kScript, "report 0x%08X added (id %u, sets 0x%08X%s)", report.text_key, report.id,
           report.set_trigger, report.box_report != 0 ? ", team entry" : "");
  RefreshReportingText();
}

uint32_t CReportList::AddReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                bool remove_when_set, std::vector<uint32_t> groups, const ReportOrder& order,
                                uint32_t cinematic) {
  UnitReport& report = Append(waypoint, text_key, set_trigger, remove_when_set, cinematic);
  report.groups = std::move(groups);
  report.order = order;
  Finish(report);
  return report.id;
}

uint32_t CReportList::AddFactionReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                       bool remove_when_set, uint32_t faction, uint32_t cinematic) {
  UnitReport& report = Append(waypoint, text_key, set_trigger, remove_when_set, cinematic);
  report.faction = faction;
  Finish(report);
  return report.id;
}

uint32_t CReportList::AddBoxReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                   bool remove_when_set, std::vector<uint32_t> groups, uint32_t box_trigger,
                                   bool must_stay_in_box, bool give_to_all, const ReportOrder& order,
                                   uint32_t cinematic) {
  UnitReport& report = Append(waypoint, text_key, set_trigger, remove_when_set, cinematic);
  report.groups = std::move(groups);
  report.box_report = 1;
  report.box_trigger = box_trigger;
  report.must_stay_in_box = must_stay_in_box ? 1 : 0;
  report.give_to_all = give_to_all ? 1 : 0;
  report.order = order;
  Finish(report);
  // Finish leaves the list's entries in place, so the last one is still the report just built.
  UnitReport& listed = reports_.back();
  listed.entry_watch = WatchTrigger(box_trigger);
  return listed.id;
}

// Must follow every change of the list, because text lies inside the report and its address
// changes when entries shift or the vector grows. Lines are numbered from 1 in list order, hidden
// reports included, so index 0 is ReportingText1, in step with IsLineVisible.
void CReportList::RefreshReportingText() {
  CUIRegistry& registry = CUIRegistry::Get();
  char name[32];
  uint32_t line = 1;
  for (UnitReport& report : reports_) {
    // The longest name is 13 letters, 10 digits and the terminator, 24 bytes in all, so it fits
    // the buffer.
    std::snprintf(name, sizeof name, "ReportingText%u", line++);
    registry.Add(CUIRegistry::kTextVariables, CrcString(0, name), CUIValue(report.text, UnitReport::kTextCapacity));
  }
  // A line beyond the reports shows the empty text, never a report gone.
  for (uint32_t i = static_cast<uint32_t>(reports_.size()) + 1; i <= bound_lines_; ++i) {
    std::snprintf(name, sizeof name, "ReportingText%u", i);
    registry.Add(CUIRegistry::kTextVariables, CrcString(0, name), CUIValue(g_empty_line, 1));
  }
  if (reports_.size() > bound_lines_) bound_lines_ = static_cast<uint32_t>(reports_.size());
}

void CReportList::RemoveAt(size_t index) {
  ReleaseReport(reports_[index]);
  reports_.erase(reports_.begin() + static_cast<std::ptrdiff_t>(index));
  // Runs after the erase because SelectPrevious works on the shortened list. With selection 2 and
  // entry 1 removed, the selected report has slid to index 1 and the step back lands on it again
  // if it is visible. If the selected entry itself went, the nearest visible one before it is
  // taken, wrapping to the end.
  if (static_cast<int32_t>(index) <= selection) SelectPrevious();
  RefreshReportingText();
}

bool CReportList::RemoveReport(uint32_t text_key) {
  for (size_t i = 0; i < reports_.size(); ++i) {
    if (reports_[i].text_key != text_key) continue;
    LOG_INFO(logcat::kScript, "report 0x%08X (id %u) withdrawn", text_key, reports_[i].id);
    RemoveAt(i);
    return true;
  }
  return false;
}

void CReportList::Clear() {
  TraceCall("CReportList::Clear");
  // Has to come before the vector is cleared, as clearing alone would not give back the watches.
  for (UnitReport& report : reports_) ReleaseReport(report);
  reports_.clear();
  chosen_entity = 0;
  chosen = 0;
  chosen_id = 0xFFFFFFFFu;
  if (g_state != nullptr) g_state->bytes[UnitReportingState::kRequest] = g_state->bytes[UnitReportingState::kShown] = 0;
  count = 0;
  selection = -1;
  next_report_id_ = 0;
  close_requested = 0;
  // The list is empty by now while bound_lines_ keeps its value, so every line bound earlier is
  // switched to the empty text.
  RefreshReportingText();
}

// --- The frame ------------------------------------------------------------------------

void CReportList::Update() {
  TraceCall("CReportList::Update");
  UpdateReports();
  // Comes after UpdateReports, whose removals may have moved the selection.
  if (CUIManager::Get().CurrentScreen() != kReportingScreen) selection = -1;
  if (g_state == nullptr) return;
  uint8_t* bytes = g_state->bytes;
  const bool requested = bytes[UnitReportingState::kRequest] != 0;
  if (requested == (bytes[UnitReportingState::kShown] != 0)) return;
  // Closing takes effect at once. A request to open stays pending while the menu may not be used
  // and is tried again on each Update.
  if (!requested) {
    bytes[UnitReportingState::kShown] = 0;
  } else if (CanUseReportingMenu()) {
    bytes[UnitReportingState::kShown] = 1;
  }
}

int32_t CReportList::UpdateReports() {
  const uint32_t previous = count;
  count = 0;
  CScriptManager& scripts = CScriptManager::Get();
  // The index advances only past entries that stay: after a removal the next report has slid into
  // the same place.
  for (size_t i = 0; i < reports_.size();) {
    UnitReport& report = reports_[i];
    bool set = false;
    if (report.remove_when_set != 0 && CManualTrigger::GetValueByName(report.set_trigger, set) && set) {
      LOG_INFO(logcat::kScript, "report 0x%08X (id %u) leaves: its trigger is set", report.text_key, report.id);
      RemoveAt(i);
      continue;
    }
    CTrigger entry;
    if (report.box_report != 0) entry = scripts.GetTrigger(report.box_trigger);
    const bool visible = IsReportVisible(report, entry.Get());
    report.visible = visible ? 1 : 0;
    if (visible) {
      ++count;
      // The state changes along with the sending, so later frames do not announce the report
      // again. During playback nothing is sent and the report stays kNew. The entity remains 0
      // when the controlled unit is not spawned.
      if (report.state == UnitReport::kNew && !Replaying()) {
        uint32_t entity = 0;
        GetControlledEntityId(entity);
        SendGameMessage28(report.id, entity);
        report.state = UnitReport::kAnnounced;
        LOG_INFO(logcat::kScript, "report 0x%08X (id %u) announced for entity 0x%08X", report.text_key, report.id,
                 entity);
      }
    }
    ++i;
  }
  CUnitRoster& roster = CUnitRoster::Get();
  if (count == 0) {
    roster.reports_pending = 0;
    roster.radio_pulse_on = 0;
  } else if (count > previous) {
    roster.reports_pending = 1;
    roster.radio_pulse_on = 1;
    roster.radio_pulse_left = static_cast<float>(HUDSettings.PulseCount);
  }
  return static_cast<int32_t>(count);
}

// All conditions must hold, and without a controlled soldier nothing is visible. Although const,
// it changes the report through CheckTeamEntry. That call comes last, so an entry is not recorded
// while the group or faction test fails.
bool CReportList::IsReportVisible(UnitReport& report, CExpression* entry) const {
  CCore* unit = ControlledCore();
  CAISoldier* soldier = ControlledSoldier();
  if (soldier == nullptr) return false;
  if (!report.groups.empty()) {
    bool member = false;
    for (uint32_t group : report.groups) member = member || CGroupManager::Get().IsUnitInGroup(group, unit);
    if (!member) return false;
  }
  if (report.faction != 0) {
    CFactionManager& factions = CFactionManager::Get();
    // A faction name the manager does not know places no restriction on the report.
    if (factions.FindFaction(report.faction) != nullptr) {
      const CFaction* own = factions.FindFactionOfObject(soldier);
      if (own == nullptr || own->name != report.faction) return false;
    }
  }
  if (report.box_report == 0) return true;
  if (!CheckTeamEntry(report, entry)) return false;
  // For these two kinds the answer of CheckTeamEntry is enough, and it does not fill entered_teams
  // for them: must_stay_in_box is judged from the current unit list, and with give_to_all one
  // entry counts for every fire team.
  if (report.must_stay_in_box != 0 || report.give_to_all != 0) return true;
  return Contains(report.entered_teams, CActorHandle::FromActor(PlayerFireTeam()));
}

bool CReportList::CheckTeamEntry(UnitReport& report, CExpression* entry) const {
  CAITeam* fire_team = PlayerFireTeam();
  if (ControlledSoldier() == nullptr || fire_team == nullptr) return false;
  const uint32_t handle = CActorHandle::FromActor(fire_team);
  bool result = false;
  bool seen = false;
  if (report.must_stay_in_box == 0 && report.entered != 0) {
    result = true;
  } else if (entry != nullptr) {
    if (CList<CCore*>* units = entry->GetUnitList()) {
      for (CCore* unit : *units) {
        CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
        CAISoldier* member = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
        CAITeam* team = member != nullptr ? member->GetTeam() : nullptr;
        // One member of the player's fire team among the trigger's units is enough; the loop stops
        // at the first.
        if (team == nullptr || team->GetFireTeam() != fire_team) continue;
        seen = result = true;
        if (report.must_stay_in_box == 0 && report.give_to_all == 0 && !Contains(report.entered_teams, handle))
          report.entered_teams.push_back(handle);
        break;
      }
    }
  }
  // Once set, this flag is never taken back here. Reports with must_stay_in_box record it too, but
  // their result ignores it.
  report.entered = (report.entered != 0 || seen) ? 1 : 0;
  return result;
}

bool CReportList::CanUseReportingMenu() const { return CObjectiveManager::DisplayMayShow(); }

// --- The menu -------------------------------------------------------------------------

void CReportList::ResetSelection() {
  selection = -1;
  close_requested = 0;
  for (size_t i = 0; i < reports_.size(); ++i) {
    if (reports_[i].visible == 0) continue;
    selection = static_cast<int32_t>(i);
    return;
  }
}

// Steps forward to the next visible report and wraps once. With visible flags 1, 0, 1 and
// selection 2, it reaches 3, restarts from -1 and stops at 0. From -1 it finds the first visible
// report. The wrapped flag ends the search when none is visible, leaving -1.
void CReportList::SelectNext() {
  const int32_t n = static_cast<int32_t>(reports_.size());
  if (selection >= n) return;
  bool wrapped = false;
  for (;;) {
    ++selection;
    if (selection >= n) {
      selection = -1;
      if (wrapped) return;
      wrapped = true;
      continue;
    }
    if (reports_[static_cast<size_t>(selection)].visible != 0) return;
  }
}

// Mirror of SelectNext, with two differences: a negative selection stays as it is, and a search
// that finds nothing ends at the list size instead of -1. Readers of the selection must therefore
// check both bounds. With visible flags 1, 0, 1 and selection 0, it wraps to 3 and stops at 2.
void CReportList::SelectPrevious() {
  const int32_t n = static_cast<int32_t>(reports_.size());
  if (selection < 0) return;
  bool wrapped = false;
  for (;;) {
    --selection;
    if (selection < 0) {
      selection = n;
      if (wrapped) return;
      wrapped = true;
      continue;
    }
    if (selection < n && reports_[static_cast<size_t>(selection)].visible != 0) return;
  }
}

uint32_t CReportList::GetSelectedReportId() const {
  if (selection < 0 || selection >= static_cast<int32_t>(reports_.size())) return 0;
  return reports_[static_cast<size_t>(selection)].id;
}

void CReportList::UpdateReportingMenu() {
  // Cleared on every call, so the request to close must be read before the next one.
  close_requested = 0;
  if (!CanUseReportingMenu()) return;
  if (LatchButtonPress(kMenuAction) || LatchButtonPress(kMenuStart)) {
    // Without a valid selection the press chooses nothing and the screen is not asked to close.
    if (selection < 0 || selection >= static_cast<int32_t>(reports_.size())) return;
    const UnitReport& report = reports_[static_cast<size_t>(selection)];
    chosen_id = report.id;
    // Zeroed first because GetControlledEntityId leaves its argument alone when no spawned unit is
    // controlled; otherwise the entity of an earlier choice would remain.
    chosen_entity = 0;
    GetControlledEntityId(chosen_entity);
    chosen = 1;
    close_requested = 1;
    LOG_INFO(logcat::kScript, "report 0x%08X (id %u) chosen for entity 0x%08X", report.text_key, report.id,
             chosen_entity);
  } else if (LatchButtonPress(kMenuLeft)) {
    SelectPrevious();
  } else if (LatchButtonPress(kMenuRight)) {
    SelectNext();
  }
}

void CReportList::CollectMapPositions(std::vector<Vector3>& selected, std::vector<Vector3>& others) const {
  for (size_t i = 0; i < reports_.size(); ++i) {
    const UnitReport& report = reports_[i];
    // Testing x is enough, since a missing waypoint has 10000000000 on every axis, above the limit
    // of 100000000. The negated comparison also rejects a NaN.
    if (report.visible == 0 || !(report.waypoint.x < UnitReport::kMapLimit)) continue;
    (static_cast<int32_t>(i) == selection ? selected : others).push_back(report.waypoint);
  }
}

bool CReportList::IsLineVisible(const CUIWidget* line) const {
  const int32_t index = line != nullptr ? CUIWidget::IndexInParent(line) : -1;
  if (index < 0 || index >= static_cast<int32_t>(reports_.size())) return false;
  return reports_[static_cast<size_t>(index)].visible != 0;
}

void CReportList::RequestMenu(bool value, bool also_shown) {
  if (g_state == nullptr) return;
  // Only opening is refused during playback; closing still goes through.
  if (value && Replaying()) return;
  g_state->bytes[UnitReportingState::kRequest] = value ? 1 : 0;
  // Writing both bytes alike leaves Update nothing to reconcile, so an opening made this way does
  // not pass through CanUseReportingMenu there.
  if (also_shown) g_state->bytes[UnitReportingState::kShown] = value ? 1 : 0;
}

void CReportList::GetControlledEntityId(uint32_t& out) const {
  const CCore* core = ControlledCore();
  if (core != nullptr && core->GetSpawnState() == CCore::kSpawned) out = core->entity_id;
}

// The pointer is good only until the list changes, as entries are stored by value in the vector.
UnitReport* CReportList::FindReport(uint32_t id) {
  for (UnitReport& report : reports_)
    if (report.id == id) return &report;
  return nullptr;
}

// --- Messages -------------------------------------------------------------------------

void CReportList::ApplyReport(uint32_t report_id, uint32_t unit_id) {
  for (const UnitReport& report : reports_) {
    if (report.id != report_id) continue;
    // The report stays in the list here; one with remove_when_set leaves in a later UpdateReports,
    // when its trigger reads as set.
    CManualTrigger::SetByName(report.set_trigger, true, unit_id);
    LOG_INFO(logcat::kScript, "report 0x%08X used by unit 0x%08X; sets 0x%08X", report.text_key, unit_id,
             report.set_trigger);
    // Working on a copy keeps the order intact even if the list changes while it is being given.
    const ReportOrder order = report.order;
    order.Execute(unit_id);
    return;
  }
}
