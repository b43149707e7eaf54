#include "hud/unit_roster.h"

#include "app/game_state.h"
#include "core/containers/list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/unit_roles.h"
#include "rules/faction_manager.h"
#include "world/core.h"

namespace {
constexpr uint32_t kFont = CrcStringConst("CONSOLE");
constexpr uint32_t kLitColour = 0xFFFFFFFFu;
constexpr uint32_t kDimColour = 0x80A0A0A0u;

uint32_t KeyOf(const CCore* unit) { return unit != nullptr ? unit->GetNameHash() : 0; }

// The block stops (no update, no draw) while one of these holds.
bool Stopped(const CUnitRoster& roster) {
  const CHUDController& hud = CHUDController::Get();
  return roster.hidden != 0 || (hud.flag_word & CHUDController::kCinematicLayout) != 0 ||
         hud.spectator_state != CHUDController::kPlaying || hud.ControlledUnit() == nullptr;
}
}  // namespace

int32_t MemberSlotToDPadArm(int32_t team_slot) {
  switch (team_slot) {
    case 3: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return 0;
  }
}
int32_t DPadArmToMemberSlot(int32_t arm) {
  switch (arm) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    default: return 4;
  }
}

CUnitRoster& CUnitRoster::Get() {
  static CUnitRoster roster;
  return roster;
}

int32_t CUnitRoster::FindSlot(const CCore* unit) const {
  const uint32_t key = KeyOf(unit);
  if (key == 0) return kSlots;
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i].unit == key) return i;
  return kSlots;
}

void CUnitRoster::AddUnit(const CCore* unit) {
  const uint32_t key = KeyOf(unit);
  if (key == 0) return;
  for (const Slot& slot : slots)
    if (slot.in_use && slot.unit == key) return;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i].in_use) continue;
    slots[i].in_use = 1;
    slots[i].unit = key;
    slots[i].label = kFirstLabel + i;
    return;
  }
}

void CUnitRoster::RemoveUnit(const CCore* unit) {
  const int32_t i = FindSlot(unit);
  if (i >= kSlots) return;
  slots[i].in_use = 0;
  slots[i].unit = 0;
  slots[i].in_group = 1;
  slots[i].posse_follows = 0;
}

void CUnitRoster::SelectUnit(const CCore* unit, bool add) {
  const uint32_t key = KeyOf(unit);
  if (key == 0) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < kSlots; ++i) {
      if (slots[i].in_use && slots[i].unit == key) {
        selected_slot = i;
        return;
      }
    }
    if (!add) return;
    AddUnit(unit);
    add = false;
  }
}

void CUnitRoster::SetSelectedMember(int32_t team_slot) { selected_member_arm = MemberSlotToDPadArm(team_slot); }

bool CUnitRoster::IsInGroup(const CCore* unit) const {
  const int32_t i = FindSlot(unit);
  return i < kSlots && slots[i].in_group != 0;
}
void CUnitRoster::ToggleInGroup(const CCore* unit) {
  const int32_t i = FindSlot(unit);
  if (i < kSlots) slots[i].in_group = slots[i].in_group != 0 ? 0 : 1;
}
void CUnitRoster::SetPosseFollow(const CCore* unit, bool follows) {
  const int32_t i = FindSlot(unit);
  if (i < kSlots) slots[i].posse_follows = follows ? 1 : 0;
}

void CUnitRoster::CollectGroupedUnits(CList<CCore*>& out) const {
  for (const Slot& slot : slots) {
    if (!slot.in_group || slot.unit == 0) continue;
    if (CCore* unit = FindCoreByKey(slot.unit)) out.PushBack(unit);
  }
}

void CUnitRoster::InitLevel() {
  TraceCall("CUnitRoster::InitLevel");
  const CFaction* faction = GetLocalPlayerFaction();
  mode = faction != nullptr && faction->squad_interface != 0 ? 0 : 1;
  current_team_name = 0;
  selected_member_arm = 0;
  hidden = 0;
  lit_team = -1;
  for (int32_t i = 0; i < kSlots; ++i) {
    team_names[i] = faction != nullptr ? faction->fire_teams[i] : 0;
    CHUDWidget& label = team_labels[i];
    label.Clear();
    if (team_names[i] == 0) continue;
    label.SetText(GetLocalizedText(GetFireTeamShortTextKey(nullptr, i)), kFont);
    label.element.alignment = 0;
    label.element.colour = kDimColour;
    label.element.flags |= hud_element_flag::kShadow;
  }
  LOG_INFO("hud", "roster: %s mode, teams %08X %08X %08X %08X", mode == 0 ? "squad" : "unit", team_names[0],
           team_names[1], team_names[2], team_names[3]);
}

void CUnitRoster::Update(uint32_t team_name, float) {
  if (Stopped(*this) || CGameState::Get().IsPaused()) return;
  current_team_name = team_name;
  if (displayed_team_name != team_name) displayed_team_name = team_name;
  lit_team = -1;
  for (int32_t i = 0; i < kSlots; ++i)
    if (team_names[i] != 0 && team_names[i] == team_name) lit_team = i;
  for (Slot& slot : slots)
    if (slot.in_use) slot.label_fade = 255;
    else if (slot.label_fade > 0) slot.label_fade = slot.label_fade > 5 ? slot.label_fade - 5 : 0;
}

void CUnitRoster::Draw() {
  const bool stopped = Stopped(*this);
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  for (int32_t i = 0; i < kSlots; ++i) {
    CHUDWidget& label = team_labels[i];
    if (stopped || team_names[i] == 0) {
      label.element.link.Unlink();
      continue;
    }
    label.element.x = width * 40.0f / 640.0f;
    label.element.y = height * (330.0f + 22.0f * static_cast<float>(i)) / 480.0f;
    label.element.colour = i == lit_team ? kLitColour : kDimColour;
    // Drawn by the overlay pass's ring walk after this, for this frame.
    label.AddToDrawList(0);
  }
  if (!stopped) ++draws;
}

void CUnitRoster::Reset() {
  TraceCall("CUnitRoster::Reset");
  for (Slot& slot : slots) slot = Slot();
  selection_lock = 0;
  current_team_name = 0;
  lit_team = -1;
  for (uint32_t& name : team_names) name = 0;
  for (CHUDWidget& label : team_labels) label.Clear();
}

void CUnitRoster::LogState() const {
  LOG_INFO("hud", "roster: mode %d, slot %d, member arm %d, lock %u, team %08X, lit %d", mode, selected_slot,
           selected_member_arm, selection_lock, current_team_name, lit_team);
  for (int32_t i = 0; i < kSlots; ++i)
    LOG_INFO("hud", "roster slot %d: unit %08X in use %u label %d in group %u posse %u team %08X", i, slots[i].unit,
             slots[i].in_use, slots[i].label, slots[i].in_group, slots[i].posse_follows, team_names[i]);
}
