#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations, the cover-query cache, the score keeper and the casualty
// evacuation manager.
#include <cstdint>
#include <vector>

// A faction of a "FACT" chunk: the eleven words the faction manager takes
// (payload offsets 0, 4, 0x0C to 0x20, 0x2C to 0x34), the byte at 0x38 and
// the sub-record from 0x3C.
struct FactionDefinition {
  uint32_t words[11] = {};
  uint8_t byte = 0;
  std::vector<uint8_t> sub_record;
};
// A slot of a "SLOT" chunk: the words at 0, 0x0C to 0x18, the sub-record
// from 0x20, and open = (the byte at 0x1C is 0).
struct SlotDefinition {
  uint32_t words[5] = {};
  bool open = false;
  std::vector<uint8_t> sub_record;
};

class CBitStream;

class CFactionManager {
 public:
  static CFactionManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // Per-frame spawning of the faction slots.
  void UpdateSlotSpawning(float step_seconds);
  // Deletes the factions (220-byte elements) and the slot records and sets
  // the float field back to 1.0.
  void DeleteAll();
  void CreateFactionFromRecord(const FactionDefinition& faction);
  void DefineFaction(const FactionDefinition& faction) { CreateFactionFromRecord(faction); }
  void CreateSlotFromRecord(const SlotDefinition& slot);
  void DefineSlot(const SlotDefinition& slot) { CreateSlotFromRecord(slot); }
  // Level start: the default faction and groups ("FirstFaction",
  // "FirstGroup", "Alpha", "Bravo") when the level defines none, then the
  // core factions' slots.
  void CreateDefaults(const char* faction, const char* group, const char* first_team, const char* second_team);
  void AssignCoreFactions();
  // Starts the factions' tickets (the group commands).
  void SetUpGroupCommands();
  void StartTickets() { SetUpGroupCommands(); }
  uint32_t factions = 0;
  uint32_t slot_records = 0;
  float scale = 1.0f;
  // The level's first faction word ("WRLD" word 2, or the default faction).
  uint32_t first_word = 0;
  std::vector<FactionDefinition> defined_factions;
  std::vector<SlotDefinition> defined_slots;

 private:
  CFactionManager() = default;
};

class CSideRelations {
 public:
  static constexpr uint32_t kHard = 2;
  static CSideRelations& Get();
  // Deletes the owned entries of the relations' list.
  void DeleteOwned();
  // Level start: the side table ("Sides.csv"), then the level's rules.
  void LoadSides(const char* file_name);
  void LoadRules();
  void ApplyLevel() { LoadRules(); }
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
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  void Reset();
  void ResetForLevel() { Reset(); }
  // The current player's feats ("feats.csv").
  void LoadFeats(const char* file_name);
  uint8_t feats_loaded = 0;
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
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);

 private:
  CCasevacManager() = default;
};
