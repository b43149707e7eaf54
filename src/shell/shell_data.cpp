/*
 * Holds the front end's shared state and publishes its texts and numbers to the UI registry under
 * the CRC of a variable name. The registry is handed the address of a buffer, mostly one in the
 * single CShellData object, so a buffer must outlive its use by the pages. Text is usually
 * cleared, formatted and then published. Several names share one buffer, so filling it for one
 * name changes what the others refer to.
 */
#include "shell/shell_data.h"

#include <cstdio>
#include <cstring>

#include "app/cheat_codes.h"
#include "core/debug/call_trace.h"
#include "core/locale/format_wide_string.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/replay_ui_state.h"
#include "platform/region/console_settings.h"
#include "shell/match_options.h"
#include "shell/shell_services.h"
#include "ui/ui_registry.h"

namespace {

constexpr char16_t kPlaceholder[] = u" ---- ";
// The extra unit is for the closing zero, so the capacities passed on include it.
constexpr uint32_t kMessageCapacity = kShellMessageChars + 1;
constexpr uint32_t kNameRowCapacity = kShellNameRowChars + 1;

// The whole buffer is zeroed first and the last unit is never written, so the result always ends
// in zero. A null text leaves it empty.
void Widen(char16_t* out, uint32_t capacity, const char* text, uint32_t max_chars) {
  std::memset(out, 0, capacity * sizeof(char16_t));
  if (text == nullptr) return;
  // The cast to unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9
  // and not 0xFFE9.
  for (uint32_t i = 0; i < max_chars && i + 1 < capacity && text[i] != 0; ++i)
    out[i] = static_cast<unsigned char>(text[i]);
}

void WidenAscii(char16_t* out, uint32_t capacity, const char* text) { Widen(out, capacity, text, capacity - 1); }

}  // namespace

CShellData::CShellData() { Reset(); }

CShellData& CShellData::Get() {
  static CShellData data;
  return data;
}

// Also resets the movie state, which lives outside this object. The published text buffers are not
// cleared here.
void CShellData::Reset() {
  ShellMovieState& movie = ShellMovie();
  movie.done = true;
  movie.resume_frame = 0;
  movie.paused_by_menu = false;
  movie.paused_name.clear();
  flow_byte = 0;
  std::memset(flags, 0, sizeof flags);
  level_picked = 0;
  remembered_list_position = 0;
  std::memset(remembered_friend_name, 0, sizeof remembered_friend_name);
  selection_fraction = 0.0f;
  list_word = 0;
  settings_confirmed = 0;
  // Only the low four bits are cleared; 0x37 becomes 0x30.
  play_menu_flags = static_cast<uint8_t>(play_menu_flags & 0xF0);
}

bool PublishShellText(const char* name, char16_t* text, uint32_t capacity) {
  CUIRegistry& registry = CUIRegistry::Get();
  const bool added =
      registry.Add(CUIRegistry::kTextVariables, CrcString(0, name), CUIValue(text, capacity)) != nullptr;
  // The count goes up only for entries the registry accepted, so a refused one does not disturb
  // it.
  if (added) registry.CountTextVariable();
  return added;
}

// The pattern must hold exactly one integer conversion. A name longer than 63 characters is cut,
// and its CRC would then be that of the cut name.
bool PublishShellTextNumbered(const char* pattern, int number, char16_t* text, uint32_t capacity) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, number);
  return PublishShellText(name, text, capacity);
}

bool PublishShellInteger(const char* name, int32_t* value) {
  return CUIRegistry::Get().Add(CUIRegistry::kNumberVariables, CrcString(0, name), CUIValue(value)) != nullptr;
}

// The row is cleared before the source is read, so the source must not lie inside the row.
void CopyRowText(char16_t* row, uint32_t capacity, const char16_t* source, uint32_t max_chars) {
  std::memset(row, 0, capacity * sizeof(char16_t));
  if (source == nullptr) return;
  for (uint32_t i = 0; i < max_chars && i + 1 < capacity && source[i] != 0; ++i) row[i] = source[i];
}

// `stride` counts UTF-16 units and is both the distance between rows and the capacity of each.
// With a stride of 32 the third row starts at unit 64 and gets number 3, as names count from 1.
void PublishShellList(const char* pattern, char16_t* rows, uint32_t count, uint32_t stride) {
  for (uint32_t i = 0; i < count; ++i) {
    char16_t* row = rows + static_cast<size_t>(i) * stride;
    // This overwrites whatever the row held, so rows must be filled after the list is published.
    CopyRowText(row, stride, kPlaceholder, stride - 1);
    PublishShellTextNumbered(pattern, static_cast<int>(i + 1), row, stride);
  }
}

