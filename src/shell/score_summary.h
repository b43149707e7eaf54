#pragma once
// The score summary the score screens read: a snapshot of the score
// keeper's results for every faction with players and every player of it,
// with the local player's medals, reprimands and ribbons. It lives in fixed
// static storage, so the text variables bound to it never point into freed
// memory.
#include <cstdint>

inline constexpr int kSummaryFactions = 8;
inline constexpr int kSummaryPlayers = 8;
inline constexpr int kSummaryNameChars = 16;
inline constexpr int kSummaryTextChars = 20;

struct CScoreSummaryPlayer {
  char16_t name[kSummaryNameChars] = {};
  int32_t player_id = -1;
  uint8_t user_id[8] = {};
  uint32_t user_flags = 0;
  int32_t rating = 0;
  int32_t kills = 0, command = 0, cover = 0, fire = 0, tactics = 0, collateral = 0;
  int32_t feat_kinds[5] = {};
  int32_t ribbons = 0;
  char16_t rating_text[kSummaryTextChars] = {};
  char16_t kills_text[kSummaryTextChars] = {};
  char16_t command_text[kSummaryTextChars] = {};
  char16_t cover_text[kSummaryTextChars] = {};
  char16_t fire_text[kSummaryTextChars] = {};
  char16_t tactics_text[kSummaryTextChars] = {};
  char16_t collateral_text[kSummaryTextChars] = {};
};

struct CScoreSummaryFaction {
  uint32_t name = 0;
  uint32_t display_key = 0;
  uint32_t colour = 0xFFFFFFFFu;
  int player_count = 0;
  CScoreSummaryPlayer players[kSummaryPlayers];
};

// A player of the roster as the summary takes it.
struct SummaryRosterEntry {
  int32_t player_id = -1;
  uint8_t user_id[8] = {};
  uint32_t user_flags = 0;
  uint32_t faction = 0;
  bool spectator = false;
  char16_t name[kSummaryNameChars] = {};
};

class CScoreSummary {
 public:
  static CScoreSummary& Get();
  int32_t medal_columns = 4;
  int32_t local_medals[4] = {};
  int32_t local_reprimands = 0;
  int32_t local_ribbons = 0;
  char16_t local_name[kSummaryNameChars] = {};
  bool has_local_record = false;
  int32_t local_player_id = -1;
  int faction_count = 0;
  CScoreSummaryFaction factions[kSummaryFactions];

  int PlayerCount(int faction) const;
  // The player's name and texts; "Unknown" for indices out of range.
  const char16_t* PlayerName(int faction, int player) const;
  const char16_t* RatingText(int faction, int player) const;
  // Rebuilds from the score keeper, the faction manager and the roster
  // players given (the first is the local player).
  void Rebuild(const SummaryRosterEntry* roster, int roster_count);
  // Empties the faction list and the local summary (medals, reprimands,
  // ribbons, name and record).
  void Clear();

 private:
  CScoreSummary() = default;
  const CScoreSummaryPlayer* Player(int faction, int player) const;
};

// The roster's players, the local player first.
int GatherRosterPlayers(SummaryRosterEntry* out, int capacity);
// Awards the feats anew and rebuilds the summary from the roster.
void RebuildScoreSummary();
// "%d%%"; the collateral value "-%d%%" when it is not 0.
void FormatScorePercent(char16_t* out, int capacity, int32_t value, bool collateral);
// Whether row `index` of a list of `count` rows with row `selected` chosen
// lies in the window of `window` + 1 rows.
bool ScoreRowVisible(int32_t index, int32_t count, int32_t selected, int32_t window);
// The heading "ScoreOverViewHeading": victory or defeat with the faction's
// name; empty with no faction to name. Published over `out`.
void BuildScoreHeading(char16_t* out, int capacity);
