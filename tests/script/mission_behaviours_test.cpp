// The behaviour kinds of objectives, mission end and par on an empty level:
// their records, keys, trigger lists, objectives, the ending and the par.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/mission_end_behaviours.h"
#include "script/actions/objective_behaviours.h"
#include "script/behaviour_kinds.h"
#include "script/npc/default_script.h"
#include "script/script_callback.h"
#include "script/script_registries.h"
#include "script_test_support.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/objectives.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");

class MissionBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CScoreKeeper::Get().Reset();
    CObjectiveManager::Get().ClearLevel();
    CPlayerManager::Get().current_faction = kAllies;
    MissionEndState = 0;
    CDefaultScript::Get()->Init(CScriptCreationRecord{CrcStringConst("Default"), nullptr, 1});
    for (const char* name : {"A", "B", "C", "tState", "tOther"}) AddManual(name);
  }
  void TearDown() override {
    CObjectiveManager::Get().ClearLevel();
    ScriptCoreTest::TearDown();
    CScoreKeeper::Get().Reset();
    CPlayerManager::Get().current_faction = 0;
    MissionEndState = 0;
  }

  // A new pending callback waits one step before it may run.
  static void Settle() {
    Step();
    Step();
  }
  static void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }
  static bool Value(const char* name) {
    bool value = false;
    return CManualTrigger::GetValueByName(CrcString(0, name), value) && value;
  }

  // Loads a record of the header with the name, enable value and parameter
  // lines given.
  template <class Kind = CScript>
  static Kind* Load(const char* header, const char* name, const std::vector<std::string>& params, int enable = 0) {
    return LoadBehaviourRecord<Kind>(header, name, params, enable);
  }
};

TEST_F(MissionBehavioursTest, FlagKeysFollowTheirRule) {
  struct Case {
    const char* line;
    bool uses_trigger;
    bool easy;
  };
  const Case cases[] = {
      {"UseTrigger = 2", false, true}, {"UseTrigger = 1abc", true, true}, {"UseTrigger = 1", true, true},
      {"Easy = 0", false, false},      {"Easy = 7", false, true},         {"useTRIGGER = 1", true, true},
  };
  for (const Case& c : cases) {
    auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", {c.line});
    ASSERT_NE(par, nullptr) << c.line;
    EXPECT_EQ(par->UsesTrigger(), c.uses_trigger) << c.line;
    EXPECT_EQ(par->Easy(), c.easy) << c.line;
    EXPECT_TRUE(par->Hard()) << c.line;
  }
}

