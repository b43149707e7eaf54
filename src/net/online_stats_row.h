#pragma once
// The statistics row a player uploads after an online match: the stored
// row with this match added.
#include <cstdint>

#include "online/stats_board.h"

// What the score keeper holds of the local player's match.
struct MatchStatistics {
  int32_t feats_of_kind[5] = {};
  int32_t rating = 0;
  int32_t counters[32] = {};
};

// Adds the match to `row` (the stored row, or start values): value 0 + 1;
// with `match`, values 1 to 5 + the feat counts (at most 999), value 6 +
// the rating (32 bits, wrapping), the board's rating from them (computed
// in 64 bits, wrapped to 32, widened) and each counter + the match's, held
// to 0..999; the name (at most 16 characters) in every case.
void ComposeStatsRow(CStatsBoard::Row& row, const MatchStatistics* match, const char* name);
