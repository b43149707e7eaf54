#include "hud/team_death_panel.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/core_registry.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/fire_team_services.h"
#include "hud/gameplay_input_context.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "rules/faction_manager.h"
#include "ui/ui_manager.h"
#include "world/core.h"

namespace {

constexpr uint32_t kStateKeys[5] = {0, CrcStringConst("code.teamdeath.select"),
                                    CrcStringConst("code.teamdeath.spectating"),
                                    CrcStringConst("code.teamdeath.eliminated"),
                                    CrcStringConst("code.teamdeath.reinforcements")};
constexpr uint32_t kPanelFont = CrcStringConst("CONSOLE");

// The talking players' name lines and radio icons, queued for one frame.
struct TalkingWidgets {
  CHUDWidget names[CTeamDeathPanel::kTalkingSlots];
  CHUDWidget icons[CTeamDeathPanel::kTalkingSlots];
};
TalkingWidgets& Talking() {
  static TalkingWidgets widgets;
  return widgets;
}

// A unit of the faction (0: any) that can be given control: a vehicle
// whose AI is in action, or a soldier with a team that may be selected.
bool HasUsableUnit(uint32_t faction) {
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* unit = CCoreRegistry::At(i);
    if (unit == nullptr || (faction != 0 && unit->GetFaction() != faction)) continue;
    CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr || actor->IsOutOfAction()) continue;
    if (actor->AsVehicle() != nullptr) return true;
    const CAISoldier* soldier = static_cast<const CAISoldier*>(actor->AsSoldier());
    if (soldier != nullptr && soldier->GetTeam() != nullptr && !unit->IsNonPlayerSoldier()) return true;
  }
  return false;
}

}  // namespace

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

void CTeamDeathPanel::SetState(int32_t state) {
  GameplayContextPanel& panel = GameplayPanel();
  if (state == panel.state) return;
  float target = alpha_target;
  if (panel.state == kHidden) target = 1.0f;
  if (state == kHidden) target = 0.0f;
  if (target != alpha_target) {
    alpha_target = target;
    alpha_rate = target - alpha;
  }
  LOG_INFO("hud", "team-death panel: state %d to %d", panel.state, state);
  panel.state = state;
  if (const uint32_t key = StateKey(state)) panel.text_box.SetText(GetLocalizedText(key));
}

int32_t CTeamDeathPanel::NextState(bool controlled, int32_t spectator_mode, bool squad_interface,
                                   bool selectable_own, bool selectable_spectated,
                                   bool units_or_reinforcements) const {
  if (spectator_mode == 2) return kHidden;
  if (controlled)
    return spectator_mode == 1 && units_or_reinforcements && !squad_interface ? kReinforcements : kHidden;
  if (spectator_mode == 0 && !squad_interface && !selectable_own && units_or_reinforcements) return kReinforcements;
  if (spectator_mode == 1) return selectable_spectated ? kSpectating : kEliminated;
  return GameplayPanel().state;
}

void CTeamDeathPanel::StepFade(float seconds) {
  const float step = std::fabs(alpha_rate) * seconds;
  if (alpha < alpha_target) alpha = std::min(alpha + step, alpha_target);
  else if (alpha > alpha_target) alpha = std::max(alpha - step, alpha_target);
}

void CTeamDeathPanel::Update(float seconds) {
  TraceCall("CTeamDeathPanel::Update");
  GameplayContextPanel& panel = GameplayPanel();
  CHUDController& hud = CHUDController::Get();
  const CNetSession& session = CNetSession::Get();
  talking_count = 0;
  if (CNetSession::IsNetworkedType(session.GameType())) {
    bool talking[kTalkingSlots] = {};
    for (int32_t i = 0; i < kTalkingSlots; ++i) talking[i] = CUIManager::Get().IsTalking(i);
    talking_count = CollectTalkingPlayers(session.slots, talking, talking_slots);
    TalkingWidgets& widgets = Talking();
    for (int32_t n = 0; n < talking_count; ++n) {
      const NetPlayerSlot& player = session.slots.slots[talking_slots[n]];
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
  const bool controlled = hud.ControlledUnit() != nullptr;
  if (controlled) panel.flags &= static_cast<uint8_t>(~GameplayContextPanel::kWaiting);
  const CFaction* local = GetLocalPlayerFaction();
  const bool squad = local != nullptr && local->squad_interface != 0;
  const uint32_t own = local != nullptr ? local->name : 0;
  const bool units_or_reinforcements = local != nullptr && local->GetReserves() != 0;
  const int32_t spectator = hud.spectator_state;
  const int32_t next = NextState(controlled, spectator, squad, !controlled && spectator == 0 && HasUsableUnit(own),
                                 spectator == 1 && HasUsableUnit(0), units_or_reinforcements);
  SetState(next);
  StepFade(seconds);
  if (!(alpha > 0.0f) || panel.text_box.font == 0) return;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  panel.text_box.anchor_x = static_cast<int32_t>(width * 0.5f);
  panel.text_box.anchor_y = static_cast<int32_t>(height * 0.85f);
  panel.text_box.alignment = CHUDTextBox::kAlignCentreX | CHUDTextBox::kAlignCentreY;
  panel.text_box.wrap_width = static_cast<int32_t>(width * 0.5f);
  panel.text_box.fade = alpha;
  panel.text_box.Layout();
  panel.text_box.Draw(0xFFFFFFFFu);
}

void CTeamDeathPanel::Reset() {
  alpha = alpha_target = alpha_rate = 0.0f;
  talking_count = 0;
  TalkingWidgets& widgets = Talking();
  for (int32_t i = 0; i < kTalkingSlots; ++i) {
    widgets.names[i].Clear();
    widgets.icons[i].Clear();
  }
}
