/*
 * Drives the screens that create a multiplayer match and edit its campaign options, with
 * ShellMatchOptions as the shared state. Opening the create screen loads the profile's stored
 * settings into that record and publishes the level and game names; presses then change its flags,
 * and saving the game name writes the settings back to the profile. The option rows are built from
 * the campaign's option table, and their widgets carry value hashes as tags, by which the
 * callbacks find an option again. In the lobby only the host can change an option, and a change is
 * sent on after the record holds it. The UI reaches these functions through names registered at
 * static initialisation.
 */
#include "shell/match_setup_screens.h"

#include <cstdio>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/list_windows.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Its address is passed with the registrations below; the value itself is not read.
unsigned char g_match_setup_token;
constexpr uint32_t kCreateMatchSettingsScreen = 103;
constexpr uint32_t kSettingTextChars = kShellRowChars;

char16_t g_level_name[kSettingTextChars + 1] = {};
char16_t g_game_name[MatchOptions::kGameNameCharacters + 1] = {};
// One buffer per option row, which is why BuildCampaignOptionRows stops at kMaxEntries rows.
char16_t g_setting_names[CampaignOptionList::kMaxEntries][kSettingTextChars + 1] = {};
char16_t g_setting_options[CampaignOptionList::kMaxEntries][kSettingTextChars + 1] = {};

// Hands a change of the lobby's settings to the session's sending of the
// player and match settings (the UI manager's frame update, result 1).
void SendLobbySettings() { CUIManager::Get().Update(1, 0, 0); }

// ---- Predicates -----------------------------------------------------------

bool MPCampaignSelectorVisible(uint32_t, CUIWidget*) { return CCampaignList::Get().CountFlagged() > 1; }
// Shows just the selected row, and only if it stands for one of the flagged campaigns. With two
// flagged campaigns and row 1 selected, row 0 is hidden and row 1 shown; a row 2 stays hidden even
// when selected.
bool MPCampaignVisible(uint32_t, CUIWidget* row) {
  const int32_t index = CUIWidget::IndexInParent(row);
  const CUIWidget* list = row != nullptr ? row->Parent() : nullptr;
  // The kind is checked before the cast to CUIList further down.
  if (list == nullptr || list->Kind() != CUIWidget::kKindList) return false;
  return index >= 0 && static_cast<uint32_t>(index) < CCampaignList::Get().CountFlagged() &&
         index == static_cast<const CUIList*>(list)->GetSelection();
}
bool VersusVisible(uint32_t, CUIWidget*) { return CCampaignList::Get().IsCurrentCampaignFlagged(); }
bool CoopVisible(uint32_t, CUIWidget*) { return !CCampaignList::Get().IsCurrentCampaignFlagged(); }
bool SpectatorCheckVisible(uint32_t, CUIWidget*) { return ShellMatchOptions().SpectatorsAllowed(); }
bool ManualSlotSelectionCheckVisible(uint32_t, CUIWidget*) { return ShellMatchOptions().ManualSlotSelection(); }
bool RecycleGameCheckVisible(uint32_t, CUIWidget*) { return ShellMatchOptions().RecycleGame(); }
// In LAN mode the check mark stays hidden even when the record's private flag is set.
bool MatchPrivateCheckVisible(uint32_t, CUIWidget*) {
  return ShellMatchOptions().PrivateFlag() && CUIManager::Get().lan_mode == 0;
}
// A client sees the match flags disabled, except while creating the match.
bool MatchFlagDisableVisible(uint32_t, CUIWidget*) {
  return CNetSession::Get().host_flag == 0 && CUIManager::Get().CurrentScreen() != kCreateMatchSettingsScreen;
}
// The widget's tag is the option's value hash, set by BuildCampaignOptionRows. A hash the list
// does not hold counts as off.
bool LobbySettingComboVisible(uint32_t, CUIWidget* check) {
  const CampaignOptionEntry* entry = check != nullptr ? ShellMatchOptions().options.Find(check->Tag()) : nullptr;
  return entry != nullptr && entry->value != 0;
}

// ---- Updates ----------------------------------------------------------------

void MPCreateMatchSettingsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  // The first update opens the screen and returns, so a press is not acted on before the record
  // has been loaded. The focus starts on the last row.
  if (count == 0) {
    OpenCreateMatchSettings();
    if (CUIList* list = CUIWidget::FindListChild(screen)) CUIWidget::FocusChild(list, list->ChildCount() - 1);
    return;
  }
  if (!CShellFlow::TakeEither(kMenuAction, kMenuStart)) return;
  // Without a list the row is -1, which CreateMatchSettingsPress ignores.
  CreateMatchSettingsPress(CUIWidget::FindListChild(screen) != nullptr ? CUIWidget::GetListSelection(screen) : -1);
}

// Without a game setup the lookup runs with id 0; the result can be null, and OptionText allows
// for that.
const CampaignEntry* SetupCampaign() {
  const CGameSetup* setup = CGameSetup::Get();
  return CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : 0);
}

const char16_t* OptionText(uint32_t key) {
  const CampaignEntry* campaign = SetupCampaign();
  return CCampaignList::GetLocalizedText(campaign != nullptr ? campaign->Data() : nullptr, key);
}

// The campaign options as rows of the list under `screen`: copies of the
// screen's on/off row template (0) and choice row template (1), 30 units
// apart. A row's first child shows the option's name; its second is the
// check mark (tagged with the value hash, shown while the value is on) or
// the value widget (tagged with the current value, showing its text).
// `editable` names the texts by row and hands the check marks the lobby's
// flip; the read-only view names them over each kind.
void BuildCampaignOptionRows(CUIWidget* screen, bool editable) {
  if (!CCampaignList::Get().IsCurrentCampaignFlagged()) return;
  CUIList* list = CUIWidget::FindListChild(screen);
  if (list == nullptr) return;
  // Both templates are still used after DeleteChildren below, so they must not be rows of this
  // list.
  const CUIWidget* on_off_template = RowTemplateOf(list->Parent(), 0);
  const CUIWidget* choice_template = RowTemplateOf(list->Parent(), 1);
  // The table decides which rows exist and in what order, while the record's option list decides
  // what they show as chosen.
  const std::vector<CampaignOptionRecord> table = CurrentCampaignOptionTable();
  const MatchOptions& options = ShellMatchOptions();
  list->DeleteChildren();
  int32_t row_number = 0;
  int on_offs = 0;
  int choices = 0;
  for (const CampaignOptionRecord& option : table) {
    // Row numbers index the static text buffers, so the rows stop at their size.
    if (row_number >= CampaignOptionList::kMaxEntries) break;
    const bool choice = option.IsChoice();
    CUIWidget* row = CopyRowTemplate(choice ? choice_template : on_off_template);
    // A template that cannot be copied uses up no row number, so the rows that follow leave no
    // gap.
    if (row == nullptr) continue;
    // The read-only view counts on/off and choice rows apart. For on/off, choice, on/off it names
    // them SettingIndex_C_1, SettingIndex_S_1 and SettingIndex_C_2, where the editable view has
    // SettingIndex1 to SettingIndex3.
    const int number = choice ? ++choices : ++on_offs;
    char name[40];
    if (editable)
      std::snprintf(name, sizeof name, "SettingIndex%d", static_cast<int>(row_number) + 1);
    else
      std::snprintf(name, sizeof name, choice ? "SettingIndex_S_%d" : "SettingIndex_C_%d", number);
    // The text is copied into the row's static buffer before it is published, since the published
    // name refers to a buffer that has to outlast this call.
    CopyRowText(g_setting_names[row_number], kSettingTextChars + 1, OptionText(option.name_key), kSettingTextChars);
    PublishShellText(name, g_setting_names[row_number], kSettingTextChars + 1);
    BindRowTexts(CUIWidget::GetChild(row, 0), name);
    CUIWidget* second = CUIWidget::GetChild(row, 1);
    if (choice) {
      // The first of the option's values the list holds.
      uint32_t current = 0;
      int at = -1;
      // Stops at the first value found. `at` then also indexes the option's texts, which run
      // parallel to its values; with none found the text is empty and `current` stays 0.
      for (int v = 0; v < option.ValueCount() && at < 0; ++v)
        if (options.options.Find(option.values[v]) != nullptr) {
          current = option.values[v];
          at = v;
        }
      CopyRowText(g_setting_options[row_number], kSettingTextChars + 1, at >= 0 ? OptionText(option.texts[at]) : u"",
                  kSettingTextChars);
      PublishShellTextNumbered("SettingOption%d", row_number + 1, g_setting_options[row_number], kSettingTextChars + 1);
      char option_name[40];
      std::snprintf(option_name, sizeof option_name, "SettingOption%d", static_cast<int>(row_number) + 1);
      BindRowTexts(second, option_name);
      // The editable view tags the value widget, because MPLobbySettingsSelectorUpdate reads and
      // rewrites that widget's tag. The read-only view puts the value on the row.
      if (editable) {
        if (second != nullptr) second->SetTag(current);
      } else {
        row->SetTag(current);
      }
    } else if (second != nullptr) {
      // An on/off option is known by its first value; LobbySettingComboVisible and
      // MPLobbySettingsComboUpdate look up the list entry by this tag.
      second->SetTag(option.values[0]);
      second->SetVisibleCallback(CrcStringConst("LobbySettingComboVisible"));
      second->SetVisibilityMode(CUIWidget::kByCallback);
      // Without this callback the read-only check mark still follows the option's state but does
      // not react to presses.
      if (editable) second->SetUpdateCallback(CrcStringConst("MPLobbySettingsComboUpdate"));
    }
    // Rows are placed from the template's own position: with the template at y 40, the third row
    // (row_number 2) lands at 100.
    const float* at = row->LocalTransform().Row(3);
    row->SetPosition(at[0], at[1] + 30.0f * static_cast<float>(row_number), at[2]);
    list->AddChild(row);
    ++row_number;
  }
  LOG_INFO("shell", "campaign options: %d row(s) (%d on/off, %d choice)%s", static_cast<int>(row_number), on_offs,
           choices, editable ? " for the lobby" : "");
}

void MPMatchSettingsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  // The rows are built at opening only. Check marks keep following the option list through their
  // visible callback, whereas the text of a choice stays as built.
  if (count == 0) BuildCampaignOptionRows(screen, false);
}

void MPLobbySettingsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0 || screen == nullptr) return;
  BuildCampaignOptionRows(screen, true);
  if (CUIList* list = CUIWidget::FindListChild(screen)) CUIWidget::FocusChild(list, 0);
}

// The game-name keyboard edits the match options' name in place.
void MPGameNameSelectorUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  if (count != 0 || widget == nullptr) return;
  // Publishes the record's own buffer under the name OpenCreateMatchSettings uses for its display
  // copy, so typed characters land directly in the settings that SaveGameNameToProfile stores.
  PublishShellText("CreateMatchGameName", ShellMatchOptions().settings.gameName, MatchSettings::kGameNameUnits);
  if (widget->Kind() == CUIWidget::kKindKeyboard) static_cast<CUIKeyboard*>(widget)->SelectAcceptKey(true);
}

void SaveGameName() { SaveGameNameToProfile(); }

// The choice row's option widget: its tag holds the row's current value,
// its row's place the number of its "SettingOption%d" text.
void MPLobbySettingsSelectorUpdate(uint32_t, CUIWidget* widget, bool focused, uint32_t) {
  // Clients and unfocused widgets leave before the buttons are latched, so only the focused row of
  // a host asks for the press.
  if (!focused || widget == nullptr || CNetSession::Get().host_flag == 0) return;
  const bool left = LatchButtonPress(kMenuLeft);
  const bool right = LatchButtonPress(kMenuRight);
  const std::vector<CampaignOptionRecord> table = CurrentCampaignOptionTable();
  uint32_t stepped = 0;
  // False means no press, or a tag that belongs to no choice option, such as the 0 of a row with
  // no chosen value; nothing has changed then.
  if (!StepLobbySetting(ShellMatchOptions(), table, widget->Tag(), left, right, &stepped)) return;
  // The tag has to follow the new value. The next press finds the option and the list entry to
  // replace by this tag, and the old value is no longer in the list.
  widget->SetTag(stepped);
  // The row's index in the list equals the row number it was built with, which ties the widget to
  // its text buffer and to the published number.
  const int32_t row = CUIWidget::IndexInParent(widget->Parent() != nullptr ? widget->Parent() : widget);
  if (row >= 0 && row < CampaignOptionList::kMaxEntries) {
    // Searches the table for the option owning the new value, since the value's position there
    // also picks its text.
    for (const CampaignOptionRecord& option : table) {
      const int at = option.IndexOfValue(stepped);
      if (at < 0) continue;
      const CGameSetup* setup = CGameSetup::Get();
      const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : 0);
      CopyRowText(g_setting_options[row], kSettingTextChars + 1,
                  CCampaignList::GetLocalizedText(campaign != nullptr ? campaign->Data() : nullptr, option.texts[at]),
                  kSettingTextChars);
      // Same numbering as in BuildCampaignOptionRows: row 0 is published as "SettingOption1".
      PublishShellTextNumbered("SettingOption%d", row + 1, g_setting_options[row], kSettingTextChars + 1);
      break;
    }
  }
  // Sent last, after the record holds the new value.
  SendLobbySettings();
}

