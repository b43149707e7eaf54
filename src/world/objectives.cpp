/*
 * Keeps an ordered list of pointers to mission objectives it does not own, and a selection stored
 * as a position in that list. Stepping the selection tests each objective against the unit the
 * player controls at that moment, and the per-frame update makes a selection when there is none.
 * The same update lets the shown flag follow the requested flag, at once when hiding but only
 * after a check of the player's situation when showing. Localized texts are copied into static
 * buffers before they are bound to UI variables. Generic objectives take their names from one
 * shared counter, which is the only state the snapshot code here saves.
 */
#include "world/objectives.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_status.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/locale/localized_text.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/hud_team_records.h"
#include "hud/selected_team.h"
#include "input/input_map_table.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_registry.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

uint32_t g_name_counter = 0;

// The published texts: one buffer per list position, outside the engine
// heap, so a variable never points into a level's freed text table.
char16_t g_texts[kObjectiveTextSlots][kObjectiveTextCapacity] = {};

// Copies at most 255 characters and then writes the terminator, so longer text is cut. Null text
// gives an empty string.
void CopyText(char16_t* out, const char16_t* text) {
  int i = 0;
  if (text != nullptr)
    for (; i < kObjectiveTextCapacity - 1 && text[i] != 0; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// The counter is raised before it is used, so after a reset to 0 the first name is the hash of
// "GenericObject_1". Derived objectives also take a number here, so names depend on the order of
// construction.
CGenericObjective::CGenericObjective() {
  char text[32];
  std::snprintf(text, sizeof text, "GenericObject_%u", ++g_name_counter);
  name = CrcString(0, text);
}

// A unit that is null or has no AI actor still reaches the group manager, as a null core.
bool CGenericObjective::IsForUnit(const CGameObject* unit) const {
  if (group == kObjectiveGroupAny) return true;
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return CGroupManager::Get().IsUnitInGroup(group, actor != nullptr ? actor->core : nullptr);
}

// Replaces the group test of the base class entirely, so the group field has no effect here. A
// negative player id is rejected before the record lookup.
bool CScoreZoneObjective::IsForUnit(const CGameObject* unit) const {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (actor == nullptr || actor->core == nullptr || actor->core->player_id < 0) return false;
  const CPlayerRecord* record = CPlayerManager::Get().FindPlayerById(actor->core->player_id);
  return record != nullptr && record->flag_carrier != 0;
}

uint32_t CGenericObjective::NameCounter() { return g_name_counter; }
void CGenericObjective::SetNameCounter(uint32_t value) { g_name_counter = value; }

CObjectiveManager& CObjectiveManager::Get() {
  static CObjectiveManager manager;
  return manager;
}

// The object the player controls: the vehicle its unit drives, else the
// unit's soldier.
const CGameObject* CObjectiveManager::PlayerUnit() {
  const CCore* core = CHUDController::Get().ControlledUnit();
  if (core == nullptr) return nullptr;
  if (const CGameObject* vehicle = core->GetVehicle()) return vehicle;
  return core->GetHuman();
}

// Duplicates are not checked: an objective added twice is listed twice and needs two Remove calls
// before it may be freed.
void CObjectiveManager::Add(CObjective* objective) {
  if (objective != nullptr) objectives_.push_back(objective);
}

bool CObjectiveManager::Remove(CObjective* objective) {
  auto it = std::find(objectives_.begin(), objectives_.end(), objective);
  if (it != objectives_.end()) objectives_.erase(it);
  // A selection past the end would name an objective that is gone.
  if (current_index >= Count()) current_index = Count() - 1;
  return true;
}

CObjective* CObjectiveManager::FindByName(uint32_t name_hash) const {
  for (CObjective* objective : objectives_)
    if (objective->GetName() == name_hash) return objective;
  return nullptr;
}

void CObjectiveManager::DeactivateAll() {
  for (CObjective* objective : objectives_) objective->SetActive(false);
}

// Runs through the whole list, so every objective sharing the name goes inactive, whereas
// FindByName stops at the first.
void CObjectiveManager::DeactivateByName(uint32_t name_hash) {
  for (CObjective* objective : objectives_)
    if (objective->GetName() == name_hash) objective->SetActive(false);
}

int32_t CObjectiveManager::CountFlagged() const {
  int32_t count = 0;
  for (const CObjective* objective : objectives_) count += objective->IsActive() ? 1 : 0;
  return count;
}

// Callers may pass -1 or a position past the end and get null. The list is linked, so each call
// walks from its start.
CObjective* CObjectiveManager::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  auto it = objectives_.begin();
  std::advance(it, index);
  return *it;
}

uint32_t CObjectiveManager::GetCurrentDescription() const {
  const CObjective* objective = At(current_index);
  return objective != nullptr ? objective->GetDescription() : 0;
}

// The player's unit is looked up anew for each test, so entering or leaving a vehicle can change
// which objectives qualify.
bool CObjectiveManager::Qualifies(const CObjective* objective) const {
  return objective != nullptr && objective->IsActive() && objective->IsForUnit(PlayerUnit());
}

void CObjectiveManager::SelectFirst() {
  current_index = -1;
  int32_t position = 0;
  for (const CObjective* objective : objectives_) {
    if (Qualifies(objective)) {
      current_index = position;
      return;
    }
    ++position;
  }
}

// The search ends at the first qualifying entry or once it is back at its start. With three
// entries, index 2 and only entry 0 qualifying, it goes 3, -1, 0 and stops. If nothing qualifies,
// the index ends where it began, even on an entry that no longer qualifies.
void CObjectiveManager::SelectNext() {
  const int32_t count = Count();
  if (current_index >= count) return;
  const int32_t start = current_index;
  bool wrapped = false;
  for (;;) {
    if (wrapped && current_index == start) return;
    ++current_index;
    if (current_index >= count) {
      // Wrapping goes to -1 and not 0, so the next increment tests entry 0. It also ends a search
      // that began at -1, including one over an empty list.
      current_index = -1;
      wrapped = true;
      continue;
    }
    if (Qualifies(At(current_index))) return;
  }
}

// Does nothing without a selection. From index 0 of three entries it goes to -1, wraps to 3 and
// then tests entry 2.
void CObjectiveManager::SelectPrevious() {
  const int32_t count = Count();
  if (current_index < 0 || current_index > count) return;
  const int32_t start = current_index;
  bool wrapped = false;
  for (;;) {
    if (wrapped && current_index == start) return;
    --current_index;
    if (current_index < 0) {
      current_index = count;
      wrapped = true;
      continue;
    }
    if (current_index < count && Qualifies(At(current_index))) return;
  }
}

void CObjectiveManager::HandleMenuInput() {
  // Cleared on every call, so a request to leave must be read before the next call.
  leave_requested = false;
  if (LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuStart)) {
    leave_requested = true;
    return;
  }
  if (LatchButtonPress(kMenuLeft)) {
    SelectPrevious();
    return;
  }
  if (LatchButtonPress(kMenuRight)) SelectNext();
}

