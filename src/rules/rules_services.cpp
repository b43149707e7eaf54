#include "rules/rules_services.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"

CScoreKeeper& CScoreKeeper::Get() {
  static CScoreKeeper keeper;
  return keeper;
}
void CScoreKeeper::Reset() {
  TraceCall("CScoreKeeper::Reset");
  NoteStandIn("CScoreKeeper::Reset");
  mission_time = 0.0f;
  mission_seconds = 0;
  faction_row_count = 0;
  for (auto& row : stats)
    for (int32_t& value : row) value = 0;
  woundings = 0;
  kills = 0;
  mission_over = 0;
  game_over = 0;
  winning_faction = kNoWinner;
  mission_ended = 0;
  match_flag = 0;
  no_objectives = 0;
  objective_count = 0;
  for (int32_t& total : totals) total = 0;
  par_count = 0;
  ResetPlayerScores();
}

void CScoreKeeper::EndMission(uint32_t winner) {
  TraceCall("CScoreKeeper::EndMission");
  mission_over = 1;
  mission_ended = 1;
  winning_faction = winner;
  LOG_INFO(logcat::kApp, "mission over: %s", winner == kNoWinner ? "no winner" : "won");
}

void CScoreKeeper::AddFactionRow(uint32_t faction_name) {
  TraceCall("CScoreKeeper::AddFactionRow");
  NoteStandIn("CScoreKeeper::AddFactionRow");
  if (faction_row_count >= kFactionRows) {
    LOG_WARN(logcat::kApp, "faction %08X gets no score row: all %d are taken", faction_name, kFactionRows);
    return;
  }
  faction_rows[faction_row_count++] = faction_name;
  // Each new faction reads the weights again.
  LoadScoreWeights();
}

void CScoreKeeper::LoadFeats(const char* file_name) {
  TraceCall("CScoreKeeper::LoadFeats");
  feats_loaded = LoadFeatTable(feat_table, file_name) ? 1 : 0;
}

void UpdateTotals() {
  TraceCall("UpdateTotals");
  CScoreKeeper::Get().UpdateTotals();
}

CCasevacManager& CCasevacManager::Get() {
  static CCasevacManager manager;
  return manager;
}

void CCasevacManager::SetUpLevel() {
  level_active = 1;
  evacuating = 0;
  drop_count = 0;
  next_drop_id = 0;
}

void CCasevacManager::ResetLevel() {
  level_active = 0;
  evacuating = 0;
  drop_count = 0;
  next_drop_id = 0;
}

int32_t CCasevacManager::RegisterDrop(const CCasevacDrop& drop) {
  if (level_active == 0) return -1;
  if (drop_count >= kMaxDrops) {
    LOG_WARN(logcat::kApp, "casualty-evacuation drop of faction %08X not listed: all %d entries are taken",
             drop.faction, kMaxDrops);
    return -1;
  }
  CCasevacDrop& entry = drops[drop_count++];
  entry = drop;
  entry.id = next_drop_id++;
  return static_cast<int32_t>(entry.id);
}

const CCasevacDrop* CCasevacManager::FindDrop(uint32_t id) const {
  for (int i = 0; i < drop_count; ++i)
    if (drops[i].id == id) return &drops[i];
  return nullptr;
}

const CCasevacDrop* CCasevacManager::FindDropNear(uint32_t faction, const Vector3& point) const {
  for (int i = 0; i < drop_count; ++i) {
    const CCasevacDrop& drop = drops[i];
    if (drop.active == 0 || drop.faction != faction) continue;
    const float dx = point.x - drop.position.x;
    const float dz = point.z - drop.position.z;
    const float flat = dx * dx + dz * dz;
    if (!(flat <= drop.radius * drop.radius)) continue;
    if (!(std::fabs(point.y - drop.position.y) < kDropHeight)) continue;
    return &drop;
  }
  return nullptr;
}

const CCasevacDrop* CCasevacManager::FindDropAt(const CAITeam* team, const Vector3& point) const {
  if (team == nullptr) return nullptr;
  const CAISoldier* leader = team->GetLeaderSoldier();
  if (leader == nullptr) return nullptr;
  const CFaction* faction = CFactionManager::Get().FindFactionOfCharacter(leader->GetUnit());
  if (faction == nullptr) return nullptr;
  return FindDropNear(faction->name, point);
}

bool CCasevacManager::FindDropPoint(uint32_t faction, Vector3* point) const {
  for (int i = 0; i < drop_count; ++i) {
    if (drops[i].active == 0 || drops[i].faction != faction) continue;
    if (point != nullptr) *point = drops[i].position;
    return true;
  }
  return false;
}

void CCasevacManager::Serialize(CBitStream&, int) {
  TraceCall("CCasevacManager::Serialize");
  NoteStandIn("CCasevacManager::Serialize");
}
