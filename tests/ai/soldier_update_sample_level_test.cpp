// The soldiers' and fire teams' per-frame updates in the program's own path:
// on the sample level "outpost" bored soldiers kneel and fidget and report
// their ammunition; a soldier downed through the AI's console
// command tells every listener in order and two seconds later its nearest
// teammate steps back from the sandbags; a burst of the enemy that strikes a
// soldier downs it the same way; the start squads have their spawn records'
// rounds in their pools; a change still pending when the level ends leaves
// nothing behind across the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "script/npc/behaviour/npc_behavior.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

// The voice event of a soldier whose weapon and team pool are empty.
constexpr uint32_t kOutOfAmmunitionReport = 0x458C10F0u;

class SoldierUpdateSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CSoldier* Named(const char* name) {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human->IsType(kTypeCSoldier) && human->NameHash() == CrcString(0, name))
        return static_cast<CSoldier*>(human);
    }
    return nullptr;
  }
  // The index of the first kept line from `from` on that holds the text, or
  // the line count when none does.
  size_t Find(const std::string& text, size_t from) const {
    for (size_t i = from; i < log_.size(); ++i)
      if (log_[i].find(text) != std::string::npos) return i;
    return log_.size();
  }
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
  }
};

TEST_F(SoldierUpdateSampleLevelTest, BoredSoldiersKneelAndFidgetAndAFallIsHeardInOrderThenATeammateStepsBack) {
  StartUp();
  EnterGame("outpost");
  // Alpha's soldiers. They share the team's idle period (one acts at a
  // time, the first in the team's order whose own time has come), so which
  // of the five kneels first depends on that order.
  std::vector<CSoldier*> alpha;
  for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "soldier_d", "soldier_e"}) {
    CSoldier* soldier = Named(name);
    ASSERT_NE(soldier, nullptr) << name;
    ASSERT_NE(soldier->AISoldierOfUnit(), nullptr) << name;
    alpha.push_back(soldier);
  }
  // Standing soldiers grow bored three times as fast, kneel, and later
  // fidget from the kneeling clips.
  bool knelt = false;
  for (int frame = 0; frame < 900 && (!knelt || Logged("fidgets: clip") == 0); ++frame) {
    Frame();
    for (const CSoldier* soldier : alpha) knelt = knelt || soldier->Pose() == 2;
  }
  EXPECT_TRUE(knelt);
  EXPECT_GT(Logged("kneels, bored"), 0u);
  EXPECT_GT(Logged("fidgets: clip"), 0u) << LogText().substr(0, 4000);

  // Bravo's second soldier goes down on its next update.
  CSoldier* fallen = Named("bravo_2");
  CSoldier* near = Named("bravo_1");
  ASSERT_NE(fallen, nullptr);
  ASSERT_NE(near, nullptr);
  CAISoldier* fallen_ai = fallen->AISoldierOfUnit();
  ASSERT_NE(fallen_ai, nullptr);
  CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
  ASSERT_NE(bravo, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health bravo_2 2 1"));
  EXPECT_TRUE(fallen_ai->HasPendingHealthChange());
  const size_t mark = log_.size();
  Frame();
  EXPECT_EQ(fallen_ai->CharacterHealthState(), 2);
  EXPECT_EQ(fallen->HealthState(), 2);
  // Every listener hears of it, in the fixed order.
  const std::string who = "soldier " + Hex(fallen_ai->name_hash) + " health";
  const std::vector<std::string> order = {who + " 0 -> 2", who + ": hud",         who + ": score",
                                          who + ": voice 3EEF3C37", who + ": actions finished",
                                          who + ": team",           who + ": unit lost",
                                          who + ": casualty report"};
  size_t at = mark;
  for (const std::string& step : order) {
    const size_t found = Find(step, at);
    ASSERT_LT(found, log_.size()) << step << "\n" << LogText().substr(0, 2000);
    at = found;
  }
  EXPECT_EQ(bravo->members.Find(fallen), nullptr);
  EXPECT_EQ(bravo->casualty_positions.Count(), 1);
  // Two seconds later the nearest able teammate steps back from the
  // sandbags it kneels at.
  const uint32_t step_backs = bravo->step_backs;
  for (int frame = 0; frame < 55; ++frame) Frame();
  EXPECT_EQ(bravo->step_backs, step_backs) << "not before two seconds";
  for (int frame = 0; frame < 10; ++frame) Frame();
  EXPECT_EQ(bravo->casualty_positions.Count(), 0);
  EXPECT_EQ(bravo->step_backs, step_backs + 1) << LogText().substr(0, 2000);
  EXPECT_GT(Logged("soldier " + Hex(near->AISoldierOfUnit()->name_hash) + " steps back"), 0u);
  ReturnToShell();
  Quit();
}

