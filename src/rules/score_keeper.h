#pragma once
// The score keeper: the one store of a level's score. One record a faction
// with its 26 statistics and weighted total, the level's scored objectives,
// the move-order and mission-seconds counters, the mission clock, the winner
// and the end time, eight ribbon slots, the score targets and the log of
// score actions, the feat table, the par records the ratings use, and the
// score-screen slots the screen layout reads by name.
//
// The keeper is a static object built once at start-up (it outlives every
// level and the engine heap); levels reset it. Its score targets, actions
// and par records live on the runtime heap and are deleted at each reset.
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/feats.h"
#include "rules/score_targets.h"

class CBitStream;
class CCore;
class CGameObject;

// The statistic ids: 0 to 25 kept per faction, 26 and 27 the game-wide
// counters.
enum ScoreStat : int32_t {
  kStatInjuredEnemy = 0,
  kStatIncapacitatedEnemy = 1,
  kStatKilledEnemy = 2,
  kStatInjuredFriendly = 3,
  kStatIncapacitatedFriendly = 4,
  kStatKilledFriendly = 5,
  kStatInjuredCivilian = 6,
  kStatIncapacitatedCivilian = 7,
  kStatKilledCivilian = 8,
  kStatPrecisionShots = 9,
  kStatPrecisionKills = 10,
  kStatMostKillsSingleGrenade = 11,
  kStatFragGrenadesUsed = 12,
  kStatM203GrenadesUsed = 13,
  kStatSmokeGrenadesUsed = 14,
  kStatRPGsUsed = 15,
  kStatTankShellsUsed = 16,
  kStatBulletsUsed = 17,
  kStatSoldiersAided = 18,
  kStatCasevacAmmoUsed = 19,
  kStatCasevacMedicUsed = 20,
  kStatReinforcementsUsed = 21,
  kStatUnitsSpawned = 22,
  kStatReceivedInjury = 23,
  kStatReceivedIncapacitation = 24,
  kStatReceivedCasualty = 25,
  kStatPlayerNumberOfMoves = 26,
  kStatPlayerMissionTime = 27,
};

// One faction's score record.
struct CFactionScore {
  static constexpr int kNameChars = 64;
  int32_t total = 0;
  int32_t statistics[26] = {};
  uint32_t faction = 0;
  char16_t name[kNameChars] = {};
};

// One scored objective.
struct CObjectiveScore {
  static constexpr int kTextChars = 64;
  int32_t points = 0;
  int32_t reserved = 0;
  uint8_t achieved = 0;
  uint32_t objective = 0;
  uint32_t owner = 0;
  char16_t text[kTextChars] = {};
};

// The par record of one faction: {min, par, max} of the categories Kill,
// Command, Cover, Precision, Geneva and Ammo, in that order.
struct ScorePar {
  enum Category { kKill, kCommand, kCover, kPrecision, kGeneva, kAmmo, kCategories };
  uint32_t faction = 0;
  float values[kCategories * 3] = {};
  float Min(int category) const { return values[category * 3]; }
  float Par(int category) const { return values[category * 3 + 1]; }
  float Max(int category) const { return values[category * 3 + 2]; }
};

class CFeatRule;

class CScoreKeeper {
 public:
  static constexpr int kFactionRecords = 8;
  static constexpr int kObjectiveRecords = 10;
  static constexpr int kFactionStatCount = 26;
  static constexpr int kStatisticCount = 28;
  static constexpr int kGameCounters = 2;
  static constexpr int kNameChars = 64;
  // Compatibility names of the older interface.
  static constexpr int kFactionRows = kFactionRecords;
  static constexpr int kStatCount = kFactionStatCount;
  static constexpr int kWeightedStatCount = kFactionStatCount;
  static constexpr int kStatisticNameCount = kStatisticCount;
  static constexpr int kStatDown = kStatReceivedIncapacitation;
  static constexpr int kStatDead = kStatReceivedCasualty;
  // No winner yet.
  static constexpr uint32_t kNoWinner = 0;
  using ParRecord = ScorePar;
  using ParCategory = ScorePar::Category;

  static CScoreKeeper& Get();
  // The keeper the global pointer names (set by the constructor).
  static CScoreKeeper* Instance();

