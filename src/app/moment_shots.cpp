#include "app/moment_shots.h"

#include <cstdio>
#include <string>

#include "app/screen_shots.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"

namespace {
CMomentWatch g_watch;

MomentCounts PlayerCounts() {
  MomentCounts counts;
  const uint32_t faction = GetLocalPlayerFactionHash();
  if (faction == 0) return counts;
  const CScoreKeeper& score = CScoreKeeper::Get();
  auto stat = [&](ScoreStat which) {
    const int32_t value = score.GetStat(which, faction);
    return value > 0 ? value : 0;
  };
  counts.bullets = stat(kStatBulletsUsed);
  counts.enemies_down = stat(kStatIncapacitatedEnemy) + stat(kStatKilledEnemy);
  counts.squad_down = stat(kStatReceivedIncapacitation) + stat(kStatReceivedCasualty);
  return counts;
}
}  // namespace

std::vector<const char*> CMomentWatch::Step(const MomentCounts& counts, float step_seconds) {
  std::vector<const char*> moments;
  if (counts.bullets < last_.bullets || counts.enemies_down < last_.enemies_down ||
      counts.squad_down < last_.squad_down) {
    Reset();
    last_ = counts;
    return moments;
  }
  if (counts.bullets > last_.bullets) {
    if (quiet_ >= kQuietSeconds) moments.push_back("fire");
    quiet_ = 0.0f;
  } else {
    quiet_ += step_seconds;
  }
  if (counts.enemies_down > last_.enemies_down) moments.push_back("enemy-down");
  if (counts.squad_down > last_.squad_down) moments.push_back("squad-hit");
  last_ = counts;
  const int room = kMomentLimit - taken_;
  if (static_cast<int>(moments.size()) > room) moments.resize(room > 0 ? static_cast<size_t>(room) : 0u);
  taken_ += static_cast<int>(moments.size());
  return moments;
}

void ResetMomentShots() { g_watch.Reset(); }

void TakeMomentShots(float step_seconds) {
  if (ScreenShotFolder().empty()) return;
  for (const char* kind : g_watch.Step(PlayerCounts(), step_seconds)) {
    char name[64];
    std::snprintf(name, sizeof name, "moment-%03u-%s.png", ScreenShotsWritten() + 1, kind);
    WriteFolderPicture(name, kind);
  }
}