TEST_F(MissionBehavioursTest, TheTriggerListDecidesWhenABehaviourFires) {
  struct Case {
    std::vector<std::string> triggers;
    const char* shape;
    bool values[8];  // for A B C = bits 0 to 7 (bit 0 A)
  };
  const Case cases[] = {
      {{"Trigger = A 0", "Trigger = B 1", "Trigger = C 4"}, "A OR C", {false, true, false, true, true, true, true, true}},
      {{"Trigger = A 2", "TriggerList = B 3"}, "A AND NOT B", {false, true, false, false, false, true, false, false}},
      {{"Trigger = A 5"}, "NOT A", {true, false, true, false, true, false, true, false}},
      {{"Trigger = A 0", "Trigger = Nowhere 3"}, "A AND NOT never", {false, false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (int bits = 0; bits < 8; ++bits) {
      CScoreKeeper::Get().RemovePars(kAllies);
      Set("A", (bits & 1) != 0);
      Set("B", (bits & 2) != 0);
      Set("C", (bits & 4) != 0);
      std::vector<std::string> params = {"UseTrigger = 1", "Faction = Allies"};
      params.insert(params.end(), c.triggers.begin(), c.triggers.end());
      auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", params);
      ASSERT_NE(par, nullptr);
      par->SetEnabled(true);
      Settle();
      EXPECT_EQ(CScoreKeeper::Get().FindPar(kAllies) != nullptr, c.values[bits]) << c.shape << " at " << bits;
      // A waiting activation must not fire in a later round.
      CScriptManager::Get().CancelCallback(par, CBehavior::kOnActivateCallbackCallback, true);
    }
  }
}

TEST_F(MissionBehavioursTest, HeadersAreKnownInAnyCaseAndUnknownOnesCreateNothing) {
  EXPECT_EQ(CrcStringConst("[CActivateExplosionDescriptor]"), 0xBAA01691u);
  EXPECT_STREQ(FindBehaviourHeader(CrcStringConst("[cactivateexplosionDESCRIPTOR]")), "[CActivateExplosionDescriptor]");
  EXPECT_EQ(FindBehaviourHeader(CrcStringConst("[CNoSuchDescriptor]")), nullptr);
  EXPECT_EQ(BehaviourHeaderCount(), 132u);
  EXPECT_EQ(BehaviourCallbackNameCount(), 189u);
  // A known kind that is not built here and an unknown header both create nothing.
  EXPECT_EQ(Load("[CActivateExplosionDescriptor]", "boom", {}), nullptr);
  EXPECT_EQ(Load("[CNoSuchDescriptor]", "none", {}), nullptr);
  // The kinds built here are known, in any letter case, with their callbacks.
  for (const char* header : {"[CActivateObjectiveDescriptor]", "[CAddObjectivePointsDescriptor]",
                             "[CWinBehaviorDescriptor]", "[CLoseBehaviorDescriptor]", "[CSetParDescriptor]",
                             "[CSetLevelGlobalsDescriptor]"}) {
    EXPECT_NE(FindBehaviourHeader(CrcString(0, header)), nullptr) << header;
    EXPECT_NE(FindScriptDescriptor(CrcString(0, header)), nullptr) << header;
  }
  for (const char* name : {"CActivateObjective::OnActivateObjective", "CActivateObjective::OnDeactivateObjective",
                           "CWinBehavior::OnEnd", "CWinBehavior::OnOverMax", "CEndGame::OnSetLose",
                           "CEndGame::OnUnsetLose", "CSetLevelGlobals::OnStart", "CBehavior::OnActivateCallback"}) {
    EXPECT_NE(FindBehaviourCallbackName(CrcString(0, name)), nullptr) << name;
    EXPECT_NE(FindScriptCallback(CrcString(0, name)), nullptr) << name;
  }
  EXPECT_EQ(Load<CEndGame>("[closebehaviordescriptor]", "lower", {}) != nullptr, true);
  // A callback binds only to a script of its class (a loaded pending record
  // naming another script is dropped).
  const CScriptCallback* on_end = FindScriptCallback(CWinBehavior::kOnEndCallback);
  ASSERT_NE(on_end, nullptr);
  ASSERT_NE(on_end->accepts, nullptr);
  EXPECT_TRUE(on_end->accepts(Load("[CWinBehaviorDescriptor]", "win", {})));
  EXPECT_FALSE(on_end->accepts(Load("[CSetParDescriptor]", "par", {})));
}

TEST_F(MissionBehavioursTest, ObjectivesOpenMirrorTheirStateAndCloseEachOther) {
  Matrix44 place{};
  place.m[12] = 4.0f;
  place.m[14] = 2.0f;
  CScriptManager::Get().AddNamedPoint(place, CrcStringConst("yard"));
  auto* first = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "first",
                                         {"Objective = yard", "tObjectiveState = tState", "Secondary = 2",
                                          "Description = objective.first", "Group = Any"});
  auto* second = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "second",
                                          {"Objective = yard", "tObjectiveState = tOther", "Secondary = 1",
                                           "UseTriggerList = 1", "trigger = A 0", "Group = Any"});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->SetEnabled(true);
  second->SetEnabled(true);
  Settle();
  EXPECT_TRUE(first->IsActive());
  EXPECT_TRUE(Value("tState"));
  EXPECT_FALSE(first->IsSecondary());  // "2" is not 1
  EXPECT_TRUE(second->IsSecondary());
  EXPECT_EQ(first->GetDescription(), CrcStringConst("objective.first"));
  EXPECT_EQ(first->GetPosition().x, 4.0f);
  EXPECT_FALSE(second->IsActive());
  Set("A", true);
  Settle();
  EXPECT_TRUE(second->IsActive());
  EXPECT_TRUE(Value("tOther"));
  EXPECT_FALSE(first->IsActive());  // every earlier objective goes off
  EXPECT_FALSE(Value("tState"));
  // Enabled again: still listed once.
  second->Restart();
  EXPECT_EQ(CObjectiveManager::Get().Count(), 2);
}

