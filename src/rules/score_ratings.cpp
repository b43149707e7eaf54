/*
 * Turns the raw counters of a target's spawned cores into percentages and one overall rating. Each
 * Measure function reduces the counters to a float, Category finds the par record of the target's
 * faction and has ScorePercent scale the float against it, and ComputePlayerRating averages five
 * such results. The Geneva score goes to ScorePercent directly. No result is stored, so each call
 * reads the cores as they are at that moment.
 */
#include "rules/score_ratings.h"

#include "rules/score_keeper.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Gives 0 when there is no target or its faction has no par record.
int32_t Category(const CScoreTarget* target, const CScoreKeeper& keeper, int category, float measure) {
  if (target == nullptr) return 0;
  const ScorePar* par = keeper.FindPar(target->faction);
  if (par == nullptr) return 0;
  int32_t p = ScorePercent(measure, par->Max(category), par->Par(category), par->Min(category));
  // A faction other than the winning one gets half, cut toward 0 after the percentage was already
  // cut: 75 becomes 37.
  if (target->faction != keeper.winning_faction) p /= 2;
  return p;
}

}  // namespace

// OwnsUnit is virtual, so a player target sums that player's cores and a plain target sums its
// whole faction's. The range test on which guards the score_times index.
float SumScoreTime(const CScoreTarget* target, int which) {
  float sum = 0.0f;
  if (target == nullptr || which < 0 || which >= CCore::kScoreTimes) return sum;
  for (const CCore* core : CSpawnManager::Get().cores)
    if (core != nullptr && target->OwnsUnit(core)) sum += core->score_times[which];
  return sum;
}

// Reaching par gives 100, and a max above par allows more. With min 10, par 40 and max 50, x = 30
// gives 2000 / 30, cut to 66, while x = 60 is held to a span of 40 and gives 133.
int32_t ScorePercent(float x, float max, float par, float min) {
  float v = x - min;
  const float range = max - min;
  if (v > range) {
    v = range;
  } else if (v < 0.0f) {
    v = 0.0f;
  }
  const float below = par - min;
  // Also keeps the division below from having a zero divisor.
  if (below <= 0.0f) return 0;
  const float scaled = 100.0f * v;
  return static_cast<int32_t>(scaled / below);
}

// The share of unit time spent in action, times the mission length factor: 50 of 200 seconds gives
// 0.25 before the factor. A null target sums to 0 and leaves at the first test.
float MeasureCommand(const CScoreTarget* target, const CScoreKeeper& keeper) {
  const float unit = SumScoreTime(target, CCore::kUnitTime);
  if (unit == 0.0f) return 0.0f;
  const float ratio = SumScoreTime(target, CCore::kActionTime) / unit;
  return ratio * keeper.GetMissionLengthFactor();
}

namespace {

// (base - lost) / base of two time counters, times the mission length
// factor; 0 when the base sum is 0.
float MeasureKeptTime(const CScoreTarget* target, const CScoreKeeper& keeper, int base, int lost) {
  const float base_sum = SumScoreTime(target, base);
  if (base_sum == 0.0f) return 0.0f;
  // With a base of 200 and 50 lost, 150 is kept and the ratio is 0.75.
  const float kept = base_sum - SumScoreTime(target, lost);
  const float ratio = kept / base_sum;
  return ratio * keeper.GetMissionLengthFactor();
}

}  // namespace

float MeasureCover(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return MeasureKeptTime(target, keeper, CCore::kCoverTime, CCore::kCoverLostTime);
}

float MeasureAmmo(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return MeasureKeptTime(target, keeper, CCore::kAmmoTime, CCore::kAmmoLostTime);
}

// Hit ratio weighted by the number of shots, so that a few lucky shots do not earn full marks.
float MeasurePrecision(const CScoreTarget* target) {
  if (target == nullptr) return 0.0f;
  int32_t shots = 0, kills = 0;
  for (const CCore* core : CSpawnManager::Get().cores) {
    if (core == nullptr || !target->OwnsUnit(core)) continue;
    shots += core->shot_count;
    kills += core->precision_kills;
  }
  if (shots == 0) return 0.0f;
  // The weight is a third per shot, held to 0.1 .. 1. One kill from one shot gives about 0.33, two
  // from two about 0.67, and from three shots on the plain ratio counts.
  float f = static_cast<float>(shots) * 0.33333334f;
  if (f <= 0.1f) f = 0.1f;
  if (f > 1.0f) f = 1.0f;
  const float ratio = static_cast<float>(kills) / static_cast<float>(shots);
  return ratio * f;
}

int32_t ComputeKillScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return Category(target, keeper, ScorePar::kKill, keeper.GetKillRate(target));
}
// The measure is evaluated before Category tests the target, so MeasureCommand has to accept null
// itself; the same holds for the other measures.
int32_t ComputeCommandScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return Category(target, keeper, ScorePar::kCommand, MeasureCommand(target, keeper));
}
int32_t ComputeCoverScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return Category(target, keeper, ScorePar::kCover, MeasureCover(target, keeper));
}
int32_t ComputePrecisionScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return Category(target, keeper, ScorePar::kPrecision, MeasurePrecision(target));
}
int32_t ComputeAmmoScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  return Category(target, keeper, ScorePar::kAmmo, MeasureAmmo(target, keeper));
}

// Does not go through Category, so the result is not halved for a faction that did not win.
int32_t ComputeGenevaScore(const CScoreTarget* target, const CScoreKeeper& keeper) {
  if (target == nullptr) return 0;
  const ScorePar* par = keeper.FindPar(target->faction);
  if (par == nullptr) return 0;
  return ScorePercent(keeper.GetCivilianCasualtiesF(target), par->Max(ScorePar::kGeneva), par->Par(ScorePar::kGeneva),
                      par->Min(ScorePar::kGeneva));
}

// The Geneva score is not part of the mean. Each category is already cut and, where due, halved
// before the sum: 80, 70, 60, 50 and 43 add up to 303 and give 60.
int32_t ComputePlayerRating(const CScoreTarget* target, const CScoreKeeper& keeper) {
  if (target == nullptr) return 0;
  const int32_t sum = ComputeKillScore(target, keeper) + ComputeCommandScore(target, keeper) +
                      ComputeCoverScore(target, keeper) + ComputePrecisionScore(target, keeper) +
                      ComputeAmmoScore(target, keeper);
  return sum / 5;
}

// Compares factions directly instead of asking OwnsUnit, so a player target also gets the spawns
// of its whole faction.
int32_t SumFactionSpawnCount(const CScoreTarget* target) {
  if (target == nullptr) return 0;
  int32_t sum = 0;
  for (const CCore* core : CSpawnManager::Get().cores)
    if (core != nullptr && core->GetFaction() == target->faction) sum += static_cast<int32_t>(core->spawn_count);
  return sum;
}
