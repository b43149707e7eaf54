/*
 * Looks a run-type keyword up by its hash in a fixed table, and works out how many plays of a clip
 * cover a distance.
 */
#include "script/npc/run_types.h"

#include "core/text/crc_string.h"

namespace {

struct RunTypeEntry {
  RunTypeWord word;
  bool with_clips_only;
};

constexpr RunTypeEntry kRunTypes[] = {
    {{"MOVE_WLK", kRunWalk, nullptr, 0.0f}, false},
    {{"MOVE_RUN", kRunRun, nullptr, 0.0f}, false},
    {{"MOVE_RSH_SIGHT", kRunRushSight, nullptr, 0.0f}, false},
    {{"MOVE_RSH", kRunRush, nullptr, 0.0f}, false},
    {{"MOVE_WLK_TAGGED", kRunWalkTagged, nullptr, 0.0f}, true},
    {{"FAST_ENGAGE_LEFT", kRunWalk, "sld_runCoverFire_fast_W", 3.12725f}, true},
    {{"FAST_ENGAGE_RIGHT", kRunWalk, "sld_runCoverFire_fast_E", 3.12725f}, true},
    {{"SLOW_ENGAGE_LEFT", kRunWalk, "sld_runCoverFire_slow_W", 1.55395f}, true},
    {{"SLOW_ENGAGE_RIGHT", kRunWalk, "sld_runCoverFire_slow_E", 1.50997f}, true},
};

}  // namespace

const RunTypeWord* FindRunType(uint32_t keyword_hash, bool with_clips) {
  for (const RunTypeEntry& entry : kRunTypes) {
    // Without clips, MOVE_WLK_TAGGED and the four ENGAGE keywords give null, just as an unknown
    // word does.
    if (entry.with_clips_only && !with_clips) continue;
    if (CrcString(0, entry.word.keyword) == keyword_hash) return &entry.word;
  }
  return nullptr;
}

int32_t CountClipPlays(float distance, float stride) {
  // Written as a negation so that a NaN stride is refused along with zero and negative ones.
  if (!(stride > 0.0f)) return 0;
  int32_t plays = 0;
  // Distance 7 with stride 3.12725 covers 3.13, 6.25, then 9.38, so 3 plays; distance 0 gives
  // none.
  float covered = 0.0f;
  // A distance far beyond any level is not walked in clips.
  while (distance > covered && plays < 4096) {
    ++plays;
    covered = covered + stride;
  }
  return plays;
}
