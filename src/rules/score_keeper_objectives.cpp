// The score keeper's scored objectives, mission result, ribbons and par
// records.
#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/time/clock.h"
#include "rules/score_keeper.h"
#include "shell/shell_data.h"

CObjectiveScore* CScoreKeeper::FindObjective(uint32_t objective) {
  // Records at or past the count are stale: Reset keeps their texts but zeroes the count, which
  // hides them from this search.
  for (int i = 0; i < objective_count && i < kObjectiveRecords; ++i)
    if (objectives[i].objective == objective) return &objectives[i];
  return nullptr;
}

CObjectiveScore* CScoreKeeper::AddObjective(uint32_t objective, int32_t points, uint32_t owner, uint8_t achieved) {
  TraceCall("CScoreKeeper::AddObjective");
  // A behaviour registering again (a loaded mission) keeps its record.
  if (CObjectiveScore* held = FindObjective(objective)) return held;
  // Checked after the search, so an objective already held is still answered when the table is
  // full.
  if (objective_count >= kObjectiveRecords) {
    LOG_WARN(logcat::kApp, "objective 0x%08X refused: all %d objective records are taken", objective,
             kObjectiveRecords);
    return nullptr;
  }
  CObjectiveScore& record = objectives[objective_count];
  record.objective = objective;
  record.points = points;
  record.achieved = achieved;
  record.owner = owner;
  record.reserved = 0;
  // The localised text cut to 63 characters (empty when there is none).
  CopyRowText(record.text, CObjectiveScore::kTextChars, GetLocalizedText(objective), CObjectiveScore::kTextChars - 1);
  ++objective_count;
  return &record;
}

bool CScoreKeeper::SetObjectiveFlag(uint32_t objective, uint8_t achieved) {
  TraceCall("CScoreKeeper::SetObjectiveFlag");
  CObjectiveScore* record = FindObjective(objective);
  if (record == nullptr) return false;
  record->achieved = achieved;
  return true;
}

void CScoreKeeper::SetMissionResult(uint32_t winner) {
  TraceCall("CScoreKeeper::SetMissionResult");
  // Later calls change neither winner nor time until Reset clears this flag.
  if (mission_ended != 0) return;
  winning_faction = winner;
  mission_end_time = CClock::GetGameClock().GetTotalSeconds();
  mission_over = 1;
  mission_ended = 1;
  LOG_INFO(logcat::kApp, "mission over: %s at %.1f s", winner == kNoWinner ? "no winner" : "won",
           static_cast<double>(mission_end_time));
}

float CScoreKeeper::GetMissionLengthFactor() const {
  // The factor is 1/180: 90 s give 0.5, 18 s or less 0.1, and 180 s or more 1.0. Before a result
  // the end time is 0, which gives 0.1.
  float t = mission_end_time * 0.0055555557f;
  if (t < 0.1f) t = 0.1f;
  if (t > 1.0f) t = 1.0f;
  return t;
}

void CScoreKeeper::SetRibbon(int slot, uint32_t ribbon) {
  if (slot < 0 || slot >= kRibbonSlots) return;
  // Zero marks a free slot; a ribbon already set is kept until Reset.
  if (ribbons[slot] == 0) ribbons[slot] = ribbon;
}

uint32_t CScoreKeeper::GetRibbon(int slot) const { return slot >= 0 && slot < kRibbonSlots ? ribbons[slot] : 0; }

void CScoreKeeper::RemoveRatingParameters(uint32_t faction) {
  pars_.erase(std::remove_if(pars_.begin(), pars_.end(), [faction](const ScorePar& p) { return p.faction == faction; }),
              pars_.end());
}

bool CScoreKeeper::AddPar(const ScorePar& par) {
  TraceCall("CScoreKeeper::AddPar");
  // Duplicates are accepted and FindPar answers the oldest, so replacing a faction's record means
  // calling RemoveRatingParameters first. Growth can move the records, so pointers from an earlier
  // FindPar must not be kept across this call.
  pars_.push_back(par);
  return true;
}

const ScorePar* CScoreKeeper::FindPar(uint32_t faction) const {
  for (const ScorePar& par : pars_)
    if (par.faction == faction) return &par;
  return nullptr;
}
