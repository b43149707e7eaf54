/*
 * Fills the settings screen of the match search and two game lists, one of search results and one
 * of local-link sessions. Static initialisation registers the update and visibility callbacks
 * under hashed names. A list update has CurrentGames convert the source behind the shown screen
 * into a common GameList, publishes numbered variables from it and clones one template row per
 * game, bound to those variables; several visibility callbacks go through CurrentGames again. The
 * criteria take another path: a button press steps a value in the shared match options, and its
 * text is published anew.
 */
#include "shell/custom_match_screens.h"

#include <algorithm>
#include <cstdio>

#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/list_windows.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_custom_match_screens_token;
constexpr uint32_t kLanGameScreen = 104;
constexpr uint32_t kCustomMatchListScreen = 109;
constexpr uint32_t kGameTextChars = kShellRowChars;

// maximum is the largest choice, so maximum + 1 entries of values are filled and the rest stay
// null. A maximum of 2 allows the choices 0, 1 and 2 and leaves values[3] and values[4] null.
struct Criterion {
  const char* variable;
  const char* update;
  uint32_t maximum;
  const char* values[5];
};
#define CM_KEY(name) "UI.Shell.Console.CustomMatchSettings." name
// The position in this table is the criterion's number in the match options' search choices, in
// g_criterion_texts and in the CriterionUpdate instances, so moving a row changes what a stored
// choice refers to. Choice 0 is the Any text in every row, which PublishCustomMatchSetting uses as
// its fallback.
constexpr Criterion kCriteria[kCustomMatchCriteria] = {
    {"MPOPStatus", "MPOPStatusUpdate", 2, {CM_KEY("Any"), CM_KEY("InProgress"), CM_KEY("Forming")}},
    {"MPOPConnectionQuality",
     "MPOPConnectionQualityUpdate",
     4,
     {CM_KEY("Any"), CM_KEY("Poor"), CM_KEY("Fair"), CM_KEY("Good"), CM_KEY("Great")}},
    {"MPOPPlayerRankings",
     "MPOPPlayerRankingsUpdate",
     3,
     {CM_KEY("Any"), CM_KEY("RankingVeryClose"), CM_KEY("RankingClose"), CM_KEY("RankingWide")}},
    {"MPOPGameType", "MPOPGameTypeUpdate", 2, {CM_KEY("Any"), CM_KEY("Custom"), CM_KEY("Default")}},
    {"MPOPSpectatorSlots", "MPOPSpectatorSlotsUpdate", 2, {CM_KEY("Any"), CM_KEY("Yes"), CM_KEY("No")}},
    {"MPOPManualSlotSelection", "MPOPManualSlotSelectionUpdate", 2, {CM_KEY("Any"), CM_KEY("Yes"), CM_KEY("No")}},
    {"MPOPRecycle", "MPOPRecycleUpdate", 2, {CM_KEY("Any"), CM_KEY("Yes"), CM_KEY("No")}},
};
// The quality names of a listed game: 0 unknown, 1 poor to 4 great.
constexpr const char* kQualityKeys[] = {"UI.MPLobby.EMPTY", CM_KEY("Poor"), CM_KEY("Fair"), CM_KEY("Good"),
                                        CM_KEY("Great")};
constexpr uint32_t kGreat = 4;
#undef CM_KEY

// Storage behind the texts.
char16_t g_criterion_texts[kCustomMatchCriteria][kGameTextChars + 1] = {};
char16_t g_level_text[kGameTextChars + 1] = {};
char16_t g_quality_texts[kGameListRecords][kGameTextChars + 1] = {};
char16_t g_level_texts[kGameListRecords][kGameTextChars + 1] = {};

// The quality names' hashes, computed on their first use.
uint32_t QualityKeyHash(uint32_t quality) {
  // Kept across calls, since the hash is asked for again with every row that is built. A quality
  // above 4 takes entry 0, the same as unknown.
  static uint32_t hashes[5] = {};
  static bool computed = false;
  if (!computed) {
    for (uint32_t i = 0; i < 5; ++i) hashes[i] = CrcString(0, kQualityKeys[i]);
    computed = true;
  }
  return hashes[quality <= kGreat ? quality : 0];
}

void CopyGameText(char16_t* out, const char16_t* text) { CopyRowText(out, kGameTextChars + 1, text, kGameTextChars); }

