#pragma once
// The front-end data block: the storage of the front end's text variables,
// its shared flow flags and selections, and the publishers that bind the
// texts by name in the UI name registry's text map. The map holds only
// addresses: a screen changes what a bound text widget shows by rewriting the
// text in place, and publishes the name again when it fills it.
#include <cstddef>
#include <cstdint>

// Capacities in characters, terminator not counted.
inline constexpr uint32_t kShellMessageChars = 512;
inline constexpr uint32_t kShellRowChars = 64;
// A row with its terminating zero.
inline constexpr uint32_t kShellRowCapacity = kShellRowChars + 1;
inline constexpr uint32_t kShellNameRowChars = 15;
// Rows of the list families.
inline constexpr uint32_t kShellListRows = 32;
inline constexpr uint32_t kShellNameRows = 20;
inline constexpr uint32_t kShellSelectionRows = 16;
// Rows of the level list (campaign, chapter and level rows together): each
// chapter and level row of a long list keeps its own name.
inline constexpr uint32_t kShellLevelListRows = 64;
inline constexpr uint32_t kShellCustomMatchRows = 16;

using ShellMessageText = char16_t[kShellMessageChars + 1];
using ShellRowText = char16_t[kShellRowChars + 1];
using ShellNameRowText = char16_t[kShellNameRowChars + 1];

// The rows of the one list screen shown at a time: every list publisher
// writes from the start of the area.
union ShellNameTable {
  ShellRowText rows[kShellListRows];
  ShellNameRowText name_rows[kShellNameRows];
  struct {
    ShellRowText names[kShellCustomMatchRows];
    int32_t player_counts[kShellCustomMatchRows];
    int32_t slot_counts[kShellCustomMatchRows];
  } custom_match;
};

// The flow flags, by index.
enum ShellFlowFlag : uint32_t {
  kShellFlagResetOnly = 0,
  kShellFlagLevelLoaded = 1,
  kShellFlagLoadFailed = 2,
  kShellFlagGameName = 3,
  kShellFlagInvitationAccepted = 4,
  kShellFlagMessageEntered = 5,
};

// The user record of the friend the action screens act on.
struct ShellFriend {
  int32_t player_id = -1;
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
};

class CShellData {
 public:
  static constexpr uint8_t kSaveExistsBit = 0x02;

  // The one block, built on first use and never rebuilt.
  static CShellData& Get();

  // Clears the flow byte and flags, the level-picked flag, the remembered
  // friend, the selection fraction, the list word, the low four bits of the
  // play-menu flags and the screen movie's done/resume/paused state.
  void Reset();

  bool Flag(ShellFlowFlag flag) const { return flags[flag] != 0; }
  void SetFlag(ShellFlowFlag flag, bool on) { flags[flag] = on ? 1 : 0; }
  bool SaveExists() const { return (play_menu_flags & kSaveExistsBit) != 0; }
  void SetSaveExists(bool on) {
    play_menu_flags = static_cast<uint8_t>(on ? (play_menu_flags | kSaveExistsBit) : (play_menu_flags & ~kSaveExistsBit));
  }

  uint8_t flow_byte = 0;
  uint8_t flags[6] = {};
  uint32_t remembered_list_position = 0;
  char remembered_friend_name[17] = {};
  ShellFriend current_friend;
  float selection_fraction = 0.0f;
  uint8_t level_picked = 0;
  uint32_t selected_level = 0;
  uint8_t play_menu_flags = 0;
  uint8_t chosen_account[112] = {};
  uint8_t passcode_digits[4] = {};
  uint32_t passcode_count = 0;
  ShellMessageText message_text = {};
  ShellMessageText level_name_text = {};
  ShellNameTable name_table = {};
  uint32_t list_word = 0;
  // Set by the create-match settings' rows that lead on.
  uint8_t settings_confirmed = 0;
  ShellRowText chapter_rows[kShellLevelListRows] = {};
  ShellRowText level_rows[kShellLevelListRows] = {};
  ShellMessageText controller_lost_text = {};
  ShellNameRowText mp_player_rows[kShellListRows] = {};
  ShellMessageText level_time_text = {};
  ShellMessageText level_difficulty_text = {};
  ShellMessageText level_score_text = {};

 private:
  CShellData();
};

// --- publishing ------------------------------------------------------------
// Binds `name` to `text` (capacity in code units, terminator included) in the
// registry's text map, creating the registry when needed; a name already
// bound is rebound. False when the map refused a new name.
bool PublishShellText(const char* name, char16_t* text, uint32_t capacity);
// The same with the name formed from `pattern` and `number` ("Friend%d").
bool PublishShellTextNumbered(const char* pattern, int number, char16_t* text, uint32_t capacity);
// Binds an integer variable (static storage only) by the same rule.
bool PublishShellInteger(const char* name, int32_t* value);
// Writes " ---- " into each row (row i at `rows` + i * `stride` code units)
// and publishes it as pattern with i + 1.
void PublishShellList(const char* pattern, char16_t* rows, uint32_t count, uint32_t stride);

// "Friend%d": the name row of `index` (0 to 19) is cleared and receives the
// narrow name widened (15 characters at most), published as index + 1. An
// index of 20 or more does nothing; a null name clears the row and
// publishes nothing.
void PublishFriendName(uint32_t index, const char* name);
// "Friend1": the first 16 characters of the message text take the name.
void PublishFirstFriendName(const char* name);
// "LevelTime": "UI.Shell.LevelSelection.LevelTime" with the date "%d - %d -
// %d" (day, month, year; month, day, year in game region 1); "_ - _ - _"
// when the day is 0.
void PublishLevelTime(uint32_t year, uint32_t month, uint32_t day);
// The date of "LevelTime" for a game region.
void FormatLevelDate(uint32_t year, uint32_t month, uint32_t day, uint32_t region, char* out, size_t capacity);
// "ControllerLost": "UI.General.ControllerLost.Heading2" with the lost
// port's number (port + 1).
void PublishControllerLostPort(int port);
// "LevelScore" / "PlayMenuScore": "UI.Shell.LevelSelection.LevelScore" with
// the score written as "%d%%".
void PublishLevelScore(int32_t score);
void PublishPlayMenuScore(int32_t score);
// "LevelDifficulty": "UI.Shell.LevelSelection.LevelDifficulty" with the
// difficulty's text.
void PublishLevelDifficulty(uint32_t difficulty);
// "PlayMenuDifficulty": the difficulty's text (easy for values out of range).
void PublishPlayMenuDifficulty(uint32_t difficulty);
// The localised key of a difficulty (easy for values out of range).
const char* DifficultyTextKey(uint32_t difficulty);
// "ControllerLost": a single space.
void PublishControllerLost();

// Formats a localised template with up to two wide arguments into a message
// text and publishes it under `name`.
void PublishFormattedMessage(const char* name, char16_t* destination, const char* key, const char16_t* first,
                             const char16_t* second);
// Copies at most `max_chars` of `source` into `row` (capacity `capacity`
// code units), the rest cleared.
void CopyRowText(char16_t* row, uint32_t capacity, const char16_t* source, uint32_t max_chars);
