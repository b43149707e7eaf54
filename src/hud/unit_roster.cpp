/*
 * Keeps the four units the player can pick on the D-pad and sets up, refreshes and draws the
 * lower-left block around them. Slots store name hashes, so a unit that has gone fails its lookup
 * instead of leaving a stale pointer. InitLevel loads the textures and the faction's team names;
 * after that Update marks the widgets to show and Draw adds the CE meter and the screen flash.
 * Both stop on a shared test, and Update also stops while the game is paused.
 */
#include "hud/unit_roster.h"

#include "app/game_state.h"
#include "core/containers/list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_callout.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_settings.h"
#include "hud/roster_layout.h"
#include "hud/unit_roles.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "world/core.h"

namespace {

// The block stops (no update, no draw) while one of these holds.
bool Stopped(const CUnitRoster& roster) {
  const CHUDController& hud = CHUDController::Get();
  return roster.hidden != 0 || (hud.flag_word & CHUDController::kCinematicLayout) != 0 ||
         hud.spectator_state != CHUDController::kPlaying || hud.ControlledUnit() == nullptr;
}
}  // namespace

// The round trip holds for slots 1 to 4: slot 3 gives arm 1, and DPadArmToMemberSlot(1) gives 3
// again. Slots 0 and 5 also land on arm 0, which maps back to 4.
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

// Empty slots store 0 as their unit, so a zero key has to be turned away first or it would match
// one of them. Test the answer against kSlots before using it as an index.
int32_t CUnitRoster::FindSlot(const CCore* unit) const {
  const uint32_t key = UnitKeyOf(unit);
  if (key == 0) return kSlots;
  for (int32_t i = 0; i < kSlots; ++i)
    if (slots[i].unit == key) return i;
  return kSlots;
}

void CUnitRoster::AddUnit(const CCore* unit) {
  const uint32_t key = UnitKeyOf(unit);
  if (key == 0) return;
  // The whole roster is searched before a free slot is taken, because a hole may lie below the
  // holder: with slot 0 free and the unit in slot 1, filling at once would enter it twice.
  for (const Slot& slot : slots)
    if (slot.in_use && slot.unit == key) return;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (slots[i].in_use) continue;
    slots[i].in_use = 1;
    slots[i].unit = key;
    // The letter belongs to the slot, not to the unit: slot 2 gets 18 + 2 = 20.
    slots[i].label = kFirstLabel + i;
    return;
  }
}

// Puts the two order flags back to their defaults, since AddUnit does not set them and the next
// unit in this slot would inherit the old orders. The selected slot index stays where it is.
void CUnitRoster::RemoveUnit(const CCore* unit) {
  const int32_t i = FindSlot(unit);
  if (i >= kSlots) return;
  slots[i].in_use = 0;
  slots[i].unit = 0;
  slots[i].in_group = 1;
  slots[i].posse_follows = 0;
}

void CUnitRoster::SelectUnit(const CCore* unit, bool add) {
  const uint32_t key = UnitKeyOf(unit);
  if (key == 0) return;
  // The first pass looks for the unit; if it is missing and may be added, the second looks again
  // after AddUnit. Clearing `add` makes that second look the last one.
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
    // An empty slot counts as in group by default, so the zero key has to be tested as well. A key
    // that no longer finds a unit is passed over.
    if (!slot.in_group || slot.unit == 0) continue;
    if (CCore* unit = FindCoreByKey(slot.unit)) out.PushBack(unit);
  }
}

// A texture hash of 0 leaves the widget without an icon, as for the text widgets; a failed load is
// only logged. The widget ends up visible but not marked drawn, so it waits for an update step to
// mark it.
void SetUpRosterWidget(CHUDWidget& widget, uint32_t texture_hash, uint32_t layer, uint32_t alignment) {
  widget.Clear();
  if (texture_hash != 0 && !widget.element.LoadIcon(texture_hash, false))
    LOG_WARN("hud", "lower-left block: no texture %08X", texture_hash);
  widget.element.SetLayer(layer);
  widget.element.alignment = alignment;
  widget.SetVisible(true);
  MarkDrawn(widget, false);
}

