#pragma once
// The run types of the movement behaviours: the keyword of a "RunType"
// line, the move kind handed to the NPC move routines and, for the
// run-and-fire keywords, the clip played over the distance and the ground
// one play of it covers.
#include <cstdint>

inline constexpr int32_t kRunWalk = 0;
inline constexpr int32_t kRunRun = 1;
inline constexpr int32_t kRunWalkTagged = 2;
inline constexpr int32_t kRunRushSight = 12;
inline constexpr int32_t kRunRush = 13;

struct RunTypeWord {
  const char* keyword;
  int32_t run_type;
  const char* clip;  // null for an ordinary move
  float stride;
};

// The keyword's entry; null for a word outside the table. `with_clips`
// admits the walk-tagged and run-and-fire keywords (CMoveAndFire's table).
const RunTypeWord* FindRunType(uint32_t keyword_hash, bool with_clips);
// The plays of a clip of the stride that cover the distance: while the
// distance is above the ground covered (from 0), one more play.
int32_t CountClipPlays(float distance, float stride);
