/*
 * Holds the life cycle of the score store and its per-frame arithmetic. Update advances the clock,
 * copies its whole seconds into counter 1 and then goes through the free UpdateTotals, which
 * reaches the same static keeper by Get. Totals are derived: each pass rebuilds them from
 * statistics, weights and achieved objectives, so a value written straight into a total is lost at
 * the next pass. Reset leaves the game counters and the next target id alone; StartLevel zeroes
 * counter 0 and that id.
 */
#include "rules/score_keeper.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "rules/feat_rules.h"
#include "script/script_manager.h"
#include "shell/score_summary.h"

namespace {

// Null until the first call of Get has run the constructor, so Instance can answer null where Get
// cannot.
CScoreKeeper* g_keeper = nullptr;

}  // namespace

CScoreKeeper::CScoreKeeper() {
  // 1.-3. Empty lists, the feat table at its defaults, empty texts.
  feat_table.Reset();
  // 4.
  g_keeper = this;
  // 5.-7.
  InitStatisticNames();
  RegisterScoreScreenVariables();
}

CScoreKeeper& CScoreKeeper::Get() {
  static CScoreKeeper keeper;
  return keeper;
}

CScoreKeeper* CScoreKeeper::Instance() { return g_keeper; }

void CScoreKeeper::Reset() {
  TraceCall("CScoreKeeper::Reset");
  // 1. The log, then the targets.
  actions_.clear();
  // Logged actions point at these targets, so the log has to be emptied before them.
  targets_.clear();
  // 2.
  mission_time = 0.0f;
  faction_count = 0;
  objective_count = 0;
  // 3. The statistics of all eight records (totals, factions and names stay).
  for (CFactionScore& record : factions)
    for (int32_t& value : record.statistics) value = 0;
  // 4. Objective records (their texts stay).
  for (CObjectiveScore& objective : objectives) {
    objective.points = 0;
    objective.reserved = 0;
    objective.achieved = 0;
    objective.objective = 0;
    objective.owner = 0;
  }
  // 5.
  mission_end_time = 0.0f;
  winning_faction = kNoWinner;
  match_flag = 0;
  no_objectives = 0;
  mission_over = 0;
  mission_ended = 0;
  game_over = 0;
  aborted[0] = aborted[1] = 0;
  // 6.-7.
  pars_.clear();
  rules_.clear();
  // 8. The front end's score overview.
  CScoreSummary::Get().Clear();
  // 9.
  for (uint32_t& ribbon : ribbons) ribbon = 0;
}

void CScoreKeeper::StartLevel() {
  // Every console starts a level from the same counters.
  game_counters[0] = 0;
  next_target_id_ = 0;
}

void CScoreKeeper::Update(float step) {
  // 1. The clock stops once the mission has ended.
  if (!CScriptManager::Get().IsStopped()) mission_time += step;
  // 2.
  game_counters[1] = static_cast<int32_t>(mission_time);
  // 3.
  ::UpdateTotals();
}

void CScoreKeeper::UpdateTotals() {
  // 32-bit arithmetic that wraps.
  for (CFactionScore& record : factions) {
    // Summed unsigned because signed overflow is undefined; negative weights still work: a
    // statistic of 3 at weight -5 wraps to 4294967281, which casts back to -15.
    uint32_t total = 0;
    for (int k = 0; k < kFactionStatCount; ++k)
      total += static_cast<uint32_t>(record.statistics[k]) * static_cast<uint32_t>(stat_weights[k]);
    record.total = static_cast<int32_t>(total);
  }
  for (int i = 0; i < objective_count && i < kObjectiveRecords; ++i) {
    const CObjectiveScore& objective = objectives[i];
    if (objective.achieved == 0) continue;
    for (CFactionScore& record : factions)
      if (record.faction == objective.owner)
        record.total = static_cast<int32_t>(static_cast<uint32_t>(record.total) + static_cast<uint32_t>(objective.points));
  }
}

int32_t CScoreKeeper::FactionTotal(uint32_t faction) const {
  for (const CFactionScore& record : factions)
    if (record.faction == faction) return record.total;
  return 0;
}

CScoreTarget* CScoreKeeper::AdoptTarget(std::unique_ptr<CScoreTarget> target) {
  // The vector may move its pointers when it grows but not the targets themselves, so the returned
  // address holds until Reset.
  targets_.push_back(std::move(target));
  return targets_.back().get();
}

CScoreAction* CScoreKeeper::AdoptAction(std::unique_ptr<CScoreAction> action) {
  actions_.push_back(std::move(action));
  return actions_.back().get();
}

void UpdateTotals() {
  TraceCall("UpdateTotals");
  CScoreKeeper::Get().UpdateTotals();
}