  // --- statistics (score_keeper_stats.cpp) ---
  // Each acts on every one of the eight records whose faction matches,
  // whatever the record count; a statistic outside 0..25 is ignored.
  void AddStat(ScoreStat statistic, int32_t amount, uint32_t faction);
  // A casualty a medic carried away: a casualty evacuation logged for the
  // core of the unit's AI actor (RecordCasualtyEvacuation).
  void RecordCasualtyEvacuated(const CGameObject* unit);
  void SetStat(ScoreStat statistic, int32_t value, uint32_t faction);
  void RaiseStat(ScoreStat statistic, int32_t value, uint32_t faction);
  // The first matching record's value; -1 when no record matches.
  int32_t GetStat(ScoreStat statistic, uint32_t faction) const;
  // Counter 0 the move orders, 1 the mission seconds.
  void SetGameCounter(int counter, int32_t value);
  void AddToGameCounter(int counter, int32_t amount);
  int32_t GetGameCounter(int counter) const;

  // --- the frame ---
  // Advances the mission clock (unless the mission has ended), the
  // mission-seconds counter and the totals.
  void Update(float step);
  void UpdateTotals();
  // The total of the faction's first record; 0 for a faction without one.
  int32_t FactionTotal(uint32_t faction) const;

  // --- objectives, result, ribbons (score_keeper_objectives.cpp) ---
  // The objective's record (the existing one for a name already held); null
  // when all ten are taken (logged).
  CObjectiveScore* AddObjective(uint32_t objective, int32_t points, uint32_t owner, uint8_t achieved = 0);
  CObjectiveScore* FindObjective(uint32_t objective);
  // Sets the achieved byte of the first used record of the objective; false
  // when none holds it.
  bool SetObjectiveFlag(uint32_t objective, uint8_t achieved = 1);
  // Winner and end time (the game clock's seconds now); the first result of
  // a level holds.
  void SetMissionResult(uint32_t winner);
  void EndMission(uint32_t winner) { SetMissionResult(winner); }
  // The end time / 180 held to 0.1 .. 1.0.
  float GetMissionLengthFactor() const;
  void SetRibbon(int slot, uint32_t ribbon);
  uint32_t GetRibbon(int slot) const;
  int32_t CountRibbonSlotsSet() const { return ::CountRibbonSlotsSet(ribbons); }
  void SetMatchFlag(uint8_t value) { match_flag = value; }
  // Par records: every record of the faction goes / a copy is appended /
  // the first of the faction.
  void RemoveRatingParameters(uint32_t faction);
  void RemovePars(uint32_t faction) { RemoveRatingParameters(faction); }
  bool AddPar(const ScorePar& par);
  const ScorePar* FindPar(uint32_t faction) const;
  const std::vector<ScorePar>& Pars() const { return pars_; }

  // --- weights, faction records, names (score_weights.cpp) ---
  static const char* StatisticName(int id);
  bool LoadScoreWeights(const char* file_name = "score.ini");
  // The next faction record for the faction (refused and logged past the
  // eighth); reloads the weights.
  bool AddFactionRow(uint32_t faction);
  void InitStatisticNames();
  void RegisterScoreScreenVariables();
  // The "Score%d" line values from the statistics of the faction (the local
  // player's at the mission's end); the faction is kept in `line_faction`.
  void FillLineValues(uint32_t faction);

  // --- score targets and the log (score_keeper_log.cpp) ---
  CScoreTarget* FindOrCreatePlayer(const ScorePlayerKey& key);
  CScoreTarget* FindOrCreatePlayer(int32_t player_id);
  CScoreTarget* GetUnitPlayerTarget(const CCore* unit);
  CScoreTarget* FindTargetById(int32_t id) const;
  CScoreAction* FindActionById(int32_t id) const;
  void AddToUnitPlayerWord(const CCore* unit, int word, int32_t amount);
  void RecordKill(const CCore* attacker, const CCore* victim, int32_t weapon);
  void RecordIncapacitation(const CCore* attacker, const CCore* victim, int32_t weapon);
  void RecordCasualtyEvacuation(const CCore* unit);
  void RecordReinforcement(const CCore* unit);
  // A flag carried to a scoring place by the unit (score action kind 3).
  void RecordCapture(const CCore* unit);
  int32_t CountCaptures(const CScoreTarget* target) const;
  int32_t CountKills(const CScoreTarget* target) const;
  int32_t CountDeaths(const CScoreTarget* target) const;
  int32_t CountTeamKills(const CScoreTarget* target) const;
  int32_t CountCivilianCasualties(const CScoreTarget* target) const;
  int32_t CountReinforcements(const CScoreTarget* target) const;
  int32_t CountCasualtyEvacuations(const CScoreTarget* target) const;
  float GetCivilianCasualtiesF(const CScoreTarget* target) const {
    return static_cast<float>(CountCivilianCasualties(target));
  }
  int32_t CountFactionKills(uint32_t faction) const;
  int32_t CountPlayerKills(const ScorePlayerKey& key);
  float GetKillRate(const CScoreTarget* target) const;
  int32_t GetNetKillGrade(const CScoreTarget* target) const;
  const std::vector<std::unique_ptr<CScoreTarget>>& Targets() const { return targets_; }
  const std::vector<std::unique_ptr<CScoreAction>>& Actions() const { return actions_; }
  // Appends a target or an action the keeper then owns (tests and the
  // snapshot reader); answers it.
  CScoreTarget* AdoptTarget(std::unique_ptr<CScoreTarget> target);
  CScoreAction* AdoptAction(std::unique_ptr<CScoreAction> action);
  // The next target id (the counter starts each level at 0).
  int32_t TakeTargetId() {
    const int32_t id = next_target_id_;
    next_target_id_ = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    return id;
  }
  int32_t NextTargetId() const { return next_target_id_; }

