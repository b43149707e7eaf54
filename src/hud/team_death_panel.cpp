/*
 * Decides each frame which team-death message the player sees, and moves a player without units
 * between playing and spectating. Update first lets the selection steps change the controlled
 * unit, the spectator mode and the HUD state, and only then derives the panel's state from the
 * result, so that order matters. The state, the waiting flag and the text box are shared through
 * GameplayPanel(), while the fade is kept in the panel class. In networked games it also queues a
 * name and a radio icon for each remote player who is talking.
 */
#include "hud/team_death_panel.h"

#include <algorithm>
#include <cmath>

#include <vector>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_state.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "hud/hud_state_machine.h"
#include "hud/unit_selection.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "rules/faction_manager.h"
#include "script/script_manager.h"
#include "shell/menu_flow.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/world_services.h"
#include "world/core.h"

namespace {

// Indexed by the panel's state. State 0 is the hidden one and has no text, and StateKey turns any
// state outside 1 to 4 into 0 as well.
constexpr uint32_t kStateKeys[5] = {0, CrcStringConst("code.teamdeath.select"),
                                    CrcStringConst("code.teamdeath.spectating"),
                                    CrcStringConst("code.teamdeath.eliminated"),
                                    CrcStringConst("code.teamdeath.reinforcements")};
constexpr uint32_t kPanelFont = CrcStringConst("CONSOLE");
constexpr uint32_t kPickTeamMenu = CrcStringConst("PickTeam");
// The screen slot of "HintUI".
constexpr uint32_t kHintScreenSlot = 77;

// The talking players' name lines and radio icons, queued for one frame.
struct TalkingWidgets {
  CHUDWidget names[CTeamDeathPanel::kTalkingSlots];
  CHUDWidget icons[CTeamDeathPanel::kTalkingSlots];
};
// Built on first use and shared by the update, the reset and TalkingNameLine.
TalkingWidgets& Talking() {
  static TalkingWidgets widgets;
  return widgets;
}

// Whether the front end's menu shows over the level (a hint screen does
// not count).
bool MenuShownOverLevel() {
  const CMenuSounds* menu = CMenuSounds::Get();
  return menu != nullptr && menu->open != 0 && CUIManager::Get().CurrentScreen() != kHintScreenSlot;
}

}  // namespace

// Packs the slot numbers into out in ascending order and returns how many there are; entries past
// that count are not written. If slots 1 and 3 talk and 1 is the local player, out[0] is 3 and the
// result is 1.
int32_t CollectTalkingPlayers(const CNetSlotTable& table, const bool talking[CTeamDeathPanel::kTalkingSlots],
                              int32_t out[CTeamDeathPanel::kTalkingSlots]) {
  int32_t count = 0;
  for (int32_t slot = 0; slot < CNetSlotTable::kSlots && slot < CTeamDeathPanel::kTalkingSlots; ++slot) {
    const NetPlayerSlot& player = table.slots[slot];
    if (!player.IsUsed() || player.IsLocal() || !talking[slot]) continue;
    out[count++] = slot;
  }
  return count;
}

CTeamDeathPanel& CTeamDeathPanel::Get() {
  static CTeamDeathPanel panel;
  return panel;
}

uint32_t CTeamDeathPanel::StateKey(int32_t state) { return state >= 1 && state <= 4 ? kStateKeys[state] : 0; }

// The fade target changes only on entering or leaving the hidden state, so going from one message
// to another swaps the text without a new fade.
void CTeamDeathPanel::SetState(int32_t state) {
  GameplayContextPanel& panel = GameplayPanel();
  if (state == panel.state) return;
  float target = alpha_target;
  if (panel.state == kHidden) target = 1.0f;
  if (state == kHidden) target = 0.0f;
  if (target != alpha_target) {
    alpha_target = target;
    // The rate is the whole remaining distance per second, so a fade takes one second from
    // wherever it starts: hiding at alpha 0.25 gives a rate of -0.25.
    alpha_rate = target - alpha;
  }
  LOG_INFO("hud", "team-death panel: state %d to %d", panel.state, state);
  panel.state = state;
  // The hidden state has no key, so the old text stays in the box and remains readable while it
  // fades out.
  if (const uint32_t key = StateKey(state)) panel.text_box.SetText(GetLocalizedText(key));
}