// The level's name in its campaign's text table; "?" for level 0; empty
// when the table lacks it.
void LevelText(uint32_t level_id, char16_t* out) {
  if (level_id == 0) {
    CopyGameText(out, u"?");
    return;
  }
  const CCampaignList& campaigns = CCampaignList::Get();
  const CampaignEntry* campaign = campaigns.FindCampaign(campaigns.FindCampaignOfLevel(level_id));
  CopyGameText(out, campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), level_id) : u"");
}

// The games of the list screen shown; null on another screen, and for the
// CustomMatch list before any search ran.
const GameList* CurrentGames() {
  // One list is refilled and handed out again by later calls, so a returned pointer must not be
  // kept across another call. A visibility test that comes through here pays for a full conversion
  // of the games.
  static GameList games;
  const uint32_t screen = CUIManager::Get().current_screen;
  if (screen == kLanGameScreen) {
    LocalLinkGames(&games);
    return &games;
  }
  const CMatchSearch& search = COnlineManager::Get().GetCustomMatchResults();
  // A search that has left the idle state gives a list even while it has no results, so callers
  // can tell count 0 from null; LANGameVisible treats the two differently.
  if (screen != kCustomMatchListScreen || search.state == CMatchSearch::kIdle) return nullptr;
  CustomMatchGames(search, &games);
  return &games;
}
int32_t GameCount(const GameList* games) { return games != nullptr ? static_cast<int32_t>(games->count) : 0; }

// Binds one cell of a cloned row to its numbered variable. binding_type is 2 for variables
// published as text and 0 for those published as integers. The pattern must give the name that
// PublishCustomMatchRow publishes, or the cell refers to a variable that is not filled there. A
// missing child or one of another kind is left alone.
void BindGameCell(CUIWidget* row, int32_t child, const char* pattern, uint32_t number, uint32_t binding_type) {
  CUIWidget* cell = CUIWidget::GetChild(row, child);
  if (cell == nullptr || cell->Kind() != CUIWidget::kKindBoundText) return;
  char name[48];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(number));
  CUIBoundText* text = static_cast<CUIBoundText*>(cell);
  text->binding_type = binding_type;
  text->SetBindingName(CrcString(0, name));
}

// Publishes row `i`'s texts and numbers.
void PublishCustomMatchRow(uint32_t i, const GameListRecord& game, const char16_t* level, const char16_t* quality) {
  CShellData& data = CShellData::Get();
  // Variables are numbered from 1 and rows from 0: row 0 fills CustomMatch1, OPPlayerCount1,
  // OPSlotCount1, OPQuality1 and OPLevelName1.
  const int n = static_cast<int>(i + 1);
  CopyRowText(data.name_table.custom_match.names[i], kShellRowCapacity, game.name, kShellRowChars - 1);
  PublishShellTextNumbered("CustomMatch%d", n, data.name_table.custom_match.names[i], kShellRowCapacity);
  // The counts are published by address, so they are first stored in the shell data and not
  // published from the game record, which the next CurrentGames call may overwrite.
  data.name_table.custom_match.player_counts[i] = game.players;
  data.name_table.custom_match.slot_counts[i] = game.slots;
  char name[48];
  std::snprintf(name, sizeof name, "OPPlayerCount%d", n);
  PublishShellInteger(name, &data.name_table.custom_match.player_counts[i]);
  std::snprintf(name, sizeof name, "OPSlotCount%d", n);
  PublishShellInteger(name, &data.name_table.custom_match.slot_counts[i]);
  CopyGameText(g_quality_texts[i], quality);
  PublishShellTextNumbered("OPQuality%d", n, g_quality_texts[i], kGameTextChars + 1);
  CopyGameText(g_level_texts[i], level);
  PublishShellTextNumbered("OPLevelName%d", n, g_level_texts[i], kGameTextChars + 1);
}