RosterScales GetRosterScales() {
  RosterScales scales{};
  GetScreenScale(&scales.p.x, &scales.p.y);
  GetHUDLayoutScale(&scales.s.x, &scales.s.y);
  scales.c = HUDPair{HUDSettings.DPadLoc.x * scales.p.x, HUDSettings.DPadLoc.y * scales.p.y};
  return scales;
}

namespace {

// Every widget of the block, for the steps that treat them all alike.
template <class Visit>
void ForEachWidget(CUnitRoster& r, Visit visit) {
  for (CUnitRoster::Arm& arm : r.arms) {
    visit(arm.frame);
    visit(arm.background);
    visit(arm.icon);
    visit(arm.link);
  }
  for (CHUDWidget* w : {&r.first_button, &r.second_button, &r.follow_icon, &r.left_cap, &r.right_cap, &r.middle,
                        &r.name_text, &r.ammo_text, &r.count_text, &r.radio_icon, &r.strike_icon, &r.strike_count,
                        &r.c4_icon, &r.action_icon, &r.left_bracket, &r.right_bracket, &r.ce_background})
    visit(*w);
}
// The weapon icon is a meter made of layers, not a CHUDWidget, so ForEachWidget does not reach it
// and its shown flags are switched here.
void ForEachMeterElement(CUnitRoster& r, bool drawn) {
  for (CHUDElement& e : r.weapon_icon.layers) {
    if (drawn) e.flags |= hud_element_flag::kShown;
    else e.flags &= ~hud_element_flag::kShown;
  }
}

// Indexed by arm. In squad mode arms 0 to 3 stand for the fire-team slots 4, 3, 1 and 2 (see
// DPadArmToMemberSlot), so a change to that mapping has to be matched here.
constexpr uint32_t kArmIcons[CUnitRoster::kSlots] = {CrcStringConst("2_HUD_TL"), CrcStringConst("2_HUD_AR"),
                                                     CrcStringConst("2_HUD_R"), CrcStringConst("2_HUD_G")};
// The link bar's alignment per arm: bottom edge, left edge, top edge, right
// edge at the centre.
constexpr uint32_t kLinkAlign[CUnitRoster::kSlots] = {hud_align::kCentreX | hud_align::kBottom, hud_align::kCentreY,
                                                      hud_align::kCentreX, hud_align::kRight | hud_align::kCentreY};
constexpr uint32_t kLeftCentred = hud_align::kCentreY;

}  // namespace

