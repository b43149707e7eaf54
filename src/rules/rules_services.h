#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations and the combat rules, the cover-query cache, the score keeper
// and the casualty evacuation manager.
#include <cstdint>
#include <vector>

#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"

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
  // The defined faction whose name hash (word 0) is `name_hash`, or null; its
  // byte is the faction's flag byte.
  const FactionDefinition* FindFaction(uint32_t name_hash) const;
  // Level start: the default faction and groups ("FirstFaction",
  // "FirstGroup", "Alpha", "Bravo") when the level defines none, then the
  // core factions' slots.
  void CreateDefaults(const char* faction, const char* group, const char* first_team,
                      const char* second_team);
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