// Builds the rows of a game list from the template at `template_child` of
// the list's parent. The remembered position is focused when a game was
// listed, and on the local-link list always.
void BuildGameRows(CUIWidget* widget, int32_t template_child, bool lan) {
  CShellData& data = CShellData::Get();
  CUIList* list = ListOf(widget);
  // The template hangs from the list's parent, outside the list, so emptying the list leaves it in
  // place. Without a template the function returns before deleting, and the old rows stay.
  const CUIWidget* row_template = list != nullptr ? CUIWidget::GetChild(list->Parent(), template_child) : nullptr;
  if (row_template == nullptr) return;
  list->DeleteChildren();
  const GameList* games = CurrentGames();
  const uint32_t listed = games != nullptr ? std::min(games->count, kGameListRecords) : 0;
  for (uint32_t i = 0; i < listed; ++i) {
    const GameListRecord& game = games->records[i];
    char16_t level[kGameTextChars + 1] = {};
    LevelText(game.level_id, level);
    // The condition takes lan and level 0 together: such rows show the great text whatever quality
    // the record holds. A search result with a known level shows its own quality.
    const uint32_t quality = lan || game.level_id == 0 ? kGreat : game.quality;
    PublishCustomMatchRow(i, game, level, GetLocalizedText(QualityKeyHash(quality)));
    CUIWidget* row = CreateUIWidget(row_template->Kind());
    // A row that could not be created is skipped after its texts were published. The later rows
    // still match their texts, because the bindings use i and not the child count.
    if (row == nullptr) continue;
    const_cast<CUIWidget*>(row_template)->CloneInto(row);
    row->SetFlags(row->Flags() | CUIWidget::kFlagSelectable);
    row->SetVisibilityMode(CUIWidget::kByCallback);
    row->SetVisibleCallback(CrcStringConst("CustomMatchVisible"));
    BindGameCell(row, 0, "CustomMatch%d", i + 1, 2);
    BindGameCell(row, 1, "OPPlayerCount%d", i + 1, 0);
    BindGameCell(row, 2, "OPSlotCount%d", i + 1, 0);
    BindGameCell(row, 3, "OPQuality%d", i + 1, 2);
    BindGameCell(row, 4, "OPLevelName%d", i + 1, 2);
    list->AddChild(row);
  }
  // DeleteChildren dropped the focused row with the others, so the focus has to be set again from
  // the remembered position after a rebuild.
  if (listed != 0 || lan) CUIWidget::FocusChild(list, static_cast<int32_t>(data.remembered_list_position));
}

bool CustomMatchVisible(uint32_t, CUIWidget* row) {
  const CUIWidget* list = row != nullptr ? row->Parent() : nullptr;
  return list != nullptr && ListRowVisible(row, list->ChildCount());
}
bool CustomMatchDownArrowVisible(uint32_t, CUIWidget* arrow) {
  const GameList* games = CurrentGames();
  return games != nullptr && ListHasRowsBelow(arrow, GameCount(games) - 1, kListWindowRows - 1);
}
bool CustomMatchUpArrowVisible(uint32_t frame_time, CUIWidget* arrow) {
  return GameCount(CurrentGames()) > 0 && ListUpArrowVisible(frame_time, arrow);
}
// Without a game list only row 0 shows. Otherwise the limit is one above the number of games, so 3
// games give a limit of 4.
bool LANGameVisible(uint32_t, CUIWidget* row) {
  const GameList* games = CurrentGames();
  if (row == nullptr) return false;
  const int32_t index = CUIWidget::IndexInParent(row);
  if (games == nullptr) return index == 0;
  return ListRowVisible(row, GameCount(games) + 1);
}
bool LANScrollVisible(uint32_t, CUIWidget*) { return GameCount(CurrentGames()) > 7; }
// The game of the row holding the icon (its grandparent, row r: game r - 1).
const GameListRecord* IconGame(const CUIWidget* icon) {
  const GameList* games = CurrentGames();
  const CUIWidget* row = icon != nullptr && icon->Parent() != nullptr ? icon->Parent()->Parent() : nullptr;
  if (games == nullptr || row == nullptr) return nullptr;
  const int32_t game = CUIWidget::IndexInParent(row) - 1;
  return game >= 0 && game < GameCount(games) ? &games->records[game] : nullptr;
}
// Lock and unlock are not plain opposites: with no game behind the icon, both stay hidden.
bool LANGameLockVisible(uint32_t, CUIWidget* icon) {
  const GameListRecord* game = IconGame(icon);
  return game != nullptr && game->locked != 0;
}
bool LANGameUnLockVisible(uint32_t, CUIWidget* icon) {
  const GameListRecord* game = IconGame(icon);
  return game != nullptr && game->locked == 0;
}

// An update callback receives no criterion number, so the number is a template argument: one
// function per table row, registered under that row's update name.
template <uint32_t kIndex>
void CriterionUpdate(uint32_t, CUIWidget* row, bool focused, uint32_t) {
  CustomMatchCriterionUpdate(kIndex, row, focused);
}

