/*
 * Works out which feats each player has earned by replaying the score keeper's recorded actions
 * and, for some feats, the state of units and mission. Each rule object holds one feat index plus
 * its limits, scans for a single target and reports through Award; it keeps no state between
 * targets. The keeper clears the old counts, builds the rules, runs them against each player's
 * target, drops them and logs the result. Rules that depend on the winner award nothing until the
 * mission has ended.
 */
#include "rules/feat_rules.h"

#include <algorithm>

#include "ai/ai_actor.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "physics/vehicle.h"
#include "rules/feats.h"
#include "rules/score_keeper.h"
#include "rules/side_relations.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Feat indexes of the rules.
enum : int32_t {
  // The values index feat_counts and are the numbers AwardFeats logs, so they must not be
  // renumbered; the gaps are feats that no rule built here awards.
  kFeatNoLossesAuthentic = 2,
  kFeatTankKillGrenades = 3,
  kFeatMultikill8 = 4,
  kFeatKillstreak10 = 5,
  kFeatHalfNeverFire = 6,
  kFeatMultiplayerOwnage = 9,
  kFeatFinishSgtMajor = 10,
  kFeatMultikill4 = 11,
  kFeatKillstreak6 = 12,
  kFeatTankKillRPG = 14,
  kFeatSingleSurvivor = 16,
  kFeatMultikill3 = 17,
  kFeatKillstreak4 = 18,
  kFeatNoCivDeaths = 19,
  kFeatTankKillAirstrike = 21,
  kFeatEnemyKillCrush = 22,
  kFeatMultikill2 = 26,
  kFeatKillstreak2 = 27,
  kFeatCivOverkill = 28,
  kFeatTeamkill = 29,
  kFeatLostNoKills = 30,
};

CScoreKeeper& Keeper() { return CScoreKeeper::Get(); }

// Either flag is enough: the script manager's or the keeper's own.
bool MissionHasEnded() { return CScriptManager::Get().endedFlag != 0 || Keeper().mission_ended != 0; }

// kNoWinner is ruled out before the comparison, so a target whose faction happens to hold that
// value does not count as a winner.
bool WonBy(const CScoreTarget* target) {
  return target != nullptr && Keeper().winning_faction != CScoreKeeper::kNoWinner &&
         Keeper().winning_faction == target->faction;
}

bool CampaignFlagged() { return CCampaignList::Get().IsCurrentCampaignFlagged(); }

bool By(const CScoreTarget* target, const CScoreAction& action) { return target->IsSame(action.acting); }
bool On(const CScoreTarget* target, const CScoreAction& action) { return target->IsSame(action.affected); }

// Callers must pass a non-null target and be ready for a null record.
const CPlayerRecord* PlayerOf(const CScoreTarget* target) {
  return CPlayerManager::Get().FindPlayerById(target->GetKey().player_id);
}

}  // namespace

void CFeatRule::Award(CScoreTarget* target) const {
  if (target != nullptr) target->IncrementFeatCount(feat_ & 0xFF);
}

// A streak is measured by its duration, not its number of hits: hits no more than gap_ apart form
// one run, and last - start must lie in [shortest_, bound_). With 120, 240 and 30, hits at 0, 30,
// 60, 90 and 120 last 120 and earn the feat. The scan relies on the actions being in time order.
void CKillStreakRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  bool any = false;
  float start = 0.0f, last = 0.0f;
  for (const auto& action : Keeper().Actions()) {
    if (!action->IsHit() || !By(target, *action) || On(target, *action)) continue;
    const float time = action->time;
    if (!any) {
      any = true;
      start = last = time;
      continue;
    }
    // The gap is taken from the latest hit, so a run can go on for any length of time.
    if (time - last <= gap_) {
      last = time;
      continue;
    }
    const float d = last - start;
    if (shortest_ <= d && d < bound_) Award(target);
    start = last = time;
  }
  // The loop judges a run only when a later hit breaks it, so the last run is judged here. With no
  // hits at all d is 0, below the lower limits BuildFeatRules passes.
  const float d = last - start;
  if (shortest_ <= d && d < bound_) Award(target);
}

// Other weapon kinds are skipped by the multikill scan; they neither add to a group nor end it.
bool IsKillEventKind(int32_t weapon) {
  return weapon == kWeaponGrenade || weapon == kWeaponRPG || weapon == kWeaponTankShot;
}