// Chooses the state without changing anything. Mode 2 hides the panel. With a unit controlled,
// only mode 1 outside the squad interface, with something left to fight with, announces
// reinforcements. Without one, mode 0 announces them if none of the player's own units can be
// selected, and mode 1 tells spectating from eliminated by whether the watched side has a
// selectable unit.
int32_t CTeamDeathPanel::NextState(bool controlled, int32_t spectator_mode, bool squad_interface,
                                   bool selectable_own, bool selectable_spectated,
                                   bool units_or_reinforcements) const {
  if (spectator_mode == 2) return kHidden;
  if (controlled)
    return spectator_mode == 1 && units_or_reinforcements && !squad_interface ? kReinforcements : kHidden;
  if (spectator_mode == 0 && !squad_interface && !selectable_own && units_or_reinforcements) return kReinforcements;
  if (spectator_mode == 1) return selectable_spectated ? kSpectating : kEliminated;
  // No case applies, for instance in mode 0 while an own unit can still be selected: the present
  // state is kept.
  return GameplayPanel().state;
}

// The direction comes from comparing alpha with its target, so only the size of the rate counts.
// The clamp stops a long frame from overshooting: 0.9 with a rate of 1 over 0.25 seconds ends at
// 1.0.
void CTeamDeathPanel::StepFade(float seconds) {
  const float step = std::fabs(alpha_rate) * seconds;
  if (alpha < alpha_target) alpha = std::min(alpha + step, alpha_target);
  else if (alpha > alpha_target) alpha = std::max(alpha - step, alpha_target);
}

// Either a nonzero total in the local player's record or nonzero reserves in the faction is
// enough; a missing record or faction counts as nothing.
bool HasUnitsOrReinforcements() {
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local != nullptr && local->TotalCount() != 0) return true;
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->GetReserves() != 0;
}

// A vehicle is judged by its own AI actor being present and not out of action; any other unit is
// left to IsSoldierSelectable.
bool IsUsableUnit(const CCore* unit) {
  if (unit == nullptr) return false;
  if (unit->control_kind == kCoreControlVehicle) {
    const CAIActor* vehicle = unit->GetAIVehicle();
    return vehicle != nullptr && !vehicle->IsOutOfAction();
  }
  return IsSoldierSelectable(unit->GetAIActor());
}

bool HasSelectableUnit(bool spectated) {
  // An id whose core is no longer found gives null, which IsUsableUnit rejects, so stale ids are
  // passed over.
  for (uint32_t id : CPlayerManager::Get().GetDisplayedUnits(spectated))
    if (IsUsableUnit(CSpawnManager::Get().FindCore(id))) return true;
  return false;
}

// Any controlled unit is let go before the mode changes. Callers that want to hand over a new unit
// must therefore do so after this call.
void CTeamDeathPanel::SetSpectatorMode(int32_t mode) {
  CHUDController& hud = CHUDController::Get();
  if (hud.ControlledUnit() != nullptr) hud.SetControlledUnit(nullptr, 0, true, true, false);
  LOG_INFO("hud", "spectator mode %d to %d", hud.spectator_state, mode);
  hud.spectator_state = static_cast<uint8_t>(mode);
  // Read again because the release above may have changed it; the unit now held decides which
  // inactive state the HUD enters.
  const CCore* held = hud.ControlledUnit();
  if (held != nullptr && held->control_kind == kCoreControlVehicle) CHUDStateMachine::Get().SetVehicleInactive();
  else CHUDStateMachine::Get().SetTeamInactive();
}

// Applies only in networked games and only while playing. The player becomes a temporary spectator
// when he controls nothing, has no selectable unit, and either the local faction flag is set or
// nothing is left in the field or in reserve.
void CTeamDeathPanel::CheckTemporarySpectate() {
  CHUDController& hud = CHUDController::Get();
  if (hud.spectator_state != CHUDController::kPlaying) return;
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType())) return;
  if ((CPlayerManager::Get().LocalFactionFlag() || !HasUnitsOrReinforcements()) && hud.ControlledUnit() == nullptr &&
      !HasSelectableUnit(false))
    SetSpectatorMode(CHUDController::kTemporarySpectator);
}

