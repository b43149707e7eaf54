// The score keeper's score targets and its log of score actions: finding and
// creating targets, recording events, and counting over the log.
#include <cstring>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/text/fixed_string.h"
#include "core/time/clock.h"
#include "rules/score_keeper.h"
#include "shell/shell_services.h"
#include "world/core.h"

// The user id is copied byte for byte from word 0 on and has to fit in words 0 and 1, because word
// 2 is then overwritten with the flags.
ScorePlayerKey ScoreKeyOf(const CPlayerRecord& player) {
  ScorePlayerKey key;
  key.player_id = player.player_id;
  std::memcpy(&key.words[0], player.user_id, sizeof player.user_id);
  key.words[2] = player.user_flags;
  return key;
}

namespace {

// A unit without an AI actor has no position to give and yields the origin, so zeros in a logged
// action can mean "unknown" as well as a real place.
Vector3 UnitPosition(const CCore* unit) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

float Now() { return CClock::GetGameClock().GetTotalSeconds(); }

void LogAction(const CScoreAction& action) {
  CFixedString<256> text;
  action.Describe(text);
  LOG_INFO("score", "action %d: %s", action.kind, text.Text());
}

}  // namespace

// Held targets are searched before the roster, so a player who is no longer listed can still be
// found. A new target takes its key from the roster record, not from the argument, which may carry
// little more than an id. Null means that neither place knows the player.
CScoreTarget* CScoreKeeper::FindOrCreatePlayer(const ScorePlayerKey& key) {
  for (const auto& target : targets_)
    if (target->Matches(key)) return target.get();
  const CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(key.player_id);
  if (player == nullptr) return nullptr;
  return AdoptTarget(std::make_unique<CPlayerScoreTarget>(TakeTargetId(), player->faction, ScoreKeyOf(*player)));
}

CScoreTarget* CScoreKeeper::FindOrCreatePlayer(int32_t player_id) {
  ScorePlayerKey key;
  key.player_id = player_id;
  // Only the id is filled in here; the other words of the key keep their defaults for the search.
  return FindOrCreatePlayer(key);
}

CScoreTarget* CScoreKeeper::GetUnitPlayerTarget(const CCore* unit) {
  // A negative player id marks a unit that no player commands; such a unit never gets a target.
  if (unit == nullptr || unit->player_id < 0) return nullptr;
  const CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(unit->player_id);
  ScorePlayerKey key;
  key.player_id = unit->player_id;
  if (player != nullptr) key = ScoreKeyOf(*player);
  for (const auto& target : targets_)
    if (target->Matches(key)) return target.get();
  // Made from the unit's player without asking the roster.
  const uint32_t faction = player != nullptr ? player->faction : unit->GetFaction();
  // For a player missing from the roster the key holds just the id and the faction is the unit's
  // own, so this lookup still succeeds where FindOrCreatePlayer would answer null.
  return AdoptTarget(std::make_unique<CPlayerScoreTarget>(TakeTargetId(), faction, key));
}

CScoreTarget* CScoreKeeper::FindTargetById(int32_t id) const {
  for (const auto& target : targets_)
    if (target->id == id) return target.get();
  return nullptr;
}

CScoreAction* CScoreKeeper::FindActionById(int32_t id) const {
  for (const auto& action : actions_)
    if (action->id == id) return action.get();
  return nullptr;
}

void CScoreKeeper::AddToUnitPlayerWord(const CCore* unit, int word, int32_t amount) {
  if (CScoreTarget* target = GetUnitPlayerTarget(unit)) target->AddToWord(word, amount);
}

namespace {

// Shared by kills and incapacitations. The hit is logged if at least one side has a player target,
// and the other side's target may then be null, so code that walks the log has to allow for that.
void RecordHit(CScoreKeeper& keeper, int32_t kind, const CCore* attacker, const CCore* victim, int32_t weapon) {
  // Raised ahead of the early return and for both kinds of hit: a unit that incapacitates a victim
  // and later kills it gains 2, even when nothing is logged.
  if (attacker != nullptr) ++const_cast<CCore*>(attacker)->kill_count;
  CScoreTarget* acting = keeper.GetUnitPlayerTarget(attacker);
  CScoreTarget* affected = keeper.GetUnitPlayerTarget(victim);
  if (acting == nullptr && affected == nullptr) return;
  auto action = std::make_unique<CKillScoreAction>(kind, Now());
  action->acting = acting;
  action->affected = affected;
  action->acting_position = UnitPosition(attacker);
  action->affected_position = UnitPosition(victim);
  action->acting_unit = attacker;
  action->affected_unit = victim;
  action->weapon = weapon;
  // The action is filled in completely before the keeper takes ownership; after the move only the
  // pointer from AdoptAction may be used.
  LogAction(*keeper.AdoptAction(std::move(action)));
}

}  // namespace

void CScoreKeeper::RecordKill(const CCore* attacker, const CCore* victim, int32_t weapon) {
  RecordHit(*this, kScoreKill, attacker, victim, weapon);
}

void CScoreKeeper::RecordIncapacitation(const CCore* attacker, const CCore* victim, int32_t weapon) {
  RecordHit(*this, kScoreIncapacitation, attacker, victim, weapon);
}

