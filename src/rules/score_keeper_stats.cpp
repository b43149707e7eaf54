// The score keeper's statistics and its records of woundings and kills. The
// score itself (points, medals) is worked out from them at the mission's end.
#include "core/debug/stand_in.h"
#include "rules/rules_services.h"

void CScoreKeeper::AddStat(uint32_t faction_name, int stat, int32_t delta) {
  if (stat < 0 || stat >= kStatCount) return;
  for (int row = 0; row < faction_row_count; ++row) {
    if (faction_rows[row] == faction_name) {
      stats[row][stat] += delta;
      return;
    }
  }
}

int32_t CScoreKeeper::GetStat(uint32_t faction_name, int stat) const {
  if (stat < 0 || stat >= kStatCount) return 0;
  for (int row = 0; row < faction_row_count; ++row)
    if (faction_rows[row] == faction_name) return stats[row][stat];
  return 0;
}

bool CScoreKeeper::HasFactionRow(uint32_t faction_name) const {
  for (int row = 0; row < faction_row_count; ++row)
    if (faction_rows[row] == faction_name) return true;
  return false;
}

void CScoreKeeper::RecordWounding(const CGameObject*, const CCore*, uint32_t) {
  // The per-player records behind the medals come with the score screens.
  NoteStandIn("CScoreKeeper::RecordWounding");
  ++woundings;
}

void CScoreKeeper::RecordKill(const CGameObject*, const CCore*, uint32_t) {
  NoteStandIn("CScoreKeeper::RecordKill");
  ++kills;
}
