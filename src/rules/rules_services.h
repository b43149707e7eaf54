#pragma once
// Rules, scoring and team play as the game flow sees them: factions, side
// relations and the combat rules, the cover-query cache, the score keeper
// and the casualty evacuation manager.
#include <cstdint>
#include <vector>

#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/faction_manager.h"
#include "rules/feats.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"

class CBitStream;
class CCore;
class CGameObject;

// One player's score record: the player's per-feat counts and category
// percentages.
struct PlayerScoreRecord {
  int32_t player_id = -1;
  uint8_t feat_counts[kFeatTableSize] = {};
  int32_t kill = 0, command = 0, cover = 0, fire = 0, tactics = 0, collateral = 0;
};

class CScoreKeeper {
 public:
  static CScoreKeeper& Get();
  // Whole-world snapshot share (score_keeper_snapshot.cpp; passes 0 to 3,
  // even passes write, odd passes read): the flags, winner and ribbons. A
  // read that runs short or holds entries this build cannot read is refused
  // (false) and changes nothing.
  bool Serialize(CBitStream& stream, int pass);
  void Reset();
  // Set with the no-objectives flag by a match's game message; while the
  // no-objectives flag is set the objective screens have nothing to show.
  uint8_t match_flag = 0;
  uint8_t no_objectives = 0;
  void ResetForLevel() { Reset(); }
  // The feat table from "feats.csv" (the keeper's own, or another).
  void LoadFeats(const char* file_name);
  bool LoadFeats(FeatTable& table) const;
  FeatTable feat_table;
  // Ribbons awarded: the text key of each slot's ribbon, 0 when unset.
  uint32_t ribbons[kRibbonSlots] = {};
  // The match ended without a result (the second flag is the one read).
  uint8_t aborted[2] = {0, 0};
  bool Aborted() const { return aborted[1] != 0; }
  // Player score records (player_scores.cpp).
  static constexpr int kPlayerRecords = 64;
  PlayerScoreRecord* FindOrCreatePlayer(int32_t player_id);
  PlayerScoreRecord* FindPlayer(int32_t player_id);
  void ClearFeatCounts();
  // Awards the feats of the finished mission to the player of each id of
  // the faction given.
  void AwardFeats(const int32_t* player_ids, const uint32_t* factions, int players);
  int32_t CountFeatsOfKind(const PlayerScoreRecord& record, int32_t kind) const {
    return ::CountFeatsOfKind(record.feat_counts, feat_table, kind);
  }
  int32_t CountRibbonSlotsSet() const { return ::CountRibbonSlotsSet(ribbons); }
  // Player records, ribbons and the aborted flags cleared.
  void ResetPlayerScores();
  PlayerScoreRecord player_records[kPlayerRecords];
  int player_record_count = 0;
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
  // Set by the mission's end and kept until the next reset (the score
  // screens read it after the play screen took `mission_over`).
  uint8_t mission_ended = 0;
  // Ends the mission: won by `winner`, or lost with kNoWinner.
  void EndMission(uint32_t winner);
  float mission_time = 0.0f;  // seconds
  uint32_t mission_seconds = 0;

  // Statistics by faction row (score_keeper_stats.cpp): a faction without a
  // row counts nothing.
  static constexpr int kStatCount = 32;
  void AddStat(uint32_t faction_name, int stat, int32_t delta);
  int32_t GetStat(uint32_t faction_name, int stat) const;
  // Whether the faction has a row of statistics.
  bool HasFactionRow(uint32_t faction_name) const;
  // The wounding and the kill of a unit (attacker unit, victim core, cause).
  void RecordWounding(const CGameObject* attacker, const CCore* victim, uint32_t cause);
  void RecordKill(const CGameObject* attacker, const CCore* victim, uint32_t cause);
  int32_t stats[kFactionRows][kStatCount] = {};
  uint32_t woundings = 0;
  uint32_t kills = 0;
  // The statistics a faction's casualties are counted in.
  static constexpr int kStatDown = 24;
  static constexpr int kStatDead = 25;

  // Scored objectives of the mission (score_keeper_objectives.cpp): the
  // mission's records name them, and their points go to the faction once
  // achieved. One record a name.
  struct ObjectiveRecord {
    uint32_t name = 0;
    int32_t points = 0;
    uint32_t faction = 0;
    uint8_t achieved = 0;
  };
  static constexpr int kObjectiveRecords = 10;
  // The record of the name, made (not achieved) when there is none; null
  // when all ten are taken (logged).
  ObjectiveRecord* AddObjective(uint32_t name, int32_t points, uint32_t faction);
  ObjectiveRecord* FindObjective(uint32_t name);
  // Marks the objective of the name achieved; false when there is none.
  bool SetObjectiveFlag(uint32_t name);
  ObjectiveRecord objectives[kObjectiveRecords];
  int objective_count = 0;