// The on/off row's check widget: its tag holds the option's value hash.
void MPLobbySettingsComboUpdate(uint32_t, CUIWidget* check, bool focused, uint32_t) {
  // Focus and host are checked before the press is asked for, as in the selector.
  if (!focused || check == nullptr || CNetSession::Get().host_flag == 0) return;
  if (!CShellFlow::TakeEither(kMenuAction, kMenuStart)) return;
  CampaignOptionEntry* entry = ShellMatchOptions().options.Find(check->Tag());
  // A press on an option the list does not hold is dropped; no entry is created here.
  if (entry == nullptr) return;
  // Whatever non-zero value the entry had, it goes to 0 and comes back as 1.
  entry->value = entry->value != 0 ? 0 : 1;
  LOG_INFO("shell", "lobby setting 0x%08X %s", entry->value_hash, entry->value != 0 ? "on" : "off");
  SendLobbySettings();
}

bool RegisterMatchSetupNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_match_setup_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_match_setup_token, CrcString(0, name), CUIValue(callback));
  };
  visible("MPCampaignSelectorVisible", &MPCampaignSelectorVisible);
  visible("MPCampaignVisible", &MPCampaignVisible);
  visible("VersusVisible", &VersusVisible);
  visible("CoopVisible", &CoopVisible);
  visible("SpectatorCheckVisible", &SpectatorCheckVisible);
  visible("ManualSlotSelectionCheckVisible", &ManualSlotSelectionCheckVisible);
  visible("RecycleGameCheckVisible", &RecycleGameCheckVisible);
  visible("MatchPrivateCheckVisible", &MatchPrivateCheckVisible);
  // The three disable marks share one predicate, so the flags are greyed together.
  visible("SpectatorDisableVisible", &MatchFlagDisableVisible);
  visible("ManualSlotSelectionDisableVisible", &MatchFlagDisableVisible);
  visible("RecycleGameDisableVisible", &MatchFlagDisableVisible);
  visible("LobbySettingComboVisible", &LobbySettingComboVisible);
  update("MPCreateMatchSettingsUpdate", &MPCreateMatchSettingsUpdate);
  update("MPLobbySettingsSelectorUpdate", &MPLobbySettingsSelectorUpdate);
  update("MPLobbySettingsComboUpdate", &MPLobbySettingsComboUpdate);
  update("MPMatchSettingsUpdate", &MPMatchSettingsUpdate);
  update("MPLobbySettingsUpdate", &MPLobbySettingsUpdate);
  update("MPGameNameSelectorUpdate", &MPGameNameSelectorUpdate);
  // Registered as a text entry action, a different kind from the visible and update callbacks
  // above.
  RegisterUICallback(kUIKindTextEntryAction, &g_match_setup_token, CrcStringConst("SaveGameName"),
                     CUIValue(&SaveGameName));
  return true;
}
// Initialising this constant runs the registration before main; the value is not read afterwards.
[[maybe_unused]] const bool g_match_setup_registered = RegisterMatchSetupNames();

}  // namespace