TEST_F(SoldierUpdateSampleLevelTest, ABurstThatHitsASoldierDownsItAndEveryListenerHearsInOrder) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 5; ++frame) Frame();
  CSoldier* target = Named("bravo_2");
  ASSERT_NE(target, nullptr);
  CAISoldier* target_ai = target->AISoldierOfUnit();
  ASSERT_NE(target_ai, nullptr);
  ASSERT_EQ(target_ai->CharacterHealthState(), 0);
  CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
  ASSERT_NE(bravo, nullptr);
  const int32_t expected = CSideRelations::Get().GetLethalWoundLevel(target_ai);
  const size_t mark = log_.size();
  // The enemy fires bursts at the soldier's neck until a round strikes it.
  for (int burst = 0; burst < 8 && target_ai->CharacterHealthState() == 0; ++burst) {
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire bravo_2 enemy_1"));
    for (int frame = 0; frame < 75 && target_ai->CharacterHealthState() == 0; ++frame) Frame();
  }
  EXPECT_GT(Logged("lethal hit on AI soldier"), 0u) << LogText().substr(0, 4000);
  EXPECT_EQ(target_ai->CharacterHealthState(), expected);
  EXPECT_TRUE(target_ai->IsOutOfAction());
  // Every listener hears of it, in the fixed order; the enemy's unit is
  // credited with the hit.
  const std::string who = "soldier " + Hex(target_ai->name_hash) + " health";
  std::vector<std::string> order = {who + " 0 -> " + std::to_string(expected)};
  if (expected == 2) order.push_back(who + ": hud");
  for (const char* step : {": attacker statistic", ": score", ": actions finished", ": team", ": unit lost",
                           ": casualty report"})
    order.push_back(who + step);
  size_t at = mark;
  for (const std::string& step : order) {
    const size_t found = Find(step, at);
    ASSERT_LT(found, log_.size()) << step << "\n" << LogText().substr(0, 4000);
    at = found;
  }
  EXPECT_EQ(bravo->members.Find(target), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(SoldierUpdateSampleLevelTest, AnInvincibleUnitKeepsItsHealthUntilABehaviourMakesItVulnerableAgain) {
  StartUp();
  EnterGame("outpost");
  for (int frame = 0; frame < 5; ++frame) Frame();
  CSoldier* guard = Named("enemy_1");
  ASSERT_NE(guard, nullptr);
  CAISoldier* guard_ai = guard->AISoldierOfUnit();
  ASSERT_NE(guard_ai, nullptr);
  ASSERT_FALSE(guard->IsInvincible());
  // A mission behaviour takes the guard over with "Invincible 1".
  auto take_over = [](const char* name, const char* invincible) {
    auto* behaviour = new CNPCBehavior();
    behaviour->InitByHash(CrcString(0, name), 0);
    behaviour->ReadParam("Unit", "enemy_1");
    behaviour->ReadParam("Invincible", invincible);
    behaviour->Activate(true);
    return behaviour;
  };
  take_over("keep_guard", "1");
  EXPECT_TRUE(guard->IsInvincible());
  // No change of health state reaches it, at once or delayed.
  const size_t mark = log_.size();
  for (const char* command : {"AI.Health enemy_1 2", "AI.Health enemy_1 4", "AI.Health enemy_1 1",
                              "AI.Health enemy_1 4 1"}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(ExecuteConsoleCommand(command));
    Frame();
    EXPECT_EQ(guard_ai->CharacterHealthState(), 0);
    EXPECT_FALSE(guard_ai->HasPendingHealthChange());
  }
  const std::string who = "soldier " + Hex(guard_ai->name_hash) + " health";
  EXPECT_LT(Find(who + " 2 refused: invincible", mark), log_.size());
  // Nor does a burst through the firing code that strikes it (the villager
  // steps out of the line of fire first, and the guard out from behind the
  // farmhouse into the shooter's sight).
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (human->NameHash() == CrcString(0, "villager")) human->PlaceAtPoint(Vector3{-20.0f, 0.0f, 12.0f});
  guard->PlaceAtPoint(Vector3{10.0f, 0.0f, 0.0f});
  const size_t burst_mark = log_.size();
  for (int burst = 0; burst < 8 && Logged("lethal hit on AI soldier") == 0; ++burst) {
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 soldier_a"));
    for (int frame = 0; frame < 75 && Logged("lethal hit on AI soldier") == 0; ++frame) Frame();
  }
  EXPECT_GT(Logged("lethal hit on AI soldier"), 0u);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(guard_ai->CharacterHealthState(), 0);
  EXPECT_FALSE(guard_ai->IsOutOfAction());
  const size_t refusal = Find(who + " ", burst_mark);
  ASSERT_LT(refusal, log_.size()) << LogText().substr(0, 4000);
  EXPECT_NE(log_[refusal].find("refused: invincible"), std::string::npos) << log_[refusal];
  EXPECT_EQ(Find(who + " 0 -> ", mark), log_.size());
  // A later behaviour with "Invincible 0" makes it vulnerable again.
  take_over("free_guard", "0");
  EXPECT_FALSE(guard->IsInvincible());
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health enemy_1 2"));
  EXPECT_EQ(guard_ai->CharacterHealthState(), 2);
  ReturnToShell();
  Quit();
}

// A player's soldier (his unit script not made here) is ready and of the
// player's team, so his fall is offered to the kill cam; an Axis soldier's
// fall is not.
TEST_F(SoldierUpdateSampleLevelTest, APlayerTeamSoldiersFallIsOfferedToTheKillCam) {
  StartUp();
  EnterGame("outpost");
  CSoldier* bravo = Named("bravo_1");
  CSoldier* enemy = Named("enemy_1");
  ASSERT_NE(bravo, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(bravo->AISoldierOfUnit()->IsUnitReady());
  CCinematicManager& cinematics = CCinematicManager::Get();
  ASSERT_TRUE(cinematics.KillCamAcceptsPairs());
  const uint32_t offers = cinematics.kill_cam_offers;
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health enemy_1 2"));
  EXPECT_EQ(cinematics.kill_cam_offers, offers);
  EXPECT_FALSE(Logged("health: kill cam"));
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health bravo_1 2"));
  EXPECT_EQ(cinematics.kill_cam_offers, offers + 1);
  EXPECT_TRUE(Logged("health: kill cam")) << LogText();
}

TEST_F(SoldierUpdateSampleLevelTest, TheStartSquadsHaveTheirSpawnRecordsRoundsInTheirPools) {
  StartUp();
  EnterGame("outpost");
  // The rounds each team's members brought, by pool kind.
  std::map<CAITeam*, std::map<int, int32_t>> brought;
  int soldiers = 0;
  for (CCore* core : CSpawnManager::Get().level_cores) {
    auto* soldier_core = dynamic_cast<CSoldierCore*>(core);
    CHuman* human = core->GetHuman();
    if (soldier_core == nullptr || human == nullptr || !human->IsType(kTypeCSoldier)) continue;
    const CWeapon* weapon = static_cast<CSoldier*>(human)->Weapon();
    CAIActor* actor = core->GetAISoldier();
    CAITeam* team = actor != nullptr ? static_cast<CAISoldier*>(actor)->GetTeam() : nullptr;
    ASSERT_NE(team, nullptr);
    ASSERT_NE(team->GetAmmoPool(), nullptr);
    const int32_t* words = soldier_core->GetLoadout();
    if (weapon != nullptr && weapon->record != nullptr && weapon->record->bulletAmmoKind != -1)
      brought[team][weapon->record->bulletAmmoKind] += words[1];
    brought[team][CAmmoPool::kFragGrenades] += words[4];
    brought[team][CAmmoPool::kSmokeGrenades] += words[5];
    ++soldiers;
  }
  ASSERT_GT(soldiers, 0);
  int32_t rounds = 0;
  for (const auto& [team, kinds] : brought) {
    for (const auto& [kind, amount] : kinds) {
      SCOPED_TRACE(Hex(team->name_hash) + " kind " + std::to_string(kind));
      const int32_t capped = kind >= CAmmoPool::kFragGrenades ? std::min(amount, CAmmoPool::kGrenadeCap) : amount;
      EXPECT_EQ(team->GetAmmoPool()->GetCount(kind), capped);
      EXPECT_EQ(team->GetAmmoPool()->GetAllotted(kind), capped);
      rounds += capped;
    }
  }
  EXPECT_GT(rounds, 0);
  // A soldier moved from the holding team took its rounds along.
  if (CAITeam* holding = CAIManager::Get().FindTeamByName(kTemporaryTeamName); holding != nullptr &&
      brought.count(holding) == 0) {
    for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) EXPECT_EQ(holding->GetAmmoPool()->GetCount(kind), 0);
  }
  // With their rounds in the pools nobody reports an empty one.
  for (int frame = 0; frame < 60; ++frame) Frame();
  EXPECT_EQ(Logged("reports " + Hex(kOutOfAmmunitionReport)), 0u) << LogText().substr(0, 4000);
  ReturnToShell();
  Quit();
}

TEST_F(SoldierUpdateSampleLevelTest, AChangePendingWhenTheLevelEndsLeavesNothingBehind) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Health soldier_b 4 1"));
  CSoldier* b = Named("soldier_b");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->AISoldierOfUnit()->HasPendingHealthChange());
  ReturnToShell();
  EnterGame("outpost");
  b = Named("soldier_b");
  ASSERT_NE(b, nullptr);
  CAISoldier* soldier = b->AISoldierOfUnit();
  ASSERT_NE(soldier, nullptr);
  EXPECT_FALSE(soldier->HasPendingHealthChange());
  EXPECT_EQ(soldier->CharacterHealthState(), 0);
  for (int frame = 0; frame < 5; ++frame) Frame();
  EXPECT_EQ(soldier->CharacterHealthState(), 0);
  EXPECT_TRUE(ExecuteConsoleCommand("AI.Soldier soldier_b"));
  ReturnToShell();
  Quit();
}

}  // namespace