// The evacuated unit is entered as the affected side and no acting target is set, which is why
// CountCasualtyEvacuations matches on the affected target.
void CScoreKeeper::RecordCasualtyEvacuation(const CCore* unit) {
  CScoreTarget* affected = GetUnitPlayerTarget(unit);
  if (affected == nullptr) return;
  auto action = std::make_unique<CKillScoreAction>(kScoreCasualtyEvacuation, Now());
  action->affected = affected;
  action->affected_position = UnitPosition(unit);
  action->affected_unit = unit;
  LogAction(*AdoptAction(std::move(action)));
}

void CScoreKeeper::RecordReinforcement(const CCore* unit) {
  CScoreTarget* acting = GetUnitPlayerTarget(unit);
  if (acting == nullptr) return;
  auto action = std::make_unique<CLocatedScoreAction>(kScoreReinforcement, Now());
  action->acting = acting;
  // The event has a single place, so both positions get the same value.
  action->acting_position = action->affected_position = UnitPosition(unit);
  LogAction(*AdoptAction(std::move(action)));
}

void CScoreKeeper::RecordCapture(const CCore* unit) {
  CScoreTarget* acting = GetUnitPlayerTarget(unit);
  if (acting == nullptr) return;
  auto action = std::make_unique<CLocatedScoreAction>(kScoreCapture, Now());
  action->acting = acting;
  action->acting_position = action->affected_position = UnitPosition(unit);
  LogAction(*AdoptAction(std::move(action)));
}

int32_t CScoreKeeper::CountCaptures(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->kind == kScoreCapture && action->acting != nullptr && target->IsSame(action->acting)) ++count;
  return count;
}

// Rescans the whole log on each call, with no stored tally to keep in step. Hits on the scorer's
// own side are included; GetNetKillGrade takes them off again.
int32_t CScoreKeeper::CountKills(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->IsHit() && target->IsSame(action->acting)) ++count;
  return count;
}

int32_t CScoreKeeper::CountDeaths(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->IsHit() && target->IsSame(action->affected)) ++count;
  return count;
}

int32_t CScoreKeeper::CountTeamKills(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_) {
    // The victim's faction is asked of the unit at counting time and is not stored in the action,
    // so a hit without a reachable unit is left out, and a later change of faction changes the
    // count.
    const CCore* victim = action->GetAffectedUnit();
    if (action->IsHit() && action->acting != nullptr && target->IsSame(action->acting) && victim != nullptr &&
        action->acting->faction == victim->GetFaction())
      ++count;
  }
  return count;
}

int32_t CScoreKeeper::CountCivilianCasualties(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->IsHit() && action->acting != nullptr && target->IsSame(action->acting) &&
        action->GetAffectedUnit() != nullptr && action->GetAffectedUnitKind() == kUnitCivilian)
      ++count;
  return count;
}

int32_t CScoreKeeper::CountReinforcements(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->kind == kScoreReinforcement && action->acting != nullptr && target->IsSame(action->acting)) ++count;
  return count;
}

int32_t CScoreKeeper::CountCasualtyEvacuations(const CScoreTarget* target) const {
  if (target == nullptr) return 0;
  int32_t count = 0;
  for (const auto& action : actions_)
    if (action->kind == kScoreCasualtyEvacuation && action->affected != nullptr && target->IsSame(action->affected))
      ++count;
  return count;
}

int32_t CScoreKeeper::CountFactionKills(uint32_t faction) const {
  if (faction == 0) return 0;
  const CScoreTarget scorer(static_cast<int32_t>(faction + 10000u), kTargetFaction, faction);
  return CountKills(&scorer);
}

// Not a pure query: it may create the player's target. An unknown player gives null, which counts
// as 0.
int32_t CScoreKeeper::CountPlayerKills(const ScorePlayerKey& key) { return CountKills(FindOrCreatePlayer(key)); }

float CScoreKeeper::GetKillRate(const CScoreTarget* target) const {
  if (target == nullptr) return 0.0f;
  const int32_t kills = CountKills(target);
  const float seconds = Now();
  // Written as a negation so that a reading that is no number is turned away along with zero,
  // before the division.
  if (!(seconds > 0.0f)) return 0.0f;
  float rate = static_cast<float>(kills) / seconds;
  // Capped before scaling: 30 kills in 600 s are 0.05 a second and become 0.015. While no result
  // is set the length factor is 0.1, so the answer is then 0.0015.
  if (rate > 0.015f) rate = 0.015f;
  return rate * GetMissionLengthFactor();
}

// A team kill is also in CountKills, so it cancels itself out instead of costing a point. With 9
// kills, 1 of them a team kill, and 3 deaths the net is 5, which is grade 9.
int32_t CScoreKeeper::GetNetKillGrade(const CScoreTarget* target) const {
  const int32_t s = CountKills(target) - CountDeaths(target) - CountTeamKills(target);
  // The tests must stay in ascending order, as each relies on the ones before it for its lower
  // bound: -7 to -5 give 1, 3 and 4 give 8, and 8 or more falls through to 10.
  if (s < -7) return 0;
  if (s <= -5) return 1;
  if (s <= -3) return 2;
  if (s == -2) return 3;
  if (s == -1) return 4;
  if (s == 0) return 5;
  if (s == 1) return 6;
  if (s == 2) return 7;
  if (s <= 4) return 8;
  if (s <= 7) return 9;
  return 10;
}
