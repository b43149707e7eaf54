/*
 * Supplies the callbacks that fill and drive the screens a level shows over play, and registers
 * them by name during static initialisation. The update callbacks take live state from the
 * singletons and write it into the widgets they are handed or publish it under a name; some also
 * pass menu input on. A `count` of 0 marks the first update, where selections are reset and
 * one-time work is done. The text buffers and the shown spawn point last between updates, and
 * ResetInLevelScreens forgets the spawn point at teardown.
 */
#include "shell/in_level_screens.h"

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "app/recording.h"
#include "core/debug/log.h"
#include "ui/ui_callback_registration.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/replay_ui_state.h"
#include "hud/hud_controller.h"
#include "hud/hud_map.h"
#include "hud/hud_state_machine.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/active_popup.h"
#include "script/npc/default_script.h"
#include "shell/menu_flow.h"
#include "shell/replay_name_entry.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_image.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "world/core.h"
#include "world/objectives.h"

namespace {

unsigned char g_in_level_screens_token;
constexpr uint32_t kPauseMenuScreen = 62;
// Alpha out of 255: 0x8C is 140, about 55 per cent, and 0x28 is 40, about 16 per cent.
constexpr uint8_t kReplayItemShown = 0x8C;
constexpr uint8_t kReplayItemGreyed = 0x28;
constexpr int kHintTextCapacity = 512;

// The spawn point whose icons the spawn map shows; only compared, never
// read through.
const HUDSpawnPoint* g_shown_spawn_point = nullptr;
// The storage behind "Hint".
char16_t g_hint_text[kHintTextCapacity] = {};
// The storage behind "GameFailedText", and the text shown when the mission
// names no failure text of its own (or the language has none for it).
ShellMessageText g_failed_text = {};
constexpr uint32_t kGeneralFailureText = CrcStringConst("UI.Shell.GameFailed.Reason");

CUIText* TextChild(CUIWidget* widget, int32_t n) {
  CUIWidget* child = CUIWidget::GetChild(widget, n);
  if (child == nullptr) return nullptr;
  // The kind is checked before the cast, so a missing child or one of another type gives null
  // instead of a badly typed pointer.
  const uint8_t kind = child->Kind();
  return kind == CUIWidget::kKindText || kind == CUIWidget::kKindBoundText ? static_cast<CUIText*>(child) : nullptr;
}

CUIImage* ImageChild(CUIWidget* widget, int32_t n) {
  CUIWidget* child = CUIWidget::GetChild(widget, n);
  return child != nullptr && child->Kind() == CUIWidget::kKindImage ? static_cast<CUIImage*>(child) : nullptr;
}

void PublishHint() {
  CopyRowText(g_hint_text, kHintTextCapacity, GetActivePopupText(), kHintTextCapacity - 1);
  PublishShellText("Hint", g_hint_text, kHintTextCapacity);
}

void ShowImage(CUIImage* image, uint32_t name) {
  // HintUpdate comes here on every update, so the texture is set again just when the name differs.
  if (image != nullptr && image->texture_hash != name) {
    image->texture_hash = name;
    image->SetTexture(name);
  }
}

bool HasReports(uint32_t, CUIWidget*) { return CReportList::Get().count != 0; }
bool HasNoReports(uint32_t, CUIWidget*) { return CReportList::Get().count == 0; }
bool HasObjectives(uint32_t, CUIWidget*) { return CObjectiveManager::Get().CountFlagged() > 0; }
bool HasNoObjectives(uint32_t, CUIWidget*) { return CObjectiveManager::Get().CountFlagged() <= 0; }
bool RadarMapReinforcementVisible(uint32_t, CUIWidget*) {
  return CHUDMap::Get().mode == CHUDMap::kModeRadar && !CPlayerManager::Get().LocalFactionFlag();
}
bool CTSVisible(uint32_t, CUIWidget*) {
  ControllerOptions controller;
  controller.SetWord(CurrentControllerSettings());
  return controller.abToggle == 0;
}
void RadapMapUpdate(uint32_t, CUIWidget*, bool, uint32_t) {}

// The failure message: why the mission failed, from the text its ending
// named (a lost mission's defeat settings), on the first update. Shown again
// by the front end after the level has gone, it keeps the reason it had.
void GameFailedUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  const CDefaultScript* mission = CDefaultScript::Find();
  if (mission == nullptr && g_failed_text[0] != 0) {
    PublishShellText("GameFailedText", g_failed_text, kShellMessageChars + 1);
    return;
  }
  // Three cases lead to the general key: an ending that names no text, a named text the language
  // lacks, and no mission with nothing kept from before.
  const uint32_t named = mission != nullptr ? mission->EndText() : 0;
  const uint32_t key = named != 0 && HasLocalizedText(named) ? named : kGeneralFailureText;
  LOG_INFO(logcat::kUI, "failure message: text 0x%08X%s", key, key == named ? "" : " (the general one)");
  CopyRowText(g_failed_text, kShellMessageChars + 1, GetLocalizedText(key), kShellMessageChars);
  PublishShellText("GameFailedText", g_failed_text, kShellMessageChars + 1);
}

