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
  // The defined faction whose name hash (word 0) is `name_hash`, or null; its
  // byte is the faction's flag byte.
  const FactionDefinition* FindFaction(uint32_t name_hash) const;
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
  // Masks of the sides toward which `side` has relation bit 0 (hostile) or
  // bit 1 (curious); bit n stands for side n. 0 for a side outside 0..31.
  uint32_t GetHostileMask(uint32_t side) const;
  uint32_t GetCuriousMask(uint32_t side) const;

  // 0 easy, 1 medium, 2 hard.
  uint32_t difficulty = 0;
  uint32_t owned = 0;
  // Relation bits of side a toward side b (bit 0 hostile, bit 1 curious); all
  // clear until the side table fills them.
  uint8_t relations[32][32] = {};

  // The "[Rules]" values of "rules.ini" that the AI reads, at their defaults
  // until the rules file fills them.
  struct RulesValues {
    float firing_sectordot = 0.95f;
    float firing_suppression_potshottime = 5.0f;
    float firing_friendlyrange = 25.0f;
    float cover_protection_depth = 0.5f;
    float cover_proximitythreshold = 1.0f;
    float suppressed_recoverytime = 2.0f;
    float range_ldr = 15.0f;
    float engaged_uptime[4] = {4.0f, 4.0f, 4.0f, 4.0f};
    float engaged_ducktime[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float shield_damage_mult_normal = 1.0f;
    float shield_damage_mult_engaged[4] = {1.5f, 1.5f, 1.5f, 1.5f};
    float shield_damage_mult_suppressed = 2.0f;
  };
  RulesValues rules;
  // Radius around a soldier within which a passing shot counts as a near
  // shot (the shot notices).
  float near_shot_radius = 2.0f;

 private:
  CSideRelations() = default;
};

class CAIActor;
// The cover level of `actor` against `other`: 0 to 4, 4 full cover, 1 a
// clear view. The three options select the parts of the evaluation.
int EvaluateUnitCover(const CSideRelations& relations, const CAIActor* actor, const CAIActor* other, int option_a,
                      int option_b, int option_c);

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
