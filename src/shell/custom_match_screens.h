#pragma once
// The CustomMatch settings' seven criteria with their value texts, and the
// game lists of the CustomMatch results and of the local-link games: each
// frame their rows are built again from a template, from the games the
// search or the local link found (16 at most), with the connection quality's
// name and the level's name.
#include <cstdint>

class CMatchSearch;
class CUIWidget;

inline constexpr uint32_t kCustomMatchCriteria = 7;
inline constexpr uint32_t kGameListRecords = 16;
inline constexpr uint32_t kGameNameChars = 31;

// A game of a list as the screens read it.
struct GameListRecord {
  char16_t name[kGameNameChars + 1] = {};
  uint8_t locked = 0;
  int32_t players = 0;
  int32_t slots = 0;
  uint32_t level_id = 0;
  // 0 unknown, 1 poor to 4 great.
  uint32_t quality = 0;
};
struct GameList {
  uint32_t count = 0;
  GameListRecord records[kGameListRecords];
};

// The quality of a result from its probe's two round trips in ms: 1 when
// either exceeds 300, 2 when either exceeds 200, 3 when b exceeds 120 or a
// exceeds 80, else 4.
uint32_t ProbeQuality(uint32_t a, uint32_t b);
// The CustomMatch results as a game list: the measured results only (a
// result still without round trips is not listed), 16 at most.
void CustomMatchGames(const CMatchSearch& search, GameList* out);
// The local link's announced games as a game list.
void LocalLinkGames(GameList* out);

// Criterion `index`'s text variable, its largest value and the text key of a
// value; null for an index or value out of range.
const char* CustomMatchCriterionVariable(uint32_t index);
uint32_t CustomMatchCriterionMaximum(uint32_t index);
const char* CustomMatchValueKey(uint32_t index, uint32_t value);
// Publishes criterion `index`'s text (its current value's localised text).
void PublishCustomMatchSetting(uint32_t index);
// One step of a criterion: left lowers, right raises, both wrap; left wins
// when both came in one frame. The new value.
uint32_t StepCustomMatchCriterion(uint32_t value, uint32_t maximum, bool left, bool right);

void MPCustomMatchSettingsUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count);
// The criterion rows (0 to 6): a step while the row has the focus.
void CustomMatchCriterionUpdate(uint32_t index, CUIWidget* row, bool focused);
void CustomMatchListUpdate(uint32_t, CUIWidget* list, bool, uint32_t count);
void LANGameUpdate(uint32_t, CUIWidget* list, bool, uint32_t count);