  // --- feats (feat_rules.cpp, feats.cpp) ---
  void AwardFeats();
  void ClearFeatCounts();
  void EvaluateFeats();
  bool LoadFeats(FeatTable& table) const;
  void LoadFeats(const char* file_name);
  int32_t CountFeatsOfKind(const CScoreTarget& target, int32_t kind) const;

  // --- life cycle ---
  void Reset();
  void ResetForLevel() { Reset(); }
  // The level start: the move-order counter and the target ids start at 0.
  void StartLevel();
  // The whole-world snapshot's passes 0 to 5 (modes 0 to 3; 4 and 5 are not
  // the keeper's). A read that runs short, holds a kind this build cannot
  // read or a count the stream cannot hold is refused (false).
  bool Serialize(CBitStream& stream, int pass);

  // --- fields ---
  FeatTable feat_table;
  uint32_t winning_faction = kNoWinner;
  uint32_t ribbons[kRibbonSlots] = {};
  float mission_end_time = 0.0f;
  CFactionScore factions[kFactionRecords];
  int32_t faction_count = 0;
  int32_t game_counters[kGameCounters] = {};
  CObjectiveScore objectives[kObjectiveRecords];
  int32_t objective_count = 0;
  float mission_time = 0.0f;
  // Score-screen slots bound by name.
  char16_t statistic_names[kStatisticCount][kNameChars] = {};
  int32_t line_values[kFactionStatCount] = {};
  // The faction whose statistics the line values show.
  uint32_t line_faction = 0;
  int32_t stat_weights[kFactionStatCount] = {};
  char16_t x_text[2] = {};
  int32_t number_one = 0;
  uint8_t match_flag = 0;
  uint8_t no_objectives = 0;
  // The front end's flags around the mission's end: set with the result
  // (the play screen takes `mission_over`; `mission_ended` stays to the
  // next reset); a network match over for good; the match was aborted.
  uint8_t mission_over = 0;
  uint8_t mission_ended = 0;
  uint8_t game_over = 0;
  uint8_t aborted[2] = {0, 0};
  bool Aborted() const { return aborted[1] != 0; }
  uint8_t feats_loaded = 0;

 private:
  CScoreKeeper();
  bool ReadShare(CBitStream& stream);

  std::vector<std::unique_ptr<CFeatRule>> rules_;
  std::vector<std::unique_ptr<CScoreTarget>> targets_;
  std::vector<std::unique_ptr<CScoreAction>> actions_;
  std::vector<ScorePar> pars_;
  int32_t next_target_id_ = 0;

  friend class CFeatRule;
};

// The statistics addressed by a unit: its faction's records (faction 0 for
// no unit).
void AddUnitStat(const CCore* unit, CScoreKeeper& keeper, ScoreStat statistic, int32_t amount);
void SetUnitStat(const CCore* unit, CScoreKeeper& keeper, ScoreStat statistic, int32_t value);
// The localised display name of a faction ("code.unknownFaction" for an
// unknown one and for "Default").
const char16_t* GetFactionDisplayName(uint32_t faction);
// The name of the player who commands the unit ("code.unknownPlayer" when
// none); null for no unit.
const char16_t* GetScoreRecordPlayerName(const CCore* unit);

// The per-frame totals of the score keeper.
void UpdateTotals();
inline void UpdateScoreTotals() { UpdateTotals(); }