TEST_F(MissionBehavioursTest, AUnitTargetCountsOnlyWhileItIsInTheWorld) {
  auto* core = new CCore(CrcStringConst("guard"), nullptr);
  core->placement.m[12] = 10.0f;
  CSpawnManager::Get().AddCore(core);
  auto* objective =
      Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "guard_objective", {"Objective = guard"});
  ASSERT_NE(objective, nullptr);
  objective->SetEnabled(true);
  Settle();
  EXPECT_TRUE(objective->IsRegistered());
  EXPECT_TRUE(objective->ActiveFlag());
  EXPECT_FALSE(objective->IsActive());                // not spawned
  EXPECT_EQ(objective->GetPosition().x, 10.0f);       // where it spawns
  core->SetSpawnState(CCore::kSpawned);
  EXPECT_TRUE(objective->IsActive());
  CSpawnManager::Get().RemoveCore(core);
  delete core;
}

TEST_F(MissionBehavioursTest, ObjectivePointsKeepOneRecordANameAndRefuseAnEleventh) {
  auto* points = Load<CAddObjectivePoints>("[CAddObjectivePointsDescriptor]", "points",
                                           {"ObjectiveName = yard", "Faction = Allies", "Points = 100",
                                            "UseTrigger = 1", "Trigger = A 0"});
  ASSERT_NE(points, nullptr);
  points->SetEnabled(true);
  points->SetEnabled(false);
  points->SetEnabled(true);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  ASSERT_EQ(keeper.objective_count, 1);
  EXPECT_EQ(keeper.objectives[0].points, 100);
  EXPECT_EQ(keeper.objectives[0].faction, kAllies);
  EXPECT_EQ(keeper.objectives[0].achieved, 0);
  Set("A", true);
  Settle();
  EXPECT_EQ(keeper.objectives[0].achieved, 1);
  EXPECT_TRUE(points->IsAchieved());
  for (int i = 1; i < CScoreKeeper::kObjectiveRecords; ++i)
    EXPECT_NE(keeper.AddObjective(CrcString(0, std::to_string(i).c_str()), i, kAxis), nullptr);
  EXPECT_EQ(keeper.AddObjective(CrcStringConst("eleventh"), 1, kAxis), nullptr);
  EXPECT_EQ(keeper.objective_count, CScoreKeeper::kObjectiveRecords);
  EXPECT_FALSE(keeper.SetObjectiveFlag(CrcStringConst("eleventh")));
}

TEST_F(MissionBehavioursTest, ObjectivesKeepTheirStateThroughASaveWithoutTouchingTheStateTrigger) {
  Matrix44 place{};
  CScriptManager::Get().AddNamedPoint(place, CrcStringConst("yard"));
  auto* objective = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "saved",
                                             {"Objective = yard", "tObjectiveState = tState"});
  auto* points = Load<CAddObjectivePoints>("[CAddObjectivePointsDescriptor]", "points", {"ObjectiveName = saved"});
  ASSERT_NE(objective, nullptr);
  ASSERT_NE(points, nullptr);
  objective->SetEnabled(true);
  points->SetEnabled(true);
  Settle();
  ASSERT_TRUE(objective->IsActive());
  ASSERT_TRUE(points->IsAchieved());
  CBitBuffer buffer(256);
  objective->Serialize(buffer, 4);
  points->Serialize(buffer, 4);
  // A fresh level: the records are made again, the saved state read back.
  CObjectiveManager::Get().ClearLevel();
  CScoreKeeper::Get().Reset();
  Set("tState", false);
  auto* loaded = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "saved",
                                          {"Objective = yard", "tObjectiveState = tState"});
  auto* loaded_points =
      Load<CAddObjectivePoints>("[CAddObjectivePointsDescriptor]", "points", {"ObjectiveName = saved"});
  buffer.SetPosition(0);
  loaded->Serialize(buffer, 5);
  loaded_points->Serialize(buffer, 5);
  EXPECT_TRUE(loaded->IsEnabled());
  EXPECT_TRUE(loaded->IsRegistered());
  EXPECT_TRUE(loaded->IsActive());
  EXPECT_FALSE(Value("tState"));  // read directly, not mirrored
  EXPECT_EQ(CObjectiveManager::Get().Count(), 1);
  EXPECT_TRUE(loaded_points->IsAchieved());
  ASSERT_NE(CScoreKeeper::Get().FindObjective(CrcStringConst("saved")), nullptr);
  EXPECT_EQ(CScoreKeeper::Get().FindObjective(CrcStringConst("saved"))->achieved, 1);
}

