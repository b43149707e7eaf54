#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations and the combat rules, the cover-query cache, the score keeper
// and the casualty evacuation manager.
#include <cstdint>
#include <vector>

#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/faction_manager.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"

class CBitStream;
class CCore;
class CGameObject;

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
  // A faction row for the faction's name; the keeper has 8, and a faction
  // beyond them gets none (logged).
  static constexpr int kFactionRows = 8;
  void AddFactionRow(uint32_t faction_name);
  uint32_t faction_rows[kFactionRows] = {};
  int faction_row_count = 0;
  uint8_t feats_loaded = 0;
  // Set when the mission has ended, with the faction that won it (none:
  // kNoWinner); the play screen takes the flag and shows the scores.
  static constexpr uint32_t kNoWinner = 0xFFFFFFFFu;
  uint8_t mission_over = 0;
  // A multiplayer match is over for good.
  uint8_t game_over = 0;
  uint32_t winning_faction = kNoWinner;
  // Ends the mission: won by `winner`, or lost with kNoWinner.
  void EndMission(uint32_t winner);
  float mission_time = 0.0f;  // seconds
  uint32_t mission_seconds = 0;

  // Statistics by faction row (score_keeper_stats.cpp): a faction without a
  // row counts nothing.
  static constexpr int kStatCount = 32;
  void AddStat(uint32_t faction_name, int stat, int32_t delta);
  int32_t GetStat(uint32_t faction_name, int stat) const;
  // The wounding and the kill of a unit (attacker unit, victim core, cause).
  void RecordWounding(const CGameObject* attacker, const CCore* victim, uint32_t cause);
  void RecordKill(const CGameObject* attacker, const CCore* victim, uint32_t cause);
  int32_t stats[kFactionRows][kStatCount] = {};
  uint32_t woundings = 0;
  uint32_t kills = 0;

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
