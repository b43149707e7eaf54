// The score keeper's statistics by faction and its two game-wide counters.
#include "rules/score_keeper.h"

#include "world/core.h"
#include "world/game_object.h"

namespace {

// Keeps statistic usable as an index into a record's statistics array: 0 is accepted,
// kFactionStatCount is not.
bool FactionStat(ScoreStat statistic) { return statistic >= 0 && statistic < CScoreKeeper::kFactionStatCount; }

}  // namespace

// Adds to every record whose faction matches, since the loop does not stop at the first; an
// unlisted faction changes nothing. The sum is formed in uint32_t because signed overflow is
// undefined: 2147483647 plus 1 wraps to -2147483648.
void CScoreKeeper::AddStat(ScoreStat statistic, int32_t amount, uint32_t faction) {
  if (!FactionStat(statistic)) return;
  for (CFactionScore& record : factions)
    if (record.faction == faction)
      record.statistics[statistic] =
          static_cast<int32_t>(static_cast<uint32_t>(record.statistics[statistic]) + static_cast<uint32_t>(amount));
}

void CScoreKeeper::RecordCasualtyEvacuated(const CGameObject* unit) {
  // The unit's core scores through the score-action log (kind 5); a unit
  // without an AI actor, or whose core has no player target, records nothing.
  RecordCasualtyEvacuation(CoreOfUnit(unit));
}

void CScoreKeeper::SetStat(ScoreStat statistic, int32_t value, uint32_t faction) {
  if (!FactionStat(statistic)) return;
  for (CFactionScore& record : factions)
    if (record.faction == faction) record.statistics[statistic] = value;
}

// Keeps a running maximum: a stored 5 stays 5 when 3 is offered and becomes 8 when 8 is offered.
void CScoreKeeper::RaiseStat(ScoreStat statistic, int32_t value, uint32_t faction) {
  if (!FactionStat(statistic)) return;
  for (CFactionScore& record : factions)
    if (record.faction == faction && value > record.statistics[statistic]) record.statistics[statistic] = value;
}

// Reads the first matching record. The result -1 stands for a bad statistic or an unlisted
// faction, but a stored -1 looks the same to the caller.
int32_t CScoreKeeper::GetStat(ScoreStat statistic, uint32_t faction) const {
  if (!FactionStat(statistic)) return -1;
  for (const CFactionScore& record : factions)
    if (record.faction == faction) return record.statistics[statistic];
  return -1;
}

void CScoreKeeper::SetGameCounter(int counter, int32_t value) {
  if (counter >= 0 && counter < kGameCounters) game_counters[counter] = value;
}

// Wraps on overflow in the same way as AddStat; an index out of range is ignored.
void CScoreKeeper::AddToGameCounter(int counter, int32_t amount) {
  if (counter >= 0 && counter < kGameCounters)
    game_counters[counter] =
        static_cast<int32_t>(static_cast<uint32_t>(game_counters[counter]) + static_cast<uint32_t>(amount));
}

// An index out of range reads as 0 here, not as the -1 that GetStat gives.
int32_t CScoreKeeper::GetGameCounter(int counter) const {
  return counter >= 0 && counter < kGameCounters ? game_counters[counter] : 0;
}