TEST_F(MissionBehavioursTest, ALoseRecordPlayingImmediatelyLosesOnItsFirstStepAndTheFirstEndingHolds) {
  auto* lose = Load<CEndGame>("[CLoseBehaviorDescriptor]", "defeat",
                              {"PlayImmediately = 1", "Text = mission.failed", "delay = 0"});
  auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win", {"GenericString = Allies"});
  ASSERT_NE(lose, nullptr);
  ASSERT_NE(win, nullptr);
  lose->SetEnabled(true);
  Settle();
  CDefaultScript* script = CDefaultScript::Find();
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->MissionOver());
  EXPECT_EQ(script->EndText(), CrcStringConst("mission.failed"));
  EXPECT_EQ(MissionEndState, 2u);
  Settle();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  EXPECT_EQ(keeper.mission_over, 1);
  EXPECT_EQ(keeper.winning_faction, CScoreKeeper::kNoWinner);
  // A second ending changes nothing.
  win->SetEnabled(true);
  Settle();
  Settle();
  EXPECT_TRUE(win->IsActivated());
  EXPECT_EQ(MissionEndState, 2u);
  EXPECT_EQ(keeper.winning_faction, CScoreKeeper::kNoWinner);
  EXPECT_EQ(script->Winner(), CScoreKeeper::kNoWinner);
}

TEST_F(MissionBehavioursTest, AWinRecordWithoutWatchEndsWithItsFirstFactionAndItsBattleDrill) {
  struct Case {
    const char* drill;
    const char* movie;
  };
  const Case drills[] = {{"BattleDrill = drill_03", "D:\\Video\\drill_03.vid"},
                         {"BattleDrill = NONE", "none"},
                         {"BattleDrill = ../secret", "none"},
                         {"BattleDrill = a123456789b123456789c123456789d123456789e", "none"}};
  for (const Case& c : drills) {
    auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win", {c.drill, "Sepia = 2"});
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->MoviePath(), c.movie) << c.drill;
  }
  auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win",
                                 {"GenericString = Allies", "GenericString = Axis", "BattleDrill = drill_03"});
  win->Activate(true);  // ends within the firing itself
  EXPECT_TRUE(CDefaultScript::Find()->MissionOver());
  EXPECT_EQ(CDefaultScript::Find()->Winner(), kAllies);
  EXPECT_EQ(CDefaultScript::Find()->movie_path, "D:\\Video\\drill_03.vid");
  EXPECT_EQ(MissionEndState, 1u);
  Settle();
  EXPECT_EQ(CScoreKeeper::Get().winning_faction, kAllies);
}

TEST_F(MissionBehavioursTest, TheParRecordKeepsOnlyGenevaMaxAndRatesAgainstIt) {
  auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", {"Faction = Allies", "KillPar = 5", "GenevaMax = 12"});
  ASSERT_NE(par, nullptr);
  par->SetEnabled(true);
  par->SetEnabled(false);
  Step();
  par->SetEnabled(true);
  Step();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  EXPECT_EQ(keeper.par_count, 1);  // the faction's earlier record went first
  const CScoreKeeper::ParRecord* record = keeper.FindPar(kAllies);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->values[CScoreKeeper::kParKill * 3 + 1], 0.015f);
  EXPECT_EQ(record->values[CScoreKeeper::kParGeneva * 3 + 2], 12.0f);
  struct Case {
    int category;
    float value;
    bool winner;
    int32_t score;
  };
  const Case cases[] = {
      {CScoreKeeper::kParKill, 0.01f, true, 66},    {CScoreKeeper::kParKill, 0.01f, false, 33},
      {CScoreKeeper::kParKill, 1.0f, true, 100},    {CScoreKeeper::kParKill, -1.0f, true, 0},
      {CScoreKeeper::kParGeneva, 6.0f, false, 50},  {CScoreKeeper::kParCategories, 1.0f, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CScoreKeeper::RateCategory(*record, c.category, c.value, c.winner), c.score)
        << c.category << " " << c.value << " " << c.winner;
}

TEST_F(MissionBehavioursTest, LevelGlobalsSetTheSinglePlayerFactionWhenLoadedEnabled) {
  CPlayerManager::Get().current_faction = 0;
  ASSERT_NE(Load("[CSetLevelGlobalsDescriptor]", "globals", {"SinglePlayerFaction = Axis"}, 0), nullptr);
  EXPECT_EQ(CPlayerManager::Get().current_faction, 0u);
  ASSERT_NE(Load("[CSetLevelGlobalsDescriptor]", "globals", {"SinglePlayerFaction = Axis"}, 1), nullptr);
  EXPECT_EQ(CPlayerManager::Get().current_faction, kAxis);
  EXPECT_EQ(MissionLevelGlobals, kAxis);
  MissionLevelGlobals = 0;
}

}  // namespace