void CTeamDeathPanel::AutoSelectWhileSpectating() {
  CHUDController& hud = CHUDController::Get();
  // While the waiting flag is set no unit is chosen; Update clears it once a unit is controlled.
  if ((GameplayPanel().flags & GameplayContextPanel::kWaiting) != 0) return;
  const bool controlled = hud.ControlledUnit() != nullptr;
  const uint8_t mode = hud.spectator_state;
  // A temporary spectator searches whether or not he is watching a unit, a permanent one only
  // while he watches none.
  if (!(mode == CHUDController::kTemporarySpectator || (mode == CHUDController::kPermanentSpectator && !controlled)))
    return;
  // While a unit is watched the player's own units are looked for; with
  // none, the first unit of the watched side becomes the watched one.
  const std::vector<uint32_t> units = CPlayerManager::Get().GetDisplayedUnits(!controlled);
  for (uint32_t id : units) {
    CCore* unit = CSpawnManager::Get().FindCore(id);
    if (!IsUsableUnit(unit)) continue;
    // Must come before the new unit is taken, since SetSpectatorMode releases whatever is
    // controlled and would drop it again.
    if (mode == CHUDController::kTemporarySpectator && controlled) SetSpectatorMode(CHUDController::kPlaying);
    if (unit->control_kind == kCoreControlVehicle) {
      hud.SetControlledUnit(unit, 0, true, true, false);
      CHUDStateMachine::Get().SetVehicleInactive();
    } else {
      // A soldier is taken by selecting his team, whereas a vehicle becomes the controlled unit
      // directly.
      SelectTeam(static_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier())->GetTeam(), true, false);
      CHUDStateMachine::Get().SetTeamInactive();
    }
    LOG_INFO("hud", "spectating: unit %u taken", id);
    return;
  }
}

// True means UpdateTeamPick must leave the HUD state alone: certain state groups, a flagged team,
// an open team-picking menu, or the radar and spectator states. With no current state the group
// counts as 0, which matches neither group tested.
bool CTeamDeathPanel::TeamPickHoldsState() {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  const CHUDState* state = machine.Current();
  const int32_t group = state != nullptr ? state->GetGroup() : 0;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (group == 9 || (group == 4 && unit != nullptr && unit->control_kind == kCoreControlVehicle)) return true;
  const CAITeam* team = GetControlledUnitTeam();
  if (team != nullptr && (team->team_flags & kTeamFlag9) != 0) return true;
  const CRadialMenuController& radial = CRadialMenuController::Get();
  const RadialMenu* menu = radial.IsOpen() ? radial.Current() : nullptr;
  if (menu != nullptr && menu->name_hash == kPickTeamMenu) return true;
  return state == &machine.team_radar || state == &machine.team_spectator;
}

void CTeamDeathPanel::UpdateTeamPick() {
  if (TeamPickHoldsState()) return;
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // A locked machine (a replay's controls) switches nothing; the inactive
  // state is not entered again.
  if (machine.Locked() || machine.Current() == &machine.team_inactive) return;
  LOG_INFO("hud", "team pick: no team takes orders; the HUD goes inactive");
  machine.SetState(&machine.team_inactive, false);
}

bool CTeamDeathPanel::MessageShown() const {
  return CScriptManager::Get().cinematicLock == 0 && !CCinematicManager::Get().EventRunning() &&
         !CGameState::Get().IsPaused() && !MenuShownOverLevel();
}

void CTeamDeathPanel::UpdateTalkingPlayers() {
  const CNetSession& session = CNetSession::Get();
  bool talking[kTalkingSlots] = {};
  for (int32_t i = 0; i < kTalkingSlots; ++i) talking[i] = CUIManager::Get().IsTalking(i);
  talking_count = CollectTalkingPlayers(session.slots, talking, talking_slots);
  TalkingWidgets& widgets = Talking();
  for (int32_t n = 0; n < talking_count; ++n) {
    const NetPlayerSlot& player = session.slots.slots[talking_slots[n]];
    // Each further talker is placed 16 units above the last: 308, 292, 276.
    const float y = static_cast<float>(308 - 16 * n);
    CHUDWidget& name = widgets.names[n];
    name.SetTextNarrow(player.name, kPanelFont);
    name.element.x = 530.0f;
    name.element.y = y;
    name.element.alignment = hud_align::kRight | hud_align::kCentreY;
    name.element.colour = 0xFFFFFFFFu;
    name.AddToDrawList(0);
    CHUDWidget& icon = widgets.icons[n];
    icon.element.LoadIcon(CrcStringConst("2_HUD_RADIO"), false);
    icon.element.x = 550.0f;
    icon.element.y = y;
    icon.element.width = icon.element.height = 14.0f;
    icon.element.alignment = hud_align::kRight | hud_align::kCentreY;
    icon.AddToDrawList(0);
  }
}