  // Each faction row's total of the frame: its weighted statistics, plus
  // the points of every achieved objective of its faction.
  void UpdateTotals();
  // The total of the faction's first row; 0 for a faction without one.
  int32_t FactionTotal(uint32_t faction_name) const;
  // The weight of each statistic in the totals (score_weights.cpp): the
  // statistics 0 to 25 from "score.ini", the others weigh 0.
  static constexpr int kWeightedStatCount = 26;
  static constexpr int kStatisticNameCount = 28;
  // The statistic's name (its key in "score.ini"); null outside 0..27.
  static const char* StatisticName(int id);
  // Reads the weights of statistics 0 to 25 from the file's "[SCORE]"
  // section, a missing key weighing 0; false, the weights unchanged, when
  // the file cannot be opened.
  bool LoadScoreWeights(const char* file_name = "score.ini");
  int32_t stat_weights[kStatCount] = {};
  int32_t totals[kFactionRows] = {};

  // The par a faction's performance is rated against: Min, Par and Max of
  // each category, in the order kill, command, cover, precision, geneva,
  // ammo.
  enum ParCategory { kParKill, kParCommand, kParCover, kParPrecision, kParGeneva, kParAmmo, kParCategories };
  struct ParRecord {
    uint32_t faction = 0;
    float values[kParCategories * 3] = {};
  };
  static constexpr int kParRecords = 8;
  // Every par record of the faction goes.
  void RemovePars(uint32_t faction);
  // False when all eight are taken (logged).
  bool AddPar(const ParRecord& record);
  // The first par record of the faction, or null.
  const ParRecord* FindPar(uint32_t faction) const;
  ParRecord pars[kParRecords];
  int par_count = 0;
  // The score of a measured value against a category's par: 100 x (value -
  // Min, held within 0 and Max - Min) / (Par - Min), cut to an integer (0
  // when Par is not above Min); halved for a faction that did not win,
  // except geneva.
  static int32_t RateCategory(const ParRecord& par, int category, float value, bool winner);
  // The mission's result as the ending sets it: the winner (kNoWinner: none
  // named) and the mission-over flag; a second call changes nothing.
  void SetMissionResult(uint32_t winner);

 private:
  CScoreKeeper() = default;
};

// The per-frame totals of the score keeper.
void UpdateTotals();
inline void UpdateScoreTotals() { UpdateTotals(); }

class CAITeam;

// A casualty-evacuation drop: where it stands, whose it is, how far it
// reaches, whether it is in use, whether it resupplies a fire team and
// whether it takes casualties away.
struct CCasevacDrop {
  uint32_t id = 0;
  uint32_t faction = 0;  // name hash
  Vector3 position{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint8_t active = 0;
  uint8_t resupplies = 0;
  uint8_t evacuates = 0;
};

class CCasevacManager {
 public:
  static constexpr int kMaxDrops = 16;
  // A point is at a drop when it is within the drop's radius horizontally
  // and less than this above or below it.
  static constexpr float kDropHeight = 2.0f;

  static CCasevacManager& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // Lists a copy of the drop under the next id and answers that id; -1 while
  // no level runs casualty evacuation or when every entry is taken (logged).
  int32_t RegisterDrop(const CCasevacDrop& drop);
  int DropCount() const { return drop_count; }
  // The listed drop with that id, or null.
  const CCasevacDrop* FindDrop(uint32_t id) const;
  // The active drop of the team leader's faction that holds the point (see
  // kDropHeight), or null; also null for a null team, a team without a
  // leader soldier, or one whose faction is not found.
  const CCasevacDrop* FindDropAt(const CAITeam* team, const Vector3& point) const;
  // The position of the faction's (by name hash) first active drop: false
  // while it has none.
  bool FindDropPoint(uint32_t faction, Vector3* point) const;
  // The active drop of the faction that holds the point, or null.
  const CCasevacDrop* FindDropNear(uint32_t faction, const Vector3& point) const;
  // The level's start and end: no evacuation under way and no drop listed;
  // ids count from 0 again.
  void SetUpLevel();
  void ResetLevel();
  bool LevelActive() const { return level_active != 0; }
  uint8_t level_active = 0;
  uint8_t evacuating = 0;

 private:
  CCasevacDrop drops[kMaxDrops];
  int drop_count = 0;
  uint32_t next_drop_id = 0;
  CCasevacManager() = default;
};