// The index of each CriterionUpdate must equal the kCriteria row its name is taken from, or a
// settings row would step another criterion. The result is there to initialise the constant below,
// which makes the registration run during static initialisation.
bool RegisterCustomMatchNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_custom_match_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_custom_match_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("MPCustomMatchSettingsUpdate", &MPCustomMatchSettingsUpdate);
  update(kCriteria[0].update, &CriterionUpdate<0>);
  update(kCriteria[1].update, &CriterionUpdate<1>);
  update(kCriteria[2].update, &CriterionUpdate<2>);
  update(kCriteria[3].update, &CriterionUpdate<3>);
  update(kCriteria[4].update, &CriterionUpdate<4>);
  update(kCriteria[5].update, &CriterionUpdate<5>);
  update(kCriteria[6].update, &CriterionUpdate<6>);
  update("CustomMatchListUpdate", &CustomMatchListUpdate);
  update("LANGameUpdate", &LANGameUpdate);
  visible("CustomMatchVisible", &CustomMatchVisible);
  visible("CustomMatchDownArrowVisible", &CustomMatchDownArrowVisible);
  visible("CustomMatchUpArrowVisible", &CustomMatchUpArrowVisible);
  visible("LANGameVisible", &LANGameVisible);
  visible("LANScrollVisible", &LANScrollVisible);
  visible("LANGameLockVisible", &LANGameLockVisible);
  visible("LANGameUnLockVisible", &LANGameUnLockVisible);
  return true;
}

[[maybe_unused]] const bool g_custom_match_screens_registered = RegisterCustomMatchNames();

}  // namespace

// The checks run from worst to best, so the first limit exceeded decides. A value equal to its
// limit still passes: 80 and 120 give 4, 81 and 120 give 3, 90 and 201 give 2. CustomMatchGames
// passes the minimum round trip as a and the median as b.
uint32_t ProbeQuality(uint32_t a, uint32_t b) {
  if (a > 300 || b > 300) return 1;
  if (a > 200 || b > 200) return 2;
  if (b > 120 || a > 80) return 3;
  return 4;
}

void CustomMatchGames(const CMatchSearch& search, GameList* out) {
  out->count = 0;
  // Skipped results advance i but not count, so a record's position can differ from its result's:
  // when result 0 is unmeasured, result 1 becomes record 0.
  for (uint32_t i = 0; i < search.result_count && i < CMatchSearch::kMaxResults && out->count < kGameListRecords;
       ++i) {
    const MatchResult& result = search.results[i];
    // Not measured yet: both round trips unknown.
    if (result.quality < 0 || result.quality >= platform::QualityLookup::kMaxHosts) continue;
    const platform::QualityEntry& probe = search.Lookup().Entry(result.quality);
    if (probe.rtt_min_ms == platform::kNoRoundTrip && probe.rtt_median_ms == platform::kNoRoundTrip) continue;
    GameListRecord& game = out->records[out->count++];
    // The caller may pass a list filled before, so the record is reset first. This clears the tail
    // of a longer earlier name and leaves locked at 0 for search results.
    game = GameListRecord{};
    for (uint32_t c = 0; c < kGameNameChars && result.name[c] != 0; ++c) game.name[c] = result.name[c];
    game.level_id = static_cast<uint32_t>(result.level);
    game.players = static_cast<int32_t>(result.filled_public + result.filled_private);
    // Slots are the taken places plus the open public ones: 3 public and 1 private taken with 4
    // public open give 4 players and 8 slots.
    game.slots = static_cast<int32_t>(result.open_public + result.filled_public + result.filled_private);
    game.quality = ProbeQuality(probe.rtt_min_ms, probe.rtt_median_ms);
  }
}

// Applies no filter, unlike CustomMatchGames, so record n is session n. Qualities above 4 are
// stored as 0, unknown.
void LocalLinkGames(GameList* out) {
  const CSessionList& sessions = CNetSession::Get().session_list;
  out->count = 0;
  for (uint32_t i = 0; i < sessions.count && i < CSessionList::kRecords && out->count < kGameListRecords; ++i) {
    const SessionListRecord& session = sessions.records[i];
    GameListRecord& game = out->records[out->count++];
    game = GameListRecord{};
    for (uint32_t c = 0; c < kGameNameChars && session.name[c] != 0; ++c) game.name[c] = session.name[c];
    game.locked = session.closed;
    game.players = static_cast<int32_t>(session.players);
    game.slots = static_cast<int32_t>(session.maximum);
    game.level_id = session.level_id;
    game.quality = session.quality <= kGreat ? session.quality : 0;
  }
}

