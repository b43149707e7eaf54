/*
 * Adds one match to a player's row in place. The feat counts and the rating total are raised first
 * because the board's rating is computed from them, and the packed counters are then unpacked,
 * raised and packed again. Without a match only value 0 and the name change.
 */
#include "net/online_stats_row.h"

#include <algorithm>

#include "rules/stat_counters.h"

void ComposeStatsRow(CStatsBoard::Row& row, const MatchStatistics* match, const char* name) {
  int64_t* v = row.values;
  // Unsigned addition wraps where signed would overflow: 2147483647 becomes -2147483648.
  v[0] = static_cast<int32_t>(static_cast<uint32_t>(v[0]) + 1u);
  if (match != nullptr) {
    for (int kind = 0; kind < 5; ++kind)
      v[1 + kind] = std::clamp<int64_t>(v[1 + kind] + match->feats_of_kind[kind], 0, StatCounters::kMaxCount);
    v[6] = static_cast<int32_t>(static_cast<uint32_t>(v[6]) + static_cast<uint32_t>(match->rating));
    // Divisions truncate: values 0 to 6 of 2, 3, 4, 8, 25, 1, 3000 give 1500 + 2 + 6 + 2 - 1 + 4 =
    // 1513.
    const int64_t sum =
        (v[0] != 0 ? v[6] / v[0] : 0) + v[3] / 4 + 2 * v[1] + v[4] / 10 - v[5] + v[2];
    v[CStatsBoard::kRatingIndex] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
    uint64_t words[StatCounters::kPackedWords];
    for (int k = 0; k < StatCounters::kPackedWords; ++k) words[k] = static_cast<uint64_t>(v[7 + k]);
    StatCounters counters;
    counters.LoadPacked(words, StatCounters::kPackedWords);
    for (int c = 0; c < StatCounters::kCounters; ++c) counters.Add(c, match->counters[c]);
    for (int k = 0; k < StatCounters::kPackedWords; ++k) v[7 + k] = static_cast<int64_t>(counters.GetPackedData()[k]);
  }
  for (uint32_t c = 0; c <= CStatsBoard::kNameChars; ++c) row.name[c] = 0;
  for (uint32_t c = 0; name != nullptr && c < CStatsBoard::kNameChars && name[c] != 0; ++c)
    row.name[c] = static_cast<unsigned char>(name[c]);
}
