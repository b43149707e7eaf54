// The score keeper's player records, ribbons and feat awards.
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "rules/feat_rules.h"
#include "rules/rules_services.h"

bool CScoreKeeper::LoadFeats(FeatTable& table) const { return LoadFeatTable(table, "feats.csv"); }

// Searches only the records in use. The pointer leads into the keeper's own array, so
// ResetPlayerScores wipes what it points to.
PlayerScoreRecord* CScoreKeeper::FindPlayer(int32_t player_id) {
  for (int i = 0; i < player_record_count; ++i)
    if (player_records[i].player_id == player_id) return &player_records[i];
  return nullptr;
}

PlayerScoreRecord* CScoreKeeper::FindOrCreatePlayer(int32_t player_id) {
  if (PlayerScoreRecord* record = FindPlayer(player_id)) return record;
  // The table has a fixed size, so callers must handle null; AwardFeats skips such a player.
  if (player_record_count >= kPlayerRecords) {
    LOG_WARN("rules", "player %d gets no score record: all %d are taken", player_id, kPlayerRecords);
    return nullptr;
  }
  PlayerScoreRecord& record = player_records[player_record_count++];
  // The slot is emptied before it gets its id, so a new player starts from default values.
  record = PlayerScoreRecord{};
  record.player_id = player_id;
  return &record;
}

void CScoreKeeper::ClearFeatCounts() {
  for (int i = 0; i < player_record_count; ++i)
    for (uint8_t& count : player_records[i].feat_counts) count = 0;
}

void CScoreKeeper::AwardFeats(const int32_t* player_ids, const uint32_t* factions, int players) {
  // The won level is marked here until the medal of a won level has its
  // own rule.
  NoteStandIn("CScoreKeeper::AwardFeats");
  constexpr int kLevelWon = 23;
  // Built once per call and shared by all players. Both input arrays must hold at least as many
  // entries as the player count.
  const std::vector<std::unique_ptr<CFeatRule>> rules = BuildFeatRules();
  for (int i = 0; i < players; ++i) {
    PlayerScoreRecord* record = FindOrCreatePlayer(player_ids[i]);
    if (record == nullptr) continue;
    const FeatTarget target{record, factions[i]};
    for (const std::unique_ptr<CFeatRule>& rule : rules) rule->Evaluate(target);
    // Set after the rules have run, so it replaces whatever they left in this slot. It is
    // assigned, not added, so a repeated award stays at 1.
    if (winning_faction != kNoWinner && factions[i] == winning_faction) record->feat_counts[kLevelWon] = 1;
  }
}

void CScoreKeeper::ResetPlayerScores() {
  player_record_count = 0;
  // Clears every slot, not just the used ones. The winning faction is left as it is.
  for (PlayerScoreRecord& record : player_records) record = PlayerScoreRecord{};
  for (uint32_t& ribbon : ribbons) ribbon = 0;
  aborted[0] = aborted[1] = 0;
}