// Gives the neighbouring value of a choice. Without a press, or for a value the option does not
// have, the value comes back unchanged.
uint32_t StepCampaignOptionValue(const CampaignOptionRecord& option, uint32_t value, bool left, bool right) {
  const int n = option.ValueCount();
  const int at = option.IndexOfValue(value);
  if (n <= 0 || at < 0 || (!left && !right)) return value;
  // Wraps at both ends, and left wins if both are pressed. With three values, left from index 0
  // goes to 2 and right from index 2 goes to 0.
  const int next = left ? (at == 0 ? n - 1 : at - 1) : (at == n - 1 ? 0 : at + 1);
  return option.values[next];
}

// Finds the choice option that has `value`, steps it and swaps the entry in the list. True means
// that an option was found; `stepped` then receives the new value and may be null if the caller
// does not need it.
bool StepLobbySetting(MatchOptions& options, const std::vector<CampaignOptionRecord>& table, uint32_t value, bool left,
                      bool right, uint32_t* stepped) {
  if (!left && !right) return false;
  for (const CampaignOptionRecord& option : table) {
    // On/off options are passed over here, as they are flipped by their check widget instead.
    if (!option.IsChoice() || option.IndexOfValue(value) < 0) continue;
    const uint32_t next = StepCampaignOptionValue(option, value, left, right);
    CampaignOptionEntry entry;
    // A choice is stored as the hash of the value chosen, so stepping changes the entry's hash and
    // not just its value byte.
    entry.value_hash = next;
    entry.value = 1;
    // Replaces entries holding the old value and adds none: if the list does not hold it, the list
    // stays as it is although the call returns true.
    options.options.ReplaceAll(value, entry);
    if (stepped != nullptr) *stepped = next;
    LOG_INFO("shell", "lobby setting 0x%08X -> 0x%08X", value, next);
    return true;
  }
  return false;
}

// Rows 0 to 2 flip a flag and leave the screen unconfirmed; row 3 flips the private flag and
// confirms; rows 4 to 6 confirm without a change. These are changes to the record, which reach the
// profile through SaveGameNameToProfile.
void CreateMatchSettingsPress(int32_t row) {
  MatchOptions& options = ShellMatchOptions();
  CShellData& data = CShellData::Get();
  switch (row) {
    case 0:
      options.SetSpectatorsAllowed(!options.SpectatorsAllowed());
      break;
    case 1:
      options.SetManualSlotSelection(!options.ManualSlotSelection());
      break;
    case 2:
      options.SetRecycleGame(!options.RecycleGame());
      break;
    case 3:
      // The new flag is the opposite of what IsMatchPrivate reports, not of the record's own
      // private flag.
      options.SetPrivateFlag(!IsMatchPrivate());
      data.settings_confirmed = 1;
      break;
    case 4:
    case 5:
    case 6:
      data.settings_confirmed = 1;
      break;
    default:
      // Other rows, including the -1 of a screen without a list, change nothing and are not
      // logged.
      return;
  }
  LOG_INFO("shell", "create match: row %d (spectators %d, manual slots %d, recycle %d, private %d)",
           static_cast<int>(row), options.SpectatorsAllowed() ? 1 : 0, options.ManualSlotSelection() ? 1 : 0,
           options.RecycleGame() ? 1 : 0, options.PrivateFlag() ? 1 : 0);
}