void PublishFriendName(uint32_t index, const char* name) {
  if (index >= kShellNameRows) return;
  char16_t* row = CShellData::Get().name_table.name_rows[index];
  // A null name empties the row but publishes nothing, so a variable published earlier is left in
  // the registry.
  Widen(row, kNameRowCapacity, name, kShellNameRowChars);
  if (name == nullptr) return;
  PublishShellTextNumbered("Friend%d", static_cast<int>(index + 1), row, kNameRowCapacity);
}

void PublishFirstFriendName(const char* name) {
  if (name == nullptr) return;
  // This uses the general message buffer and not the first name row, although the variable has the
  // same name as the one PublishFriendName gives index 0.
  char16_t* text = CShellData::Get().message_text;
  std::memset(text, 0, 16 * sizeof(char16_t));
  for (uint32_t i = 0; i < kShellNameRowChars && name[i] != 0; ++i) text[i] = static_cast<unsigned char>(name[i]);
  PublishShellText("Friend1", text, kMessageCapacity);
}

// `destination` must hold kMessageCapacity units and is cleared before formatting, so neither
// argument may point into it.
void PublishFormattedMessage(const char* name, char16_t* destination, const char* key, const char16_t* first,
                             const char16_t* second) {
  std::memset(destination, 0, kMessageCapacity * sizeof(char16_t));
  const char16_t* arguments[2] = {first, second};
  FormatWideString(destination, static_cast<int32_t>(kMessageCapacity), GetLocalizedTextByName(key), arguments, 2);
  PublishShellText(name, destination, kMessageCapacity);
}

void FormatLevelDate(uint32_t year, uint32_t month, uint32_t day, uint32_t region, char* out, size_t capacity) {
  // Day 0 stands for no date. Otherwise 5 March 2024 reads "3 - 5 - 2024" in the North American
  // region and "5 - 3 - 2024" elsewhere, without leading zeros.
  if (day == 0) {
    std::snprintf(out, capacity, "_ - _ - _");
  } else if (region == platform::kRegionNorthAmerica) {
    std::snprintf(out, capacity, "%d - %d - %d", static_cast<int>(month), static_cast<int>(day),
                  static_cast<int>(year));
  } else {
    std::snprintf(out, capacity, "%d - %d - %d", static_cast<int>(day), static_cast<int>(month),
                  static_cast<int>(year));
  }
}

void PublishLevelTime(uint32_t year, uint32_t month, uint32_t day) {
  char date[48];
  FormatLevelDate(year, month, day, platform::ConsoleSettings().GameRegion(), date, sizeof date);
  char16_t wide[48];
  WidenAscii(wide, 48, date);
  PublishFormattedMessage("LevelTime", CShellData::Get().level_time_text, "UI.Shell.LevelSelection.LevelTime", wide,
                          nullptr);
}

namespace {
// Shared by both score publishers, so the level list and the play menu show the same wording. The
// doubled percent sign prints one: 75 gives "75%".
void FillLevelScore(int32_t score) {
  char text[24];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(score));
  char16_t wide[24];
  WidenAscii(wide, 24, text);
  PublishFormattedMessage("LevelScore", CShellData::Get().level_score_text, "UI.Shell.LevelSelection.LevelScore",
                          wide, nullptr);
}
}  // namespace

void PublishLevelScore(int32_t score) { FillLevelScore(score); }

void PublishPlayMenuScore(int32_t score) {
  FillLevelScore(score);
  // The second name refers to the buffer just filled, so a later PublishLevelScore changes the
  // text behind both.
  PublishShellText("PlayMenuScore", CShellData::Get().level_score_text, kMessageCapacity);
}

const char* DifficultyTextKey(uint32_t difficulty) {
  switch (difficulty) {
    case 1:
      return "UI.Shell.DifficultySelection.Medium";
    case 2:
      return "UI.Shell.DifficultySelection.Hard";
    // Any value other than 1 and 2 reads as easy, so an unexpected one still gets a valid key.
    default:
      return "UI.Shell.DifficultySelection.Easy";
  }
}

void PublishLevelDifficulty(uint32_t difficulty) {
  PublishFormattedMessage("LevelDifficulty", CShellData::Get().level_difficulty_text,
                          "UI.Shell.LevelSelection.LevelDifficulty", GetLocalizedTextByName(DifficultyTextKey(difficulty)),
                          nullptr);
}