void CObjectiveManager::PublishTexts() {
  TraceCall("CObjectiveManager::PublishTexts");
  CUIRegistry& registry = CUIRegistry::Get();
  const CGameObject* unit = PlayerUnit();
  int n = 0;
  for (const CObjective* objective : objectives_) {
    // Counted before the unit test so that numbers match list positions: if the second of three is
    // not for the unit, only ObjectiveText1 and ObjectiveText3 are bound by this call. Inactive
    // objectives are published too.
    ++n;
    if (n > kObjectiveTextSlots) break;
    if (!objective->IsForUnit(unit)) continue;
    char16_t* buffer = g_texts[n - 1];
    CopyText(buffer, GetLocalizedText(objective->GetDescription()));
    char name[32];
    std::snprintf(name, sizeof name, "ObjectiveText%d", n);
    registry.AddByName(CUIRegistry::kTextVariables, name, CUIValue(buffer, kObjectiveTextCapacity));
  }
}

bool CObjectiveManager::DisplayMayShow() {
  // The leader's command id that a waiting team's display may take.
  constexpr int32_t kDisplayCommandId = 36;
  // 1./2. The player's fire team, with the HUD's record of it, and its
  // leader free for the display (a new order of the player shown and the
  // leader idle) or riding / carrying.
  if (CAITeam* team = GetSelectedTeam()) {
    // Without a HUD record the leader stays null, and only the vehicle test below can allow the
    // display.
    const CHUDTeamRecord* record = HUDTeamRecordOf(team);
    const CAISoldier* leader = record != nullptr ? team->GetLeaderSoldier() : nullptr;
    if (leader != nullptr) {
      if ((record->order_flags & kTeamRecordNewOrder) != 0 && leader->IsFreeOrBoundTo(kDisplayCommandId)) return true;
      if (leader->IsCharacterLinked()) return true;
    }
  }
  // 3. The player drives a vehicle.
  const CGameObject* unit = PlayerUnit();
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr && actor->AsVehicle() != nullptr;
}

void CObjectiveManager::Update() {
  TraceCall("CObjectiveManager::Update");
  // Active objectives may all concern other units. SelectNext then leaves -1, and the search is
  // repeated on the next update.
  if (CountFlagged() > 0 && current_index < 0) SelectNext();
  if (display_requested == display_shown) return;
  if (display_requested == 0) {
    display_shown = 0;
    return;
  }
  // A refused request stays pending and is tried again on each update until it is allowed or
  // withdrawn.
  if (DisplayMayShow()) display_shown = 1;
}

void CObjectiveManager::SetDisplayRequest(bool show, bool immediate) {
  if (CGameStatus::Get().HasPlayback()) return;
  display_requested = show ? 1 : 0;
  // An immediate request skips the DisplayMayShow test.
  if (immediate) display_shown = display_requested;
}

void CObjectiveManager::ClearLevel() {
  TraceCall("CObjectiveManager::ClearLevel");
  Reset();
}

void CObjectiveManager::Reset() {
  // Emptied before the console's objectives are freed, so the list holds no pointer to them when
  // they go.
  objectives_.clear();
  ReleaseConsoleObjectives();
  highlight = display_requested = display_shown = new_objective = 0;
  current_index = -1;
  leave_requested = false;
  // UI variables may still point at these buffers, so they are blanked in place and read as empty
  // text.
  for (auto& text : g_texts) text[0] = 0;
}

void CObjectiveManager::StartLevel() { CGenericObjective::SetNameCounter(0); }

void CObjectiveManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CObjectiveManager::Serialize");
  if (pass == 4) {
    stream.WriteBits(CGenericObjective::NameCounter(), 32);
  } else if (pass == 5) {
    // Taking the smaller value makes a position past the end count as nothing left to read. With a
    // size of 100 and a position of 80, 20 remain, fewer than the 32 needed, and the counter keeps
    // its value.
    if (stream.GetSize() - std::min(stream.GetSize(), stream.GetPosition()) < 32) return;
    CGenericObjective::SetNameCounter(stream.ReadBits(32));
  }
}