// Settles the campaign and level first, then loads the record, then picks the game name, and
// finally hands the level and name to the game setup, the shell data and the UI manager. The order
// matters, as each part uses what the earlier ones settled.
void OpenCreateMatchSettings() {
  MatchOptions& options = ShellMatchOptions();
  CProfileManager* profiles = CProfileManager::Get();
  // A non-null result also means that the profile manager exists, so `profiles` may be used
  // wherever signed_in is true.
  const bool signed_in = StoredMatchSettings() != nullptr;
  uint32_t campaign_id = signed_in ? profiles->GetMatchSettings()->lastMatchCampaign : 0;
  uint32_t level = signed_in ? profiles->GetMatchSettings()->lastMatchLevel : 0;
  CCampaignList& campaigns = CCampaignList::Get();
  if (signed_in && !campaigns.ContainsLevel(level)) {
    // A stored match level no campaign holds (a new profile names the
    // default match campaign, which need not be present) is replaced by the
    // first level of the stored match campaign, or of the list's first
    // campaign when that one is missing too.
    const CampaignEntry* fallback = campaigns.FindCampaign(campaign_id);
    if (fallback == nullptr && campaigns.GetCount() > 0) fallback = campaigns.GetEntry(0);
    if (fallback != nullptr && fallback->LevelCount() > 0) {
      LOG_INFO("shell", "create match: level 0x%08X is in no campaign; the match is on 0x%08X", level,
               fallback->FirstLevelId());
      campaign_id = fallback->CampaignId();
      level = fallback->FirstLevelId();
      // The replacement goes into the profile's copy before TakeProfileCopy reads it below;
      // otherwise the record would take over the level that no campaign holds.
      MatchSettings* stored = profiles->GetMatchSettings();
      stored->lastMatchCampaign = campaign_id;
      stored->lastMatchLevel = level;
    }
  }
  // Looked up after the replacement, so the level name comes from the campaign finally chosen. If
  // that campaign is missing, the name is empty.
  const CampaignEntry* campaign = campaigns.FindCampaign(campaign_id);
  CopyRowText(g_level_name, kSettingTextChars + 1,
              campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), level) : u"", kSettingTextChars);
  PublishShellText("CreateMatchLevelName", g_level_name, kSettingTextChars + 1);
  // Overwrites the settings part of the record, flag changes not yet saved included; the option
  // list and the priorities stay.
  if (signed_in) options.TakeProfileCopy(*profiles->GetMatchSettings());
  // The game name: the online account's when signed in, else the profile's.
  char16_t name[MatchOptions::kGameNameCharacters + 1] = {};
  COnlineManager& online = COnlineManager::Get();
  if (online.IsSignedIn()) {
    // The cast through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    const char* account = online.sign_in.account.name;
    for (uint32_t i = 0; i < sizeof online.sign_in.account.name && account[i] != 0; ++i)
      name[i] = static_cast<unsigned char>(account[i]);
  } else if (signed_in) {
    const ProfileName profile = profiles->GetCurrentName();
    CopyRowText(name, MatchOptions::kGameNameCharacters + 1, profile.Text(), MatchOptions::kGameNameCharacters);
  }
  // With neither an account name nor a profile name, the game name already in the record stays.
  if (name[0] != 0) options.SetGameName(name);
  CopyRowText(g_game_name, MatchOptions::kGameNameCharacters + 1, options.GameName(), MatchOptions::kGameNameCharacters);
  PublishShellText("CreateMatchGameName", g_game_name, MatchOptions::kGameNameCharacters + 1);
  if (CGameSetup* setup = CGameSetup::Get()) {
    // A campaign id of 0, as without a profile, is replaced by the campaign found for the level.
    setup->SelectCampaign(campaign_id != 0 ? campaign_id : campaigns.FindCampaignOfLevel(level));
    setup->SetLevelId(level);
  }
  CShellData::Get().selected_level = level;
  CUIManager& ui = CUIManager::Get();
  ui.SetSelectedCampaign(level);
  CopyRowText(ui.name_text, CUIManager::kNameTextChars, options.GameName(), MatchOptions::kGameNameCharacters);
  // Cleared at opening and set again by SaveGameNameToProfile, so it tells whether the name was
  // confirmed since the screen opened.
  CShellData::Get().SetFlag(kShellFlagGameName, false);
  LOG_INFO("shell", "create match: level 0x%08X", level);
}

void SaveGameNameToProfile() {
  // Set before the profile check, so the name counts as entered even when there is no profile to
  // store it.
  CShellData::Get().SetFlag(kShellFlagGameName, true);
  MatchOptions& options = ShellMatchOptions();
  // The name the keyboard left, terminated within its 31 characters.
  options.settings.gameName[MatchOptions::kGameNameCharacters] = 0;
  MatchSettings* stored = StoredMatchSettings();
  // Without a profile the name still stays in the record and lasts as long as the program runs.
  if (stored == nullptr) return;
  // The name, the four flags and every word after them: the whole copy.
  *stored = options.settings;
  LOG_INFO("shell", "game name saved to the profile");
}
