/*
 * Adds up per-unit counters and times over the spawned cores that belong to a name. One shared
 * walk resolves the name as a faction, a slot or both and hands each matching core to a lambda,
 * which does the adding. Nothing is cached, so each call walks the whole core list again.
 */
#include "rules/score_keeper_tallies.h"

#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Calls `take` for every spawned unit of the faction or slot of that name.
template <typename Take>
bool ForUnitsOf(uint32_t name, Take take) {
  const CFactionManager& factions = CFactionManager::Get();
  const bool faction = factions.FindFaction(name) != nullptr;
  const bool slot = factions.FindSlot(name) != nullptr;
  if (!faction && !slot) return false;
  for (const CCore* core : CSpawnManager::Get().cores) {
    if (core == nullptr) continue;
    // One flag covers both tests, so a core that matches the name as faction and as slot is still
    // taken once. The slot lookup is skipped when the faction has already matched.
    bool taken = faction && core->GetFaction() == name;
    if (!taken && slot) {
      const CFactionSlot* of_unit = factions.FindSlotOfUnit(core);
      taken = of_unit != nullptr && of_unit->name == name;
    }
    if (taken) take(*core);
  }
  return true;
}

}  // namespace

int32_t GetFactionUnitTotal(uint32_t name, UnitTally tally) {
  int32_t sum = 0;
  ForUnitsOf(name, [&](const CCore& core) {
    switch (tally) {
      case kTallyPrecisionKills:
        sum += core.precision_kills;
        break;
      case kTallyPrecisionShots:
        sum += core.shot_count;
        break;
      case kTallyKills:
        sum += core.kill_count;
        break;
      case kTallySpawns:
        sum += static_cast<int32_t>(core.spawn_count);
        break;
    }
  });
  return sum;
}

float GetFactionUnitTime(uint32_t name, UnitTimeTally tally) {
  float sum = 0.0f;
  int taken = 0;
  // The false result for an unknown name needs no check here: sum and taken stay 0.
  ForUnitsOf(name, [&](const CCore& core) {
    const int which = tally == kTallyMeanTimeBeforeContact ? CCore::kTimeBeforeContact
                      : tally == kTallyMeanContactTime     ? CCore::kContactTime
                      : tally == kTallyActionTime          ? CCore::kActionTime
                                                           : CCore::kUnitTime;
    sum += core.score_times[which];
    ++taken;
  });
  // The mean counts every matching core, even one whose time is 0: times of 10 and 0 give 5. The
  // test on taken prevents a division by zero when no core matched.
  if (tally == kTallyMeanTimeBeforeContact || tally == kTallyMeanContactTime)
    return taken > 0 ? sum / static_cast<float>(taken) : 0.0f;
  return sum;
}
