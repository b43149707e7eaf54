#pragma once
// Performance ratings: a player's percentages in the categories Kill,
// Command, Cover, Precision and Ammo against the par record of the player's
// faction, the Geneva penalty (civilian casualties), and the rating, the
// integer mean of the five categories. Computed on demand.
#include <cstdint>

class CScoreKeeper;
class CScoreTarget;

// 100 x (x - min, held to 0 .. max - min) / (par - min), cut toward 0; 0
// when par is not above min. Float32 throughout.
int32_t ScorePercent(float x, float max, float par, float min);
// The sum of one score time (a CCore::ScoreTime) over the target's cores; 0
// for no target.
float SumScoreTime(const CScoreTarget* target, int which);
float MeasureCommand(const CScoreTarget* target, const CScoreKeeper& keeper);
float MeasureCover(const CScoreTarget* target, const CScoreKeeper& keeper);
float MeasurePrecision(const CScoreTarget* target);
float MeasureAmmo(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputeKillScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputeCommandScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputeCoverScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputePrecisionScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputeAmmoScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputeGenevaScore(const CScoreTarget* target, const CScoreKeeper& keeper);
int32_t ComputePlayerRating(const CScoreTarget* target, const CScoreKeeper& keeper);
// The spawn counts of every core of the target's faction.
int32_t SumFactionSpawnCount(const CScoreTarget* target);