// Counts hits that fall within 0.2 of the first one of their group and awards once per group whose
// size lies in fewest_ to most_.
void CMultiKillRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  bool any = false;
  float start = 0.0f;
  int32_t n = 0;
  for (const auto& action : Keeper().Actions()) {
    if (!action->IsHit() || !By(target, *action) || On(target, *action)) continue;
    if (!IsKillEventKind(action->GetWeaponKind())) continue;
    if (!any) {
      any = true;
      start = action->time;
      n = 1;
      continue;
    }
    // The window is anchored at the group's first hit and does not slide: hits at 0, 0.15 and 0.25
    // make a group of two, and the third starts a new group.
    if (action->time - start <= 0.2f) {
      ++n;
      continue;
    }
    if (fewest_ <= n && n <= most_) Award(target);
    start = action->time;
    n = 1;
  }
  // Judges the group still open when the actions run out.
  if (any && fewest_ <= n && n <= most_) Award(target);
}

// Awards once for each matching kill, so one target can collect the feat several times. The
// victim's faction is read from its core, which is why actions without an affected unit are
// skipped.
void CVehicleKillRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  for (const auto& action : Keeper().Actions()) {
    const CCore* victim = action->GetAffectedUnit();
    if (action->kind != kScoreKill || !By(target, *action) || victim == nullptr) continue;
    if (action->acting->faction != victim->GetFaction() && action->GetWeaponKind() == weapon_ &&
        action->GetAffectedUnitKind() == kUnitVehicle)
      Award(target);
  }
}

CTeamKillRule::CTeamKillRule() : CFeatRule(kFeatTeamkill) {}
// One award per hit on a unit of the acting side; civilians are left out even when they share its
// faction.
void CTeamKillRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  for (const auto& action : Keeper().Actions()) {
    const CCore* victim = action->GetAffectedUnit();
    if (!action->IsHit() || action->acting == nullptr || !By(target, *action) || victim == nullptr) continue;
    if (action->acting->faction == victim->GetFaction() && action->GetAffectedUnitKind() != kUnitCivilian)
      Award(target);
  }
}

CCivilianOverkillRule::CCivilianOverkillRule() : CFeatRule(kFeatCivOverkill) {}
// Awards at most once, for four civilian hits inside one window of 60 or for eleven in total
// however far apart. Hits at 0, 20, 40 and 59 qualify by the window.
void CCivilianOverkillRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  int32_t total = 0, n = 0;
  float start = 0.0f;
  for (const auto& action : Keeper().Actions()) {
    if (!action->IsHit() || !By(target, *action) || action->GetAffectedUnit() == nullptr ||
        action->GetAffectedUnitKind() != kUnitCivilian)
      continue;
    ++total;
    if (total == 1) {
      start = action->time;
      n = 1;
      continue;
    }
    if (action->time - start < 60.0f) {
      ++n;
      continue;
    }
    if (n >= 4) {
      Award(target);
      return;
    }
    // The hit that closes a window also opens the next, so it counts as that window's first.
    start = action->time;
    n = 1;
  }
  // Covers a window that no later hit closed, as well as the overall total.
  if (total >= 11 || n >= 4) Award(target);
}

CLostWithoutKillsRule::CLostWithoutKillsRule() : CFeatRule(kFeatLostNoKills) {}
void CLostWithoutKillsRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr || !MissionHasEnded()) return;
  if (Keeper().winning_faction != target->faction && Keeper().CountKills(target) == 0) Award(target);
}

CCrushKillRule::CCrushKillRule() : CFeatRule(kFeatEnemyKillCrush) {}
void CCrushKillRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr) return;
  for (const auto& action : Keeper().Actions())
    if (action->IsHit() && By(target, *action) && action->GetWeaponKind() == kWeaponCrushing) Award(target);
}

CNoCivilianDeathsRule::CNoCivilianDeathsRule() : CFeatRule(kFeatNoCivDeaths) {}
// Civilians must have been present and unharmed, and no downed vehicle may stand against the
// target.
void CNoCivilianDeathsRule::Evaluate(CScoreTarget* target) {
  const std::vector<CCore*>& cores = CSpawnManager::Get().cores;
  // 1.
  const bool civilians = std::any_of(cores.begin(), cores.end(), [](const CCore* core) {
    return core != nullptr && core->control_kind == kUnitCivilian && core->spawn_count > 0;
  });
  // Without a civilian that has spawned there was nobody to spare, so the feat is not given.
  if (!civilians) return;
  // 2.
  for (const auto& action : Keeper().Actions())
    if (action->IsHit() && action->GetAffectedUnitKind() == kUnitCivilian) return;
  // 3.
  for (const CCore* core : cores) {
    // A downed vehicle with no weapon at mount 0 denies the feat to every target, whatever its
    // faction; one that has such a weapon denies it only to targets of its own faction.
    if (core == nullptr || core->control_kind != kUnitVehicle) continue;
    const CAIActor* actor = core->GetAIVehicle();
    if (actor == nullptr || !actor->IsDown()) continue;
    const auto* vehicle = static_cast<const CVehicle*>(core->GetVehicle());
    if (vehicle != nullptr && vehicle->MountedWeapon(0) == nullptr) return;
    if (target != nullptr && core->GetFaction() == target->faction) return;
  }
  // 4.
  if (target != nullptr) Award(target);
}