void PublishPlayMenuDifficulty(uint32_t difficulty) {
  // The localised text itself: the text table outlives the front end's use
  // of it, and no screen writes into it.
  PublishShellText("PlayMenuDifficulty", const_cast<char16_t*>(GetLocalizedTextByName(DifficultyTextKey(difficulty))),
                   0);
}

void PublishControllerLost() {
  char16_t* text = CShellData::Get().controller_lost_text;
  std::memset(text, 0, kMessageCapacity * sizeof(char16_t));
  // A single space stands in until PublishControllerLostPort writes the real message into the same
  // buffer.
  text[0] = u' ';
  PublishShellText("ControllerLost", text, kMessageCapacity);
}

void PublishControllerLostPort(int port) {
  // The port as the player counts them (from 1).
  char number[12];
  std::snprintf(number, sizeof number, "%d", port + 1);
  char16_t wide[12];
  WidenAscii(wide, 12, number);
  PublishFormattedMessage("ControllerLost", CShellData::Get().controller_lost_text,
                          "UI.General.ControllerLost.Heading2", wide, nullptr);
}

// These buffers are edited in place by their owners, so they are published as they are, without
// clearing.
void PublishEntryTexts() {
  TraceCall("PublishEntryTexts");
  PublishShellText("CurrentProfile", GetProfileNameText(), kProfileNameTextCapacity);
  PublishShellText("CurrentCheat", CCheatCodeManager::Get().GetEntryText(), kCheatEntryCapacity);
  PublishShellText("CurrentReplayName", ReplayNameTextBuffer(), kReplayNameTextCapacity);
  // The match's name, typed on the game-name keyboard in place.
  PublishShellText("CreateMatchGameName", ShellMatchOptions().settings.gameName, MatchSettings::kGameNameUnits);
}

// Publishing a list resets its rows to the placeholder, so running this again wipes names already
// filled in.
void PublishAllTextVariables() {
  TraceCall("PublishAllTextVariables");
  CShellData& data = CShellData::Get();
  ShellNameTable& table = data.name_table;
  // The stride must equal the row length of the array passed, because the rows are walked from the
  // address of the first one.
  PublishShellList("MPPlayer%d", data.mp_player_rows[0], kShellListRows, kNameRowCapacity);
  // This table serves many lists in turn: campaigns, replays, accounts, battles and more. Only one
  // of them can hold its own names at a time, so a screen has to fill the rows before showing
  // them.
  PublishShellList("MPFactionName%d", table.rows[0], 8, kShellRowCapacity);
  PublishShellList("MPPerformance%d", table.rows[0], 8, kShellRowCapacity);
  // The same buffer is published again below as LevelName.
  PublishShellText("SPPerformance", data.level_name_text, kMessageCapacity);
  PublishControllerLost();
  PublishShellList("CampaignName%d", table.rows[0], kShellSelectionRows, kShellRowCapacity);
  PublishShellText("CampaignName", data.message_text, kMessageCapacity);
  PublishShellText("LevelName", data.level_name_text, kMessageCapacity);
  PublishShellText("LevelDifficulty", data.level_difficulty_text, kMessageCapacity);
  PublishShellList("ChapterName%d", data.chapter_rows[0], kShellLevelListRows, kShellRowCapacity);
  PublishShellList("LevelName%d", data.level_rows[0], kShellLevelListRows, kShellRowCapacity);
  PublishShellList("OnlineAccount%d", table.rows[0], 16, kShellRowCapacity);
  PublishShellList("ReplayName%d", table.rows[0], 8, kShellRowCapacity);
  PublishShellList("ConsoleCampaignName%d", table.rows[0], 16, kShellRowCapacity);
  PublishShellText("FriendsState", data.message_text, kMessageCapacity);
  PublishShellText("Test1", data.message_text, kMessageCapacity);
  PublishShellList("BattleName%d", table.rows[0], 24, kShellRowCapacity);
  PublishShellList("BonusMovieName%d", table.rows[0], 24, kShellRowCapacity);
  PublishShellText("ScoreOverViewHeading", data.message_text, kMessageCapacity);
  PublishShellList("ScorePlayerName%d", table.rows[0], 8, kShellRowCapacity);
  PublishShellList("Player%d", table.name_rows[0], 16, kNameRowCapacity);
  PublishShellList("MessageName%d", table.rows[0], kShellListRows, kShellRowCapacity);
  std::memset(data.message_text, 0, 65 * sizeof(char16_t));
  PublishShellText("OnlineMessageSummary", data.message_text, kMessageCapacity);
}