const CHUDWidget& CTeamDeathPanel::TalkingNameLine(int32_t n) {
  const TalkingWidgets& widgets = Talking();
  return widgets.names[n >= 0 && n < kTalkingSlots ? n : 0];
}

void CTeamDeathPanel::Update(float seconds) {
  TraceCall("CTeamDeathPanel::Update");
  GameplayContextPanel& panel = GameplayPanel();
  CHUDController& hud = CHUDController::Get();
  // Cleared first, so that outside networked games no talkers are left over from an earlier
  // update.
  talking_count = 0;
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) UpdateTalkingPlayers();
  AutoSelectWhileSpectating();
  CheckTemporarySpectate();
  UpdateTeamPick();
  const bool controlled = hud.ControlledUnit() != nullptr;
  if (controlled) panel.flags &= static_cast<uint8_t>(~GameplayContextPanel::kWaiting);
  const bool squad = CPlayerManager::Get().LocalFactionFlag();
  const int32_t spectator = hud.spectator_state;
  // The unit lists are searched only in the cases where NextState looks at the answer; otherwise
  // false is passed.
  const int32_t next =
      NextState(controlled, spectator, squad, !controlled && spectator == 0 && HasSelectableUnit(false),
                !controlled && spectator == 1 && HasSelectableUnit(true), HasUnitsOrReinforcements());
  // Set before the fade step, so a new target already takes effect in this frame.
  SetState(next);
  StepFade(seconds);
  // Tested after the state and fade have moved on, so a pause, cinematic or menu hides the message
  // without stopping its fade.
  if (!(alpha > 0.0f) || !MessageShown()) return;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  // Centred across the screen and 85 percent of the way down: 320, 408 on a 640 by 480 screen.
  panel.text_box.anchor_x = static_cast<int32_t>(width * 0.5f);
  panel.text_box.anchor_y = static_cast<int32_t>(height * 0.85f);
  panel.text_box.Layout();
  panel.text_box.alignment = CHUDTextBox::kAlignCentreX | CHUDTextBox::kAlignCentreY;
  panel.text_box.font = kPanelFont;
  panel.text_box.wrap_width = static_cast<int32_t>(width * 0.5f);
  panel.text_box.fade = alpha;
  panel.text_box.Draw(0xFFFFFFFFu);
  // Counts the frames in which a message was drawn, not the separate messages.
  ++messages_drawn;
}

// Clears the fade, the counters and the talkers' widgets; the state and text in GameplayPanel()
// are not touched.
void CTeamDeathPanel::Reset() {
  alpha = alpha_target = alpha_rate = 0.0f;
  talking_count = 0;
  messages_drawn = 0;
  TalkingWidgets& widgets = Talking();
  for (int32_t i = 0; i < kTalkingSlots; ++i) {
    widgets.names[i].Clear();
    widgets.icons[i].Clear();
  }
}

void CTeamDeathPanel::LogState() const {
  const GameplayContextPanel& panel = GameplayPanel();
  char text[128] = {};
  int32_t n = 0;
  // Narrowed for the log: at most 127 characters, with '?' for anything outside ASCII.
  for (const char16_t* c = panel.text_box.text; c != nullptr && *c != 0 && n < 127; ++c)
    text[n++] = *c < 0x80 ? static_cast<char>(*c) : '?';
  // The text is logged only for states 1 to 4, because the box still holds the last message after
  // the panel is hidden.
  LOG_INFO("hud", "team-death panel: state %d, alpha %.3f to %.3f, flags 0x%X, spectator %u, drawn %u, message \"%s\"",
           panel.state, static_cast<double>(alpha), static_cast<double>(alpha_target), panel.flags,
           CHUDController::Get().spectator_state, messages_drawn, panel.state >= 1 && panel.state <= 4 ? text : "");
}