CSingleSurvivorRule::CSingleSurvivorRule() : CFeatRule(kFeatSingleSurvivor) {}
void CSingleSurvivorRule::Evaluate(CScoreTarget* target) {
  // WonBy also rejects a null target, so this test must come before PlayerOf, which dereferences
  // it.
  if (!WonBy(target) || !MissionHasEnded()) return;
  const CPlayerRecord* player = PlayerOf(target);
  if (player == nullptr) return;
  int standing = 0;
  for (const CCore* core : CSpawnManager::Get().cores) {
    const CAIActor* soldier = core != nullptr ? core->GetAISoldier() : nullptr;
    if (soldier == nullptr || soldier->IsOutOfAction()) continue;
    // The player's units as the roster lists them.
    if (std::find(player->unit_ids.begin(), player->unit_ids.end(), core->entity_id) != player->unit_ids.end())
      ++standing;
  }
  if (standing == 1) Award(target);
}

// The difficulty must match exactly, not merely reach the rule's value; BuildFeatRules makes one
// instance for 2 and one for 1. A flagged campaign withholds the feat.
void CNoLossesRule::Evaluate(CScoreTarget* target) {
  if (!WonBy(target) || !MissionHasEnded()) return;
  if (CSideRelations::Get().difficulty != difficulty_) return;
  if (Keeper().CountDeaths(target) == 0 && !CampaignFlagged()) Award(target);
}

CHalfNeverFiredRule::CHalfNeverFiredRule() : CFeatRule(kFeatHalfNeverFire) {}
void CHalfNeverFiredRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr || target->kind != kTargetPlayer || !WonBy(target) || !MissionHasEnded()) return;
  const CPlayerRecord* player = PlayerOf(target);
  if (player == nullptr) return;
  // a counts the player's units with any unit time, b those with any ammo time; ids without a core
  // are ignored.
  int32_t a = 0, b = 0;
  for (uint32_t id : player->unit_ids) {
    const CCore* core = CSpawnManager::Get().FindCore(id);
    if (core == nullptr) continue;
    if (core->score_times[CCore::kUnitTime] > 0.0f) ++a;
    if (core->score_times[CCore::kAmmoTime] > 0.0f) ++b;
  }
  // The division drops the remainder and the comparison is strict: with 5 units the limit is 2, so
  // at most one may have ammo time. With 1 unit the limit is 0 and the feat cannot be earned.
  if (b < a / 2) Award(target);
}

CMultiplayerOwnageRule::CMultiplayerOwnageRule() : CFeatRule(kFeatMultiplayerOwnage) {}
// The counterpart of CNoLossesRule's campaign test: this feat needs the flagged campaign that the
// other refuses.
void CMultiplayerOwnageRule::Evaluate(CScoreTarget* target) {
  if (target == nullptr || !CampaignFlagged() || !MissionHasEnded()) return;
  CScoreKeeper& keeper = Keeper();
  if (keeper.CountDeaths(target) != 0) return;
  const int32_t kills = keeper.CountKills(target);
  const int32_t own_id = target->GetKey().player_id;
  int32_t best = 0;
  for (const CPlayerRecord* player : CPlayerManager::Get().records) {
    if (player == nullptr) continue;
    CScoreTarget* other = keeper.FindOrCreatePlayer(ScoreKeyOf(*player));
    if (other == nullptr || other->GetKey().player_id == own_id) continue;
    best = std::max(best, keeper.CountKills(other));
  }
  // A tie earns nothing, and because best starts at 0 even a lone player needs at least one kill.
  if (kills > best) Award(target);
}