const char* CustomMatchCriterionVariable(uint32_t index) {
  return index < kCustomMatchCriteria ? kCriteria[index].variable : nullptr;
}
uint32_t CustomMatchCriterionMaximum(uint32_t index) {
  return index < kCustomMatchCriteria ? kCriteria[index].maximum : 0;
}
const char* CustomMatchValueKey(uint32_t index, uint32_t value) {
  if (index >= kCustomMatchCriteria || value > kCriteria[index].maximum) return nullptr;
  return kCriteria[index].values[value];
}

void PublishCustomMatchSetting(uint32_t index) {
  if (index >= kCustomMatchCriteria) return;
  // A value out of range (a damaged profile) reads as "any".
  const char* key = CustomMatchValueKey(index, ShellMatchOptions().SearchChoice(static_cast<int>(index)));
  CopyGameText(g_criterion_texts[index], GetLocalizedTextByName(key != nullptr ? key : kCriteria[index].values[0]));
  PublishShellText(kCriteria[index].variable, g_criterion_texts[index], kGameTextChars + 1);
}

// An out-of-range value counts as 0 before the step, so 9 with maximum 4 goes left to 4 and right
// to 1. In range, 0 goes left to the maximum and the maximum goes right to 0.
uint32_t StepCustomMatchCriterion(uint32_t value, uint32_t maximum, bool left, bool right) {
  if (value > maximum) value = 0;
  if (left) return value == 0 ? maximum : value - 1;
  if (right) return value == maximum ? 0 : value + 1;
  return value;
}

// The focus test comes before the latches, so a row without the focus does not take a press meant
// for the focused one.
void CustomMatchCriterionUpdate(uint32_t index, CUIWidget*, bool focused) {
  if (!focused || index >= kCustomMatchCriteria) return;
  // Both presses are taken in the frame.
  const bool left = LatchButtonPress(kMenuLeft);
  const bool right = LatchButtonPress(kMenuRight);
  if (!left && !right) return;
  MatchOptions& options = ShellMatchOptions();
  const uint32_t value =
      StepCustomMatchCriterion(options.SearchChoice(static_cast<int>(index)), kCriteria[index].maximum, left, right);
  options.SetSearchChoice(static_cast<int>(index), value);
  PublishCustomMatchSetting(index);
  LOG_INFO("ui", "CustomMatch criterion %s: %s", kCriteria[index].variable, kCriteria[index].values[value]);
}

// Works on the first update only. The profile's settings are copied into the match options before
// anything is published, because PublishCustomMatchSetting reads the choices from there. Without a
// usable current profile the level is 0.
void MPCustomMatchSettingsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0) return;
  MatchOptions& options = ShellMatchOptions();
  CProfileManager* profiles = CProfileManager::Get();
  const bool signed_in = profiles != nullptr && profiles->GetProfileCount() != 0 && profiles->GetCurrentIndex() < profiles->GetProfileCount();
  if (profiles != nullptr && profiles->IsProfileLoaded()) options.TakeProfileCopy(*profiles->GetMatchSettings());
  const uint32_t level = signed_in ? profiles->GetMatchSettings()->customMatchLevel : 0;
  if (level == options.any_level_id) {
    CopyGameText(g_level_text, GetLocalizedTextByName("UI.Shell.Console.CustomMatchSettings.Any"));
  } else {
    LevelText(level, g_level_text);
  }
  PublishShellText("CreateMatchLevelName", g_level_text, kGameTextChars + 1);
  for (uint32_t i = 0; i < kCustomMatchCriteria; ++i) PublishCustomMatchSetting(i);
  CUIManager::Get().SetSelectedCampaign(level);
  if (CUIList* list = ListOf(screen)) CUIWidget::FocusChild(list, list->ChildCount() - 1);
}

// The remembered position is cleared on the first update only; later ones rebuild the rows and
// focus whatever position is remembered by then. The row template is child 1 of the list's parent
// here and child 2 for the LAN list.
void CustomMatchListUpdate(uint32_t, CUIWidget* list, bool, uint32_t count) {
  if (count == 0) CShellData::Get().remembered_list_position = 0;
  BuildGameRows(list, 1, false);
}

void LANGameUpdate(uint32_t, CUIWidget* list, bool, uint32_t count) {
  if (count == 0) CShellData::Get().remembered_list_position = 0;
  BuildGameRows(list, 2, true);
}