bool RegisterInLevelScreenNames() {
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_in_level_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_in_level_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("PauseMenuUpdate", &PauseMenuUpdate);
  update("ObjectivesUpdate", &ObjectivesUpdate);
  update("ReportingUpdate", &ReportingUpdate);
  update("HintUpdate", &HintUpdate);
  update("SpawnMapUpdate", &SpawnMapUpdate);
  update("RadapMapUpdate", &RadapMapUpdate);
  update("GameFailedUpdate", &GameFailedUpdate);
  visible("HasReports", &HasReports);
  visible("HasNoReports", &HasNoReports);
  visible("HasObjectives", &HasObjectives);
  visible("HasNoObjectives", &HasNoObjectives);
  visible("RadarMapReinforcementVisible", &RadarMapReinforcementVisible);
  visible("CTSVisible", &CTSVisible);
  return true;
}

// This constant exists for its initialiser: without it RegisterInLevelScreenNames is not called
// and the names stay unregistered.
[[maybe_unused]] const bool g_in_level_screens_registered = RegisterInLevelScreenNames();

}  // namespace

bool ReplayItemAllowed() {
  bool level_allows = CCampaignList::Get().IsCurrentCampaignFlagged();
  if (!level_allows) {
    const CGameSetup* setup = CGameSetup::Get();
    // Looked up just when the campaign is not flagged. With no setup, or a level that is not
    // found, `level` is null and the next statement counts that as allowed.
    const LevelRecord* level =
        setup != nullptr ? CCampaignList::FindLevel(CCampaignList::Get().FindCampaign(setup->CampaignId()),
                                                    setup->LevelId())
                         : nullptr;
    level_allows = level == nullptr || (level->flags & 1u) == 0;
  }
  const ReplayUiState* replay = GetReplayUiState();
  const bool cooled = replay == nullptr || replay->countdown == 0;
  return level_allows && CGameStatus::Get().HasRecord() && cooled;
}

// Each image takes 64 units from the text: none leaves 517, two leave 389 and three leave 325.
int32_t HintWrapWidth(int images) { return 517 - 64 * images; }

// Half the row's width is taken from the centre 320, then half an icon is added back to reach the
// first icon's middle. Four icons give 320 - 64 + 16 = 272, so at 32 apart they sit at 272, 304,
// 336 and 368, even about 320.
float SpawnIconRowX(uint32_t icons) { return 320.0f - static_cast<float>(32u * icons) * 0.5f + 16.0f; }

void ResetInLevelScreens() {
  CHUDMap::Get().Reset();
  g_shown_spawn_point = nullptr;
  SetActivePopup(nullptr);
}

void PauseMenuUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // Runs ahead of the check below, so the replay's name is set up even if the menu is missing or
  // another screen is current on the first update.
  if (count == 0) {
    // The level's name is offered as the replay's name.
    SetDefaultReplayName();
    SetNewReplayNameFlag(true);
  }
  CMenuSounds* menu = CMenuSounds::Get();
  if (menu == nullptr || CUIManager::Get().CurrentScreen() != kPauseMenuScreen) return;
  CUIWidget* items = CUIWidget::GetChild(widget, 1);
  if (CUIWidget* replay = CUIWidget::GetChild(items, 1)) {
    const bool allowed = ReplayItemAllowed();
    const uint32_t flags = replay->Flags();
    // The flag changes before the focus does, so that FocusFirstSelectable below no longer finds
    // the replay item selectable.
    replay->SetFlags(allowed ? flags | CUIWidget::kFlagSelectable : flags & ~CUIWidget::kFlagSelectable);
    if (allowed) {
      replay->SetAlpha(kReplayItemShown);
    } else {
      if (CUIWidget::GetListSelection(widget) == 1) CUIWidget::FocusFirstSelectable(items);
      replay->SetAlpha(kReplayItemGreyed);
    }
  }
  // Repeated on every update while the pause screen is up, which undoes a HUD state or input focus
  // set elsewhere in between.
  CHUDStateMachine::Get().SetInactive();
  menu->SetMenuInputFocus(menu->open != 0, menu->open != 0);
}

void ObjectivesUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CObjectiveManager& objectives = CObjectiveManager::Get();
  if (count == 0) objectives.SelectFirst();
  if (objectives.CountFlagged() == 0) return;
  const uint32_t key = objectives.GetCurrentDescription();
  if (CUIText* text = TextChild(widget, 0); text != nullptr && key != 0) {
    if (text->text_key != key) LOG_INFO(logcat::kUI, "objectives overlay shows objective %d (text key 0x%08X)",
                                        objectives.current_index, key);
    text->text_key = key;
  }
  // Input comes after the text, so the text follows a new selection on the next update.
  objectives.HandleMenuInput();
}

void ReportingUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // Set before the check for an empty list, so the HUD state and the input focus hold even with no
  // reports.
  machine.SetState(&machine.gps, false);
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->SetMenuInputFocus(menu->open != 0, true);
  CReportList& reports = CReportList::Get();
  if (count == 0) reports.ResetSelection();
  if (reports.count == 0) return;
  // The first child shows the selected report's text; a report chosen now
  // goes out as the map is put away.
  const uint32_t id = reports.GetSelectedReportId();
  // An id of 0 leaves the text alone and keeps `selection` from being used as an index.
  if (CUIText* text = TextChild(widget, 0); id != 0 && text != nullptr) {
    const uint32_t key = reports.Reports()[static_cast<size_t>(reports.selection)].text_key;
    if (text->text_key != key) LOG_INFO(logcat::kUI, "reporting menu shows report %u (text key 0x%08X)", id, key);
    text->text_key = key;
  }
  reports.UpdateReportingMenu();
}

void HintUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CUIText* text = TextChild(widget, 2);
  CUIImage* images[3] = {ImageChild(widget, 3), ImageChild(widget, 4), ImageChild(widget, 5)};
  // The layout must have a text at child 2 and images at 3, 4 and 5. If one is missing or of
  // another kind the whole update is dropped, publishing included.
  if (text == nullptr || images[0] == nullptr || images[1] == nullptr || images[2] == nullptr) return;
  const int shown = GetActivePopupImageCount();
  if (count == 0) LOG_INFO(logcat::kUI, "hint overlay: %d image(s)", shown);
  text->wrap_width = HintWrapWidth(shown);
  for (int i = 0; i < 3; ++i) ShowImage(images[i], GetActivePopupImage(i));
  PublishHint();
}

void SpawnMapUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (widget == nullptr) return;
  const CHUDMap& map = CHUDMap::Get();
  const HUDSpawnPoint* selected = map.GetSelectedSpawnPoint();
  // The row is built on the first update and when the selection differs from the one last shown.
  // With nothing selected it is just emptied.
  if (count == 0 || selected != g_shown_spawn_point || selected == nullptr) {
    widget->DeleteChildren();
    if (selected != nullptr) {
      const std::vector<uint32_t>& units = ListSpawnPointUnits(*selected);
      const uint32_t n = static_cast<uint32_t>(units.size());
      const float* row = widget->LocalTransform().Row(3);
      widget->SetPosition(SpawnIconRowX(n), row[1], row[2]);
      // The template is the second child of the first child of the widget's parent. If it is
      // missing, the loop adds nothing.
      CUIWidget* icon_template = CUIWidget::GetChild(CUIWidget::GetChild(widget->Parent(), 0), 1);
      for (uint32_t i = 0; icon_template != nullptr && i < n; ++i) {
        CUIWidget* icon = CreateUIWidget(icon_template->Kind());
        if (icon == nullptr) break;
        icon_template->CloneInto(icon);
        CUIImage* image = ImageChild(icon, 0);
        // Until AddChild the icon belongs to this loop, so a clone without a first child is
        // deleted here. A first child that is not an image passes, and ShowImage ignores the null.
        if (CUIWidget::GetChild(icon, 0) == nullptr) {
          delete icon;
          break;
        }
        ShowImage(image, units[i]);
        icon->SetVisibilityMode(CUIWidget::kAlways);
        widget->AddChild(icon);
      }
      LOG_INFO(logcat::kUI, "spawn map shows %u unit icon(s)", n);
      g_shown_spawn_point = selected;
    }
  }
  // Outside the rebuild, so the focus follows selected_character while the icons stay the same.
  CUIWidget::FocusChild(widget, map.selected_character);
}