// The ranges within each family do not overlap, so one streak or one group earns a single tier: a
// group of 5 falls in 4 to 7 and does not also earn the feats for 2 and 3.
std::vector<std::unique_ptr<CFeatRule>> BuildFeatRules() {
  std::vector<std::unique_ptr<CFeatRule>> rules;
  rules.push_back(std::make_unique<CKillStreakRule>(kFeatKillstreak2, 120.0f, 240.0f, 30.0f));
  rules.push_back(std::make_unique<CKillStreakRule>(kFeatKillstreak4, 240.0f, 360.0f, 30.0f));
  rules.push_back(std::make_unique<CKillStreakRule>(kFeatKillstreak6, 360.0f, 600.0f, 30.0f));
  rules.push_back(std::make_unique<CKillStreakRule>(kFeatKillstreak10, 600.0f, 100000.0f, 30.0f));
  rules.push_back(std::make_unique<CMultiKillRule>(kFeatMultikill2, 2, 2));
  rules.push_back(std::make_unique<CMultiKillRule>(kFeatMultikill3, 3, 3));
  rules.push_back(std::make_unique<CMultiKillRule>(kFeatMultikill4, 4, 7));
  rules.push_back(std::make_unique<CMultiKillRule>(kFeatMultikill8, 8, 10000));
  rules.push_back(std::make_unique<CTeamKillRule>());
  rules.push_back(std::make_unique<CCivilianOverkillRule>());
  rules.push_back(std::make_unique<CLostWithoutKillsRule>());
  rules.push_back(std::make_unique<CNoLossesRule>(kFeatNoLossesAuthentic, 2));
  rules.push_back(std::make_unique<CHalfNeverFiredRule>());
  rules.push_back(std::make_unique<CMultiplayerOwnageRule>());
  rules.push_back(std::make_unique<CNoLossesRule>(kFeatFinishSgtMajor, 1));
  rules.push_back(std::make_unique<CSingleSurvivorRule>());
  rules.push_back(std::make_unique<CNoCivilianDeathsRule>());
  rules.push_back(std::make_unique<CCrushKillRule>());
  rules.push_back(std::make_unique<CVehicleKillRule>(kFeatTankKillGrenades, kWeaponGrenade));
  rules.push_back(std::make_unique<CVehicleKillRule>(kFeatTankKillRPG, kWeaponRPG));
  rules.push_back(std::make_unique<CVehicleKillRule>(kFeatTankKillAirstrike, kWeaponAirstrike));
  return rules;
}

// --- the keeper's awards ----------------------------------------------------

void CScoreKeeper::ClearFeatCounts() {
  for (const auto& target : targets_) target->ClearFeatCounts();
}

// Appends to rules_ without emptying it, so the caller has to clear it afterwards; rules left over
// from an earlier run would award everything twice.
void CScoreKeeper::EvaluateFeats() {
  for (auto& rule : BuildFeatRules()) rules_.push_back(std::move(rule));
  for (const CPlayerRecord* player : CPlayerManager::Get().records) {
    if (player == nullptr) continue;
    CScoreTarget* target = FindOrCreatePlayer(ScoreKeyOf(*player));
    if (target == nullptr) continue;
    for (const auto& rule : rules_) rule->Evaluate(target);
  }
}

// Counts are cleared first because Award only adds; that makes a repeated call recompute the feats
// instead of piling them up.
void CScoreKeeper::AwardFeats() {
  ClearFeatCounts();
  EvaluateFeats();
  rules_.clear();
  for (const auto& target : targets_) {
    for (int feat = 0; feat < kFeatTableSize; ++feat)
      if (target->feat_counts[feat] != 0)
        LOG_INFO("score", "feat %d %s awarded %u time(s) to target %d", feat, FeatName(feat), target->feat_counts[feat],
                 target->id);
  }
}

int32_t CScoreKeeper::CountFeatsOfKind(const CScoreTarget& target, int32_t kind) const {
  // The leading :: is needed, since the member of the same name would otherwise hide the free
  // function.
  return ::CountFeatsOfKind(target.feat_counts, feat_table, kind);
}

// Fills the caller's table only; the keeper's feat_table and feats_loaded stay as they were.
bool CScoreKeeper::LoadFeats(FeatTable& table) const { return LoadFeatTable(table, "feats.csv"); }

// Loads the keeper's own table, the one CountFeatsOfKind reads, and records in feats_loaded
// whether that worked.
void CScoreKeeper::LoadFeats(const char* file_name) {
  TraceCall("CScoreKeeper::LoadFeats");
  feats_loaded = LoadFeatTable(feat_table, file_name) ? 1 : 0;
}
