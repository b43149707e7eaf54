#pragma once
// The score keeper's faction tallies: a per-unit score counter over the
// spawned units of the faction or the faction slot of that name (0 when
// neither exists): the sums of the precision kills, precision shots, kills
// or spawns; the means of the time before contact or of the contact time,
// the sums of action time or unit time.
#include <cstdint>

enum UnitTally { kTallyPrecisionKills, kTallyPrecisionShots, kTallyKills, kTallySpawns };
enum UnitTimeTally { kTallyMeanTimeBeforeContact, kTallyMeanContactTime, kTallyActionTime, kTallyUnitTime };

int32_t GetFactionUnitTotal(uint32_t name, UnitTally tally);
float GetFactionUnitTime(uint32_t name, UnitTimeTally tally);