void CUnitRoster::InitLevel() {
  TraceCall("CUnitRoster::InitLevel");
  const CFaction* faction = GetLocalPlayerFaction();
  // The mode is settled before the widgets because the strike icon's texture depends on it.
  // Without a local faction it falls back to unit mode.
  mode = faction != nullptr && faction->squad_interface != 0 ? 0 : 1;
  current_team_name = 0;
  selected_member_arm = 0;
  hidden = 0;
  lit_team = -1;
  for (int32_t i = 0; i < kSlots; ++i) team_names[i] = faction != nullptr ? faction->fire_teams[i] : 0;
  for (int32_t i = 0; i < kSlots; ++i) {
    Arm& arm = arms[i];
    SetUpRosterWidget(arm.frame, CrcStringConst("1_HUD_DPADFRAME"), 3, hud_align::kCentred);
    SetUpRosterWidget(arm.background, CrcStringConst("HUD_DPADBCKGRND"), 2, hud_align::kCentred);
    SetUpRosterWidget(arm.icon, kArmIcons[i], 4, hud_align::kCentred);
    SetUpRosterWidget(arm.link, CrcStringConst("HUD_DPADBCKGRND"), 0, kLinkAlign[i]);
    arm.link.element.colour = HUDSettings.SelectedColor;
    arm.link.element.flags |= hud_element_flag::kShadow;
  }
  SetUpRosterWidget(first_button, CrcStringConst("HUD_BUTTONBLACK"), 1, hud_align::kCentred);
  SetUpRosterWidget(second_button, CrcStringConst("HUD_BUTTONWHITE"), 1, hud_align::kCentred);
  SetUpRosterWidget(follow_icon, CrcStringConst("HUD_RADAR_ARROW"), 1, hud_align::kCentred);
  SetUpRosterWidget(left_cap, CrcStringConst("1_HUD_AMMOFRAME"), 0, kLeftCentred);
  SetUpRosterWidget(right_cap, CrcStringConst("1_HUD_AMMOFRAME"), 0, kLeftCentred);
  const float mirrored[8] = {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  right_cap.SetTextureCoordinates(true, mirrored);
  SetUpRosterWidget(middle, CrcStringConst("1_HUD_AMMOFRAMEBKGR"), 0, kLeftCentred);
  SetUpRosterWidget(name_text, 0, 1, kLeftCentred);
  SetUpRosterWidget(ammo_text, 0, 1, hud_align::kRight | hud_align::kBottom);
  SetUpRosterWidget(count_text, 0, 2, hud_align::kBottom);
  weapon_icon.Reset();
  weapon_icon.alignment = hud_align::kRight | hud_align::kBottom;
  weapon_icon.direction = 3;
  weapon_icon.AddToRing(0);
  ForEachMeterElement(*this, false);
  SetUpRosterWidget(radio_icon, CrcStringConst("2_HUD_RADIO"), 0, hud_align::kCentred);
  SetUpRosterWidget(strike_icon,
                    mode == 0 ? CrcStringConst("2_HUD_AIRSTIKE") : CrcStringConst("2_HUD_POSSY"), 0,
                    hud_align::kCentred);
  SetUpRosterWidget(strike_count, 0, 0, hud_align::kCentred);
  SetUpRosterWidget(c4_icon, CrcStringConst("2_HUD_C4"), 0, hud_align::kCentred);
  SetUpRosterWidget(action_icon, CrcStringConst("HUD_AButton"), 1, hud_align::kCentred);
  SetUpRosterWidget(left_bracket, CrcStringConst("5_HUD_CEFRAMELEFT"), 1, hud_align::kCentred);
  SetUpRosterWidget(right_bracket, CrcStringConst("5_HUD_CEFRAMERIGHT"), 1, hud_align::kRight | hud_align::kBottom);
  SetUpRosterWidget(ce_background, CrcStringConst("HUD_DPADBCKGRND"), 0, hud_align::kCentred);
  weapon_icon_name = 0;
  name_fade = 0.0f;
  radio_pulse_on = 0;
  radio_pulse_left = 0.0f;
  reports_pending = 0;
  ce_previous = ce_meter = ce_meter_speed = ce_level = ce_level_speed = 0.0f;
  vehicle_hit_seconds = 0.0f;
  flash_texture = GetTextureSetByName(CrcStringConst("WHITE")) != nullptr ? CrcStringConst("WHITE") : 0;
  LoadHUDTriangleMaterial(kCalloutTriangleSlot, "WHITE");
  LoadHUDTriangleMaterial(kCEFillTriangleSlot, "5_HUD_CEFILL");
  LoadHUDTriangleMaterial(kCETicksTriangleSlot, "5_HUD_CEFRAMETICKS");
  LoadHUDTriangleMaterial(kFlashTriangleSlot, "WHITE");
  flash_strength = 0.0f;
  flash_cycle = 1.0f;
  LOG_INFO("hud", "roster: %s mode, teams %08X %08X %08X %08X", mode == 0 ? "squad" : "unit", team_names[0],
           team_names[1], team_names[2], team_names[3]);
}

void CUnitRoster::Update(uint32_t team_name, float seconds) {
  // Everything is switched off first and the steps below mark again what they show, so a frame
  // that returns early leaves the block dark. The CE background is the exception: it is marked
  // before that test, but made transparent unless the controller is busy.
  ForEachWidget(*this, [](CHUDWidget& w) { MarkDrawn(w, false); });
  ForEachMeterElement(*this, false);
  MarkDrawn(ce_background);
  ce_background.element.colour = HUDSettings.BackgroundColor;
  if (!CHUDController::Get().busy) ce_background.element.SetAlphaByte(0);
  if (Stopped(*this) || CGameState::Get().IsPaused()) return;
  current_team_name = team_name;
  // An unnamed team has the name 0 and must not light up when the given name is 0 too, hence the
  // first test. If two entries share a name, the later index wins.
  lit_team = -1;
  for (int32_t i = 0; i < kSlots; ++i)
    if (team_names[i] != 0 && team_names[i] == team_name) lit_team = i;
  UpdateDPad();
  UpdateLayout(seconds);
  UpdateInfoBarForMode(seconds);
  UpdateCEValues(seconds);
  UpdateDangerColours(seconds);
  // Comes last because the steps above may have marked the ammunition text as drawn.
  if (CSideRelations::Get().difficulty == CSideRelations::kHard) MarkDrawn(ammo_text, false);
}

void CUnitRoster::Draw() {
  // Stopping also zeroes the flash and the meter values, so nothing is carried over to the time
  // when the block returns. `draws` counts only the frames that get past this test.
  if (Stopped(*this)) {
    flash_strength = 0.0f;
    ce_meter = ce_meter_speed = ce_level = ce_level_speed = 0.0f;
    return;
  }
  DrawCEMeter();
  DrawScreenFlash();
  ++draws;
}

// Zeroed team names match nothing in Update, so no team lights up until InitLevel reads them from
// the faction again. The mode, the selected slot and the CE values are left alone.
void CUnitRoster::Reset() {
  TraceCall("CUnitRoster::Reset");
  for (Slot& slot : slots) slot = Slot();
  selection_lock = 0;
  current_team_name = 0;
  lit_team = -1;
  for (uint32_t& name : team_names) name = 0;
  ForEachWidget(*this, [](CHUDWidget& w) { w.Clear(); });
  weapon_icon.Reset();
  weapon_icon_name = 0;
}

void CUnitRoster::LogPanels() const {
  static const char* const kArms[kSlots] = {"up", "right", "down", "left"};
  for (int32_t i = 0; i < kSlots; ++i) {
    const Arm& arm = arms[i];
    LOG_INFO("hud", "d-pad %s: frame %s, icon %s colour %08X, background %08X, link %s", kArms[i],
             IsMarkedDrawn(arm.frame) ? "drawn" : "off", IsMarkedDrawn(arm.icon) ? "drawn" : "off",
             arm.icon.element.colour, arm.background.element.colour, IsMarkedDrawn(arm.link) ? "drawn" : "off");
  }
  // Narrows the UTF-16 name for the log: code units from 0x80 up become '?', and at most 127 are
  // copied, so the last byte of the zeroed buffer stays 0. A null text logs as an empty name.
  char name[128] = {};
  const char16_t* text = name_text.element.text;
  for (size_t i = 0; text != nullptr && text[i] != 0 && i + 1 < sizeof name; ++i)
    name[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  LOG_INFO("hud", "info bar: name \"%s\" key %08X fade %.2f, ammunition %d%%, weapon fill %.2f, radio %08X%s", name,
           name_key, static_cast<double>(name_fade), ammo_percent, static_cast<double>(weapon_icon.fill),
           radio_icon.element.colour, radio_pulse_on ? " pulsing" : "");
  LOG_INFO("hud", "ce: meter %.4f level %.4f, flash %.1f cycle %.2f, hit %.2f", static_cast<double>(ce_meter),
           static_cast<double>(ce_level), static_cast<double>(flash_strength), static_cast<double>(flash_cycle),
           static_cast<double>(vehicle_hit_seconds));
}

void CUnitRoster::LogState() const {
  LOG_INFO("hud", "roster: mode %d, slot %d, member arm %d, lock %u, team %08X, lit %d", mode, selected_slot,
           selected_member_arm, selection_lock, current_team_name, lit_team);
  for (int32_t i = 0; i < kSlots; ++i)
    LOG_INFO("hud", "roster slot %d: unit %08X in use %u label %d in group %u posse %u team %08X", i, slots[i].unit,
             slots[i].in_use, slots[i].label, slots[i].in_group, slots[i].posse_follows, team_names[i]);
}
