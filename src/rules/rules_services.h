#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations, the cover-query cache, the score keeper and the casualty
// evacuation manager.
#include <cstdint>

class CFactionManager {
 public:
  static CFactionManager& Get();
  // Per-frame spawning of the faction slots.
  void UpdateSlotSpawning(float step_seconds);
  // Deletes the factions (220-byte elements) and the slot records and sets
  // the float field back to 1.0.
  void DeleteAll();
  uint32_t factions = 0;
  uint32_t slot_records = 0;
  float scale = 1.0f;

 private:
  CFactionManager() = default;
};

class CSideRelations {
 public:
  static constexpr uint32_t kHard = 2;
  static CSideRelations& Get();
  // Deletes the owned entries of the relations' list.
  void DeleteOwned();
  // 0 easy, 1 medium, 2 hard.
  uint32_t difficulty = 0;
  uint32_t owned = 0;

 private:
  CSideRelations() = default;
};

// Cached cover queries: 100 entries, and four results that expire every
// 3 seconds of game time.
class CCoverQueryCache {
 public:
  static constexpr int kEntries = 100;
  static constexpr float kResultLifetime = 3.0f;
  static CCoverQueryCache& Get();
  // Clears the 100 cached entries.
  void Reset();
  // Lowers the results' timer by the step; at 0 or less clears the four
  // results and restarts the timer.
  void Age(float step_seconds);
  uint32_t entries[kEntries] = {};
  uint32_t results[4] = {0, 0, 0, 0};
  float timer = kResultLifetime;

 private:
  CCoverQueryCache() = default;
};
void ResetPointRegionCaches();

class CScoreKeeper {
 public:
  static CScoreKeeper& Get();
  void Reset();
  void ResetForLevel() { Reset(); }
  float mission_time = 0.0f;  // seconds
  uint32_t mission_seconds = 0;

 private:
  CScoreKeeper() = default;
};

// The per-frame totals of the score keeper.
void UpdateTotals();
inline void UpdateScoreTotals() { UpdateTotals(); }

class CCasevacManager {
 public:
  static CCasevacManager& Get();

 private:
  CCasevacManager() = default;
};
