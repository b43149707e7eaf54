// The score keeper's scored objectives, par records and mission result.
#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "rules/rules_services.h"

CScoreKeeper::ObjectiveRecord* CScoreKeeper::FindObjective(uint32_t name) {
  for (int i = 0; i < objective_count; ++i)
    if (objectives[i].name == name) return &objectives[i];
  return nullptr;
}

CScoreKeeper::ObjectiveRecord* CScoreKeeper::AddObjective(uint32_t name, int32_t points, uint32_t faction) {
  TraceCall("CScoreKeeper::AddObjective");
  if (ObjectiveRecord* record = FindObjective(name)) return record;
  if (objective_count >= kObjectiveRecords) {
    LOG_WARN(logcat::kApp, "objective 0x%08X refused: all %d objective records are taken", name, kObjectiveRecords);
    return nullptr;
  }
  ObjectiveRecord& record = objectives[objective_count++];
  record = ObjectiveRecord{name, points, faction, 0};
  return &record;
}

bool CScoreKeeper::SetObjectiveFlag(uint32_t name) {
  TraceCall("CScoreKeeper::SetObjectiveFlag");
  ObjectiveRecord* record = FindObjective(name);
  if (record == nullptr) return false;
  record->achieved = 1;
  return true;
}

void CScoreKeeper::UpdateTotals() {
  // 32-bit arithmetic that wraps as the game's does.
  for (int row = 0; row < kFactionRows; ++row) {
    uint32_t total = 0;
    for (int stat = 0; stat < kStatCount; ++stat)
      total += static_cast<uint32_t>(stats[row][stat]) * static_cast<uint32_t>(stat_weights[stat]);
    totals[row] = static_cast<int32_t>(total);
  }
  for (int i = 0; i < objective_count; ++i) {
    const ObjectiveRecord& objective = objectives[i];
    if (objective.achieved == 0) continue;
    for (int row = 0; row < kFactionRows; ++row)
      if (faction_rows[row] == objective.faction)
        totals[row] = static_cast<int32_t>(static_cast<uint32_t>(totals[row]) + static_cast<uint32_t>(objective.points));
  }
}

int32_t CScoreKeeper::FactionTotal(uint32_t faction_name) const {
  for (int row = 0; row < faction_row_count; ++row)
    if (faction_rows[row] == faction_name) return totals[row];
  return 0;
}

void CScoreKeeper::RemovePars(uint32_t faction) {
  const auto end = std::remove_if(pars, pars + par_count, [faction](const ParRecord& r) { return r.faction == faction; });
  par_count = static_cast<int>(end - pars);
}

bool CScoreKeeper::AddPar(const ParRecord& record) {
  TraceCall("CScoreKeeper::AddPar");
  if (par_count >= kParRecords) {
    LOG_WARN(logcat::kApp, "par of faction 0x%08X refused: all %d par records are taken", record.faction, kParRecords);
    return false;
  }
  pars[par_count++] = record;
  return true;
}

const CScoreKeeper::ParRecord* CScoreKeeper::FindPar(uint32_t faction) const {
  for (int i = 0; i < par_count; ++i)
    if (pars[i].faction == faction) return &pars[i];
  return nullptr;
}

int32_t CScoreKeeper::RateCategory(const ParRecord& par, int category, float value, bool winner) {
  if (category < 0 || category >= kParCategories) return 0;
  const float min = par.values[category * 3];
  const float target = par.values[category * 3 + 1];
  const float max = par.values[category * 3 + 2];
  if (!(target > min)) return 0;
  const float held = std::clamp(value - min, 0.0f, std::max(max - min, 0.0f));
  const float scaled = 100.0f * held;
  int32_t score = static_cast<int32_t>(scaled / (target - min));
  if (!winner && category != kParGeneva) score /= 2;
  return score;
}

void CScoreKeeper::SetMissionResult(uint32_t winner) {
  if (mission_ended != 0) return;
  EndMission(winner);
}
