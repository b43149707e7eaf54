// The behaviour kinds of objectives, mission end and par on an empty level:
// their records, keys, trigger lists, objectives, the ending and the par.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/level_rule_behaviours.h"
#include "script/actions/mission_end_behaviours.h"
#include "script/actions/objective_behaviours.h"
#include "script/behaviour_kinds.h"
#include "script/expression.h"
#include "script/npc/default_script.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "script/script_registries.h"
#include "script_test_support.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/objectives.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kMissionBehavioursAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");

class MissionBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CScoreKeeper::Get().Reset();
    CObjectiveManager::Get().ClearLevel();
    CPlayerManager::Get().current_faction = kMissionBehavioursAllies;
    MissionEndState = 0;
    // Mission endings are recorded on the default script, which the tests fetch with Find(), so it
    // is created for each test.
    CDefaultScript::Get()->Init(CScriptCreationRecord{CrcStringConst("Default"), nullptr, 1});
    for (const char* name : {"A", "B", "C", "tState", "tOther"}) AddManual(name);
  }
  // Score, objectives, current faction and ending state are global. Left as they are, an ending
  // reached in one test would block the ending in the next, since the first ending holds.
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
  // A missing name and a false value both give false, so EXPECT_FALSE on this does not prove that
  // the trigger exists.
  static bool Value(const char* name) {
    bool value = false;
    return CManualTrigger::GetValueByName(CrcString(0, name), value) && value;
  }

  // Loads a record of the header with the name, enable value and parameter
  // lines given.
  template <class Kind = CScript>
  static Kind* Load(const char* header, const char* name, const std::vector<std::string>& params, int enable = 0) {
    // The enable value defaults to 0, so a loaded record stays idle until the test calls
    // SetEnabled(true). This lets a test set its triggers first.
    return LoadBehaviourRecord<Kind>(header, name, params, enable);
  }
};

TEST_F(MissionBehavioursTest, FlagKeysFollowTheirRule) {
  struct Case {
    const char* line;
    bool uses_trigger;
    bool easy;
  };
  // Two rules apply. UseTrigger is on just for the number 1, so 2 is off, while 1abc counts as 1
  // because the digits at its start are read. Easy is on for any number but 0, so 7 is on. Letter
  // case in the key does not matter.
  const Case cases[] = {
      {"UseTrigger = 2", false, true}, {"UseTrigger = 1abc", true, true}, {"UseTrigger = 1", true, true},
      {"Easy = 0", false, false},      {"Easy = 7", false, true},         {"useTRIGGER = 1", true, true},
  };
  for (const Case& c : cases) {
    auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", {c.line});
    ASSERT_NE(par, nullptr) << c.line;
    EXPECT_EQ(par->UsesTrigger(), c.uses_trigger) << c.line;
    EXPECT_EQ(par->Easy(), c.easy) << c.line;
    // None of the lines mentions Hard, so this checks that a difficulty flag without a key is on.
    // Easy behaves the same in the UseTrigger rows.
    EXPECT_TRUE(par->Hard()) << c.line;
  }
}

TEST_F(MissionBehavioursTest, TheTriggerListDecidesWhenABehaviourFires) {
  struct Case {
    std::vector<std::string> triggers;
    const char* shape;
    // The index packs the three inputs: index 5 is binary 101, so A and C are true and B is false.
    // For "A OR C" entry 2, with B alone, is false and entry 4, with C alone, is true.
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
      // The presence of a par is the sign that the behaviour fired. A par left from the previous
      // round would look like a firing in this one.
      CScoreKeeper::Get().RemovePars(kMissionBehavioursAllies);
      Set("A", (bits & 1) != 0);
      Set("B", (bits & 2) != 0);
      Set("C", (bits & 4) != 0);
      std::vector<std::string> params = {"UseTrigger = 1", "Faction = Allies"};
      params.insert(params.end(), c.triggers.begin(), c.triggers.end());
      auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", params);
      ASSERT_NE(par, nullptr);
      // Enabling comes after the inputs are set and the list is read, so the condition sees this
      // round's values from its first evaluation.
      par->SetEnabled(true);
      Settle();
      EXPECT_EQ(CScoreKeeper::Get().FindPar(kMissionBehavioursAllies) != nullptr, c.values[bits]) << c.shape << " at " << bits;
      // A waiting activation must not fire in a later round.
      CScriptManager::Get().CancelCallback(par, CBehavior::kOnActivateCallbackCallback, true);
    }
  }
}

TEST_F(MissionBehavioursTest, HeadersAreKnownInAnyCaseAndUnknownOnesCreateNothing) {
  EXPECT_EQ(CrcStringConst("[CActivateExplosionDescriptor]"), 0xBAA01691u);
  // The hash ignores letter case, and the lookup gives back the spelling held in the table rather
  // than the one asked for.
  EXPECT_STREQ(FindBehaviourHeader(CrcStringConst("[cactivateexplosionDESCRIPTOR]")), "[CActivateExplosionDescriptor]");
  EXPECT_EQ(FindBehaviourHeader(CrcStringConst("[CNoSuchDescriptor]")), nullptr);
  // These totals are fixed numbers, so adding a header or a callback name to the tables means
  // changing them here too.
  EXPECT_EQ(BehaviourHeaderCount(), 132u);
  EXPECT_EQ(BehaviourCallbackNameCount(), 191u);
  // A known kind that is not built here (the first of them, while any is
  // left) and an unknown header both create nothing.
  for (size_t i = 0; i < BehaviourHeaderCount(); ++i) {
    const char* header = BehaviourHeaderAt(i);
    const ScriptKindEntry* kind = FindScriptDescriptor(CrcString(0, header));
    // Kinds that can be built are passed over and the first one that cannot is tried, after which
    // the loop ends. Once every kind can be built, the loop checks nothing and still passes.
    if (kind != nullptr && kind->create_descriptor != nullptr) continue;
    EXPECT_EQ(Load(header, "unbuilt", {}), nullptr) << header;
    break;
  }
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
    // A callback has to be present twice: its name in the table of known names and its function in
    // the callback registry, both under the same hash.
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
  // Elements 12 and 14 belong to the translation part of the matrix. The 4 stored at element 12 is
  // what GetPosition() returns as x further down.
  place.m[12] = 4.0f;
  place.m[14] = 2.0f;
  CScriptManager::Get().AddNamedPoint(place, CrcStringConst("yard"));
  auto* first = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "first",
                                         {"Objective = yard", "tObjectiveState = tState", "Secondary = 2",
                                          "Description = objective.first", "Group = Any"});
  // This objective has a trigger list and stays closed until A is true, while the first one has
  // none and opens once enabled. That gives a known order, which the closing of earlier objectives
  // depends on.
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
  // Raising A opens the second objective, which switches off the first. The first then writes its
  // new state to its own trigger, so tState falls although nothing here sets it.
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
  // The test owns this core. It is taken out of the spawn manager before it is deleted, so that
  // the manager is not left with a pointer to freed memory.
  auto* core = new CCore(CrcStringConst("guard"), nullptr);
  core->placement.m[12] = 10.0f;
  CSpawnManager::Get().AddCore(core);
  auto* objective =
      Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "guard_objective", {"Objective = guard"});
  ASSERT_NE(objective, nullptr);
  objective->SetEnabled(true);
  Settle();
  EXPECT_TRUE(objective->IsRegistered());
  // The flag records that the objective was opened; IsActive() also requires the target to be
  // spawned. Setting the spawn state is therefore enough to change the answer, without another
  // step.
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
  // Enabling adds the score record under the objective's name. The second enabling finds that name
  // already there, so the count stays 1 instead of becoming 2.
  points->SetEnabled(true);
  points->SetEnabled(false);
  points->SetEnabled(true);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  ASSERT_EQ(keeper.objective_count, 1);
  EXPECT_EQ(keeper.objectives[0].points, 100);
  EXPECT_EQ(keeper.objectives[0].owner, kMissionBehavioursAllies);
  EXPECT_EQ(keeper.objectives[0].achieved, 0);
  Set("A", true);
  Settle();
  EXPECT_EQ(keeper.objectives[0].achieved, 1);
  EXPECT_TRUE(points->IsAchieved());
  // One record is taken already, so starting at 1 fills exactly the remaining places. The next
  // name is refused with null, and because nothing was stored for it, its flag cannot be set
  // either.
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
  // Without a trigger list the points are achieved as soon as the record is enabled and has
  // settled, which gives the save something to carry.
  auto* points = Load<CAddObjectivePoints>("[CAddObjectivePointsDescriptor]", "points", {"ObjectiveName = saved"});
  ASSERT_NE(objective, nullptr);
  ASSERT_NE(points, nullptr);
  objective->SetEnabled(true);
  points->SetEnabled(true);
  Settle();
  ASSERT_TRUE(objective->IsActive());
  ASSERT_TRUE(points->IsAchieved());
  CBitBuffer buffer(256);
  // Pass 4 writes the state and pass 5 reads it. The stream is read back in the order of writing,
  // objective first and points second, because the two follow each other without a gap to search
  // for.
  objective->Serialize(buffer, 4);
  points->Serialize(buffer, 4);
  // A fresh level: the records are made again, the saved state read back.
  CObjectiveManager::Get().ClearLevel();
  CScoreKeeper::Get().Reset();
  // The trigger is set to false on purpose. If loading mirrored the objective's state the way
  // opening does, it would turn true and the check below would catch it.
  Set("tState", false);
  // The record is loaded with enable value 0, so the enabled, registered and active states checked
  // below can come only from the stream.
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

// An objective that opened still holds its activation condition, which no
// callback waits on any longer: the reference passes carry that very
// expression, and a reference to something that is no expression (or a
// stream cut short) leaves the reader holding none.
TEST_F(MissionBehavioursTest, AnOpenedObjectiveHandsOnTheConditionItHoldsThroughTheReferencePasses) {
  Matrix44 place{};
  CScriptManager::Get().AddNamedPoint(place, CrcStringConst("yard"));
  auto* saved = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "saved", {"Objective = yard"});
  ASSERT_NE(saved, nullptr);
  saved->SetEnabled(true);
  Settle();
  ASSERT_TRUE(saved->IsActive());
  CExpression* held = saved->HeldTrigger().Get();
  ASSERT_NE(held, nullptr);
  // The count is taken while the opened objective still holds the expression. One more reader
  // raises it by exactly 1, and that reader letting go brings it back.
  const int32_t refs_before = held->RefCount();
  CBitBuffer buffer(256);
  // Pass 2 writes the object references and pass 3 reads them. The stream now holds two: the
  // condition, which the first reader takes, and the script written next, which the second reader
  // meets.
  saved->Serialize(buffer, 2);
  WriteObjectRef(buffer, saved);  // a script, not an expression
  const uint32_t written = buffer.GetPosition();

  auto* loaded = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "loaded", {"Objective = yard"});
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(buffer.SetPosition(0));
  loaded->Serialize(buffer, 3);
  EXPECT_EQ(loaded->HeldTrigger().Get(), held);
  EXPECT_EQ(held->RefCount(), refs_before + 1);

  auto* wrong = Load<CActivateObjective>("[CActivateObjectiveDescriptor]", "wrong", {"Objective = yard"});
  ASSERT_NE(wrong, nullptr);
  // This objective is enabled so that it holds a condition of its own. The null checked afterwards
  // then shows that a bad reference clears the old condition, not that there was none to begin
  // with.
  wrong->SetEnabled(true);
  ASSERT_NE(wrong->HeldTrigger().Get(), nullptr);
  wrong->Serialize(buffer, 3);
  EXPECT_EQ(wrong->HeldTrigger().Get(), nullptr);
  // The refused reference is still read in full, so the position stands at the end of what was
  // written and whatever follows in a stream would remain aligned.
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_TRUE(TakeScriptLoadFault());
  // Nothing left to read.
  loaded->Serialize(buffer, 3);
  EXPECT_EQ(loaded->HeldTrigger().Get(), nullptr);
  EXPECT_EQ(held->RefCount(), refs_before);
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
  // The value 2 stands for a defeat here, as 1 does for the win in the next test.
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
  // A plain name is turned into a path by putting the video folder before it and the .vid ending
  // after it. NONE, a name with path characters and one of 41 characters all give "none" instead
  // of a path.
  const Case drills[] = {{"BattleDrill = drill_03", "D:\\Video\\drill_03.vid"},
                         {"BattleDrill = NONE", "none"},
                         {"BattleDrill = ../secret", "none"},
                         {"BattleDrill = a123456789b123456789c123456789d123456789e", "none"}};
  for (const Case& c : drills) {
    auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win", {c.drill, "Sepia = 2"});
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->MoviePath(), c.movie) << c.drill;
  }
  // Of the two factions listed the first one, Allies, is the winner. Axis is there to show that a
  // later line does not replace it.
  auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win",
                                 {"GenericString = Allies", "GenericString = Axis", "BattleDrill = drill_03"});
  // No step runs between this call and the next checks, so they prove that the default script ends
  // at once. The score keeper's winner is checked after further steps.
  win->Activate(true);  // ends within the firing itself
  EXPECT_TRUE(CDefaultScript::Find()->MissionOver());
  EXPECT_EQ(CDefaultScript::Find()->Winner(), kMissionBehavioursAllies);
  EXPECT_EQ(CDefaultScript::Find()->movie_path, "D:\\Video\\drill_03.vid");
  EXPECT_EQ(MissionEndState, 1u);
  Settle();
  EXPECT_EQ(CScoreKeeper::Get().winning_faction, kMissionBehavioursAllies);
}

TEST_F(MissionBehavioursTest, TheParRecordKeepsOnlyGenevaMaxAndRatesAgainstIt) {
  auto* par = Load<CSetPar>("[CSetParDescriptor]", "par", {"Faction = Allies", "KillPar = 5", "GenevaMax = 12"});
  ASSERT_NE(par, nullptr);
  // Enabling writes a par for the faction, so doing it twice would give two records if the earlier
  // one were not removed first.
  par->SetEnabled(true);
  par->SetEnabled(false);
  Step();
  par->SetEnabled(true);
  Step();
  CScoreKeeper& keeper = CScoreKeeper::Get();
  EXPECT_EQ(keeper.Pars().size(), 1u);  // the faction's earlier record went first
  const ScorePar* record = keeper.FindPar(kMissionBehavioursAllies);
  ASSERT_NE(record, nullptr);
  // The line KillPar = 5 has no effect: the kill par reads 0.015 and not 5. GenevaMax is the one
  // number of the record that comes through, as 12.
  EXPECT_EQ(record->Par(ScorePar::kKill), 0.015f);
  EXPECT_EQ(record->Max(ScorePar::kGeneva), 12.0f);
}

TEST_F(MissionBehavioursTest, LevelGlobalsSetTheSinglePlayerFactionWhenLoadedEnabled) {
  CPlayerManager::Get().current_faction = 0;
  // With enable value 0 the record is created but the faction stays 0. The same record with 1 sets
  // the faction during the load itself, as no step runs before the check.
  ASSERT_NE(Load("[CSetLevelGlobalsDescriptor]", "globals", {"SinglePlayerFaction = Axis"}, 0), nullptr);
  EXPECT_EQ(CPlayerManager::Get().current_faction, 0u);
  ASSERT_NE(Load("[CSetLevelGlobalsDescriptor]", "globals", {"SinglePlayerFaction = Axis"}, 1), nullptr);
  EXPECT_EQ(CPlayerManager::Get().current_faction, kAxis);
  EXPECT_EQ(MissionLevelGlobals, kAxis);
  // The fixture resets the current faction but not this global, so the test clears it by hand.
  MissionLevelGlobals = 0;
}

// A behaviour whose activation schedules a callback of its own.
class ProbeBehavior : public CBehavior {
 public:
  static const uint32_t kOnTickCallback;
  bool OnActivate() override {
    ++activations;
    // Every activation asks for one more tick callback, so the number of pending callbacks shows
    // how many of these requests were accepted.
    ScheduleCallback(kOnTickCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
    return true;
  }
  bool OnTick() { return true; }
  int activations = 0;
};
SCRIPT_MEMBER_CALLBACK(ProbeBehavior, OnTick);

// Cancelled records can still be in the pending list, so they are left out of the count. What
// remains is the number of live callbacks bound to this script.
size_t PendingOf(const CScript* script) {
  size_t count = 0;
  for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
    count += record->cancelled == 0 && record->bound.IsBoundTo(script) ? 1 : 0;
  return count;
}

TEST_F(MissionBehavioursTest, TheLevelRuleKindsAreBuiltAndReadOnlyTheirOwnKeys) {
  struct Case {
    const char* header;
    const char* key;
    int reads;
  };
  // The last column is what the kind answers for a key: 1 if it reads it, 0 if not. The answer
  // depends on the kind, as UseTrigger is read by the replacements but not by the all-alive watch.
  // The lower-case "hard" shows that letter case is ignored.
  const Case cases[] = {
      {"[CAllUSAliveDescriptor]", "ManualTrigger", 1},   {"[CAllUSAliveDescriptor]", "hard", 1},
      {"[CAllUSAliveDescriptor]", "UseTrigger", 0},      {"[CReplacementsDescriptor]", "Group", 1},
      {"[CReplacementsDescriptor]", "UseTrigger", 1},    {"[CReplacementsDescriptor]", "Watch", 0},
      {"[CSetDeathDelayDescriptor]", "delay", 1},        {"[CSetDeathDelayDescriptor]", "Faction", 0},
      {"[CEndgameAutoHealDescriptor]", "Reactivate", 1}, {"[CEndgameAutoHealDescriptor]", "Points", 0},
      {"[CWinBehaviorDescriptor]", "MaxDead", 1},        {"[CActivateObjectiveDescriptor]", "Easy", 0},
  };
  for (const Case& c : cases) {
    const ScriptKindEntry* kind = FindScriptDescriptor(CrcString(0, c.header));
    ASSERT_NE(kind, nullptr) << c.header;
    ASSERT_NE(kind->reads_key, nullptr) << c.header;
    EXPECT_EQ(kind->reads_key(c.key), c.reads) << c.header << " " << c.key;
  }
  for (const char* name : {"CAllUSAlive::OnUpdateTrigger"})
    EXPECT_NE(FindScriptCallback(CrcString(0, name)), nullptr) << name;
  // Probing a kind leaves no script behind.
  EXPECT_EQ(CReplacements::RecordCount(), 0u);
}

TEST_F(MissionBehavioursTest, TheAllAliveWatchStartsOnlyPastItsOwnGatesAndDrivesItsTrigger) {
  struct Case {
    std::vector<std::string> gates;
    int32_t difficulty;
    bool starts;
  };
  // A difficulty without a key is closed for this kind, unlike the par record, where it is open.
  // With no keys the watch starts nowhere; Easy = 1 opens easy but not hard, and Hard = 3 counts
  // as on. Cheat = 1 keeps the last case from starting although Easy matches.
  const Case cases[] = {
      {{}, CSideRelations::kEasy, false},
      {{}, CSideRelations::kMedium, false},
      {{}, CSideRelations::kHard, false},
      {{"Easy = 1"}, CSideRelations::kEasy, true},
      {{"Easy = 1"}, CSideRelations::kHard, false},
      {{"Easy = 1", "Hard = 3"}, CSideRelations::kHard, true},
      {{"Easy = 1", "Hard = 1", "Cheat = 1"}, CSideRelations::kEasy, false},
  };
  for (const Case& c : cases) {
    CSideRelations::Get().difficulty = c.difficulty;
    // The trigger starts false in each round, so a true value afterwards was written by this
    // round's watch.
    Set("tOther", false);
    std::vector<std::string> params = {"ManualTrigger = tOther", "UseTrigger = 1"};
    params.insert(params.end(), c.gates.begin(), c.gates.end());
    auto* watch = Load<CAllUSAlive>("[CAllUSAliveDescriptor]", "alive", params);
    ASSERT_NE(watch, nullptr);
    watch->SetEnabled(true);
    Settle();
    // No squad here: every fire team passes.
    EXPECT_EQ(Value("tOther"), c.starts) << c.gates.size() << " at " << c.difficulty;
    EXPECT_EQ(PendingOf(watch), c.starts ? 1u : 0u);
    // A started watch keeps one callback pending. Left alone it would go on setting tOther in
    // later rounds and spoil the cases that expect no start.
    CScriptManager::Get().CancelEntriesFor(watch);
  }
  // The level is set to easy and the record has Easy = 1, so its gates are open and the trigger
  // list alone holds it back.
  CSideRelations::Get().difficulty = CSideRelations::kEasy;
  // Its list holds the poll: while it is false the trigger keeps its value.
  auto* listed = Load<CAllUSAlive>("[CAllUSAliveDescriptor]", "listed",
                                   {"ManualTrigger = tOther", "Easy = 1", "Hard = 1", "UseTriggerList = 1",
                                    "Trigger = A 0"});
  Set("A", false);
  Set("tOther", false);
  listed->SetEnabled(true);
  Settle();
  EXPECT_FALSE(Value("tOther"));
  Set("A", true);
  Settle();
  EXPECT_TRUE(Value("tOther"));
}

TEST_F(MissionBehavioursTest, DeathDelayAndReplacementRecordsSetWhatTheSpawnCodeReads) {
  struct Case {
    const char* line;
    float delay;
  };
  // Negative, not-a-number and unreadable delays all become 0. Not-a-number has to be turned away
  // explicitly, because every ordering comparison with it is false and it would slip through a
  // plain lower limit.
  const Case cases[] = {{"Delay = 2.5", 2.5f}, {"Delay = -3", 0.0f}, {"Delay = nan", 0.0f}, {"Delay = x", 0.0f}};
  for (const Case& c : cases) {
    // The delay is set to 99 first, so a result of 0 shows that the record wrote it and did not
    // merely leave an old 0 in place.
    CSpawnManager::Get().death_delay = 99.0f;
    auto* delay = Load<CSetDeathDelay>("[CSetDeathDelayDescriptor]", "delay", {c.line});
    ASSERT_NE(delay, nullptr);
    delay->SetEnabled(true);
    Settle();
    EXPECT_EQ(CSpawnManager::Get().death_delay, c.delay) << c.line;
    EXPECT_EQ(delay->Delay(), c.delay) << c.line;
  }
  CSpawnManager::Get().death_delay = 0.0f;

  auto* first = Load<CReplacements>("[CReplacementsDescriptor]", "first",
                                    {"Faction = Allies", "Group = Reserve", "UseTrigger = 1", "Trigger = A 0"});
  auto* second = Load<CReplacements>("[CReplacementsDescriptor]", "second", {"Faction = Allies", "Group = Other"});
  auto* axis = Load<CReplacements>("[CReplacementsDescriptor]", "axis", {"Faction = Axis"});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(axis, nullptr);
  // Two records name this faction and the one loaded first is found. It is found right after
  // loading, before it has been enabled or has fired.
  EXPECT_EQ(CReplacements::FindForFaction(kMissionBehavioursAllies), first);
  EXPECT_EQ(CReplacements::FindForFaction(kAxis), axis);
  EXPECT_EQ(CReplacements::FindForFaction(CrcStringConst("Nobody")), nullptr);
  EXPECT_EQ(first->Group(), CrcStringConst("Reserve"));
  // Off until it fires.
  Set("A", false);
  first->SetEnabled(true);
  Settle();
  EXPECT_FALSE(first->IsActivated());
  Set("A", true);
  Settle();
  EXPECT_TRUE(first->IsActivated());
  // The records leave the list with the level.
  CScriptManager::Get().ResetLevelData();
  // The raw pointers above are not used after the reset; only the list and the lookup are asked,
  // and both must have forgotten the records.
  EXPECT_EQ(CReplacements::RecordCount(), 0u);
  EXPECT_EQ(CReplacements::FindForFaction(kMissionBehavioursAllies), nullptr);
}

TEST_F(MissionBehavioursTest, ALoseToAttackerRecordHoldsItsEndRecordWhileItsListHoldsAndTheDelayAfter) {
  auto* record = Load<CLoseToAttacker>("[CLoseToAttackerDescriptor]", "sniper_end",
                                       {"Trigger = A 0", "Attacker = sniper", "UseCinematic = 1",
                                        "Cinematic = E_Sniper", "Text = sniper.text", "delay = 2"});
  ASSERT_NE(record, nullptr);
  CDefaultScript* script = CDefaultScript::Get();
  Set("A", false);
  record->SetEnabled(true);
  Settle();
  EXPECT_TRUE(script->AttackerEnds().IsEmpty());
  Set("A", true);
  Settle();
  ASSERT_EQ(script->AttackerEnds().Count(), 1);
  const CAttackerEndRecord& entry = script->AttackerEnds().Head()->value;
  EXPECT_EQ(entry.attacker, CrcStringConst("sniper"));
  EXPECT_EQ(entry.record.useCinematic, 1);
  EXPECT_EQ(entry.record.cinematic, CrcStringConst("E_Sniper"));
  EXPECT_EQ(entry.record.text, CrcStringConst("sniper.text"));
  EXPECT_FLOAT_EQ(entry.record.delay, 2.0f);
  // False again: the entry stays for the delay, then every entry of the
  // attacker goes; nothing is added again.
  script->AddAttackerEnd(CAttackerEndRecord{CrcStringConst("sniper"), CEndRecord{}});
  Set("A", false);
  Settle();
  // The condition has fallen but the delay of 2 has not run out after these two steps, so both
  // entries are still there. The six steps that follow are enough to pass it.
  EXPECT_EQ(script->AttackerEnds().Count(), 2);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_TRUE(script->AttackerEnds().IsEmpty());
  // Raising A once more must not bring an entry back: the record has done its work after one rise
  // and fall.
  Set("A", true);
  Settle();
  EXPECT_TRUE(script->AttackerEnds().IsEmpty());
}

TEST_F(MissionBehavioursTest, AfterALoadTheLoseRecordWaitsOnItsOwnListAgain) {
  auto* saved = Load<CEndGame>("[CLoseBehaviorDescriptor]", "defeat", {"Trigger = A 0", "Text = lost.text"});
  ASSERT_NE(saved, nullptr);
  CDefaultScript* script = CDefaultScript::Get();
  // This text belongs to the default script before the lose record acts. The record keeps a copy
  // and puts it back when its condition falls, which the end of the test checks.
  script->end_record.text = CrcStringConst("kept.text");
  Set("A", false);
  saved->SetEnabled(true);
  Settle();
  // References and state go into separate buffers, so each can be rewound and read on its own in
  // the same order as a load: references by pass 3, then state by pass 5.
  CBitBuffer refs(256);
  saved->Serialize(refs, 2);
  CBitBuffer buffer(256);
  saved->Serialize(buffer, 4);
  // This handle keeps the condition alive after the saved record's callbacks are cancelled, so
  // that the loaded record can refer to the very same expression.
  const CTrigger held = saved->HeldTrigger();
  ASSERT_FALSE(held.IsEmpty());
  // The loaded record as the snapshot leaves it: enabled, the condition it
  // held and its kept defeat read, its OnSetLose restored by the script
  // manager on that condition, nothing rebuilt.
  CScriptManager::Get().CancelEntriesFor(saved);
  // The text is cleared so that "kept.text" can come back from nowhere but the copy that the
  // loaded record read.
  script->end_record.text = 0;
  auto* loaded = Load<CEndGame>("[CLoseBehaviorDescriptor]", "defeat", {"Trigger = A 0", "Text = lost.text"});
  EXPECT_TRUE(loaded->HeldTrigger().IsEmpty());
  refs.SetPosition(0);
  loaded->Serialize(refs, 3);
  buffer.SetPosition(0);
  loaded->Serialize(buffer, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_EQ(loaded->SavedDefeat().text, CrcStringConst("kept.text"));
  EXPECT_EQ(loaded->HeldTrigger().Get(), held.Get());
  // The callback is scheduled here in the place of the script manager's own restoring. Running the
  // post-load list must then leave it as the single pending one, neither adding another nor
  // swapping the condition.
  ASSERT_NE(loaded->ScheduleCallback(CEndGame::kOnSetLoseCallback, held, 0.0f), nullptr);
  CScriptManager::Get().RunPostLoadList();
  EXPECT_EQ(loaded->HeldTrigger().Get(), held.Get());
  EXPECT_EQ(PendingOf(loaded), 1u);
  // The list rises: its defeat holds while it stays true, and the kept one
  // comes back once it falls.
  Set("A", true);
  Settle();
  EXPECT_EQ(script->end_record.text, CrcStringConst("lost.text"));
  // The extra steps leave the condition true for longer, to show that the defeat text stays in
  // place until the fall and is not put back after one pass.
  Settle();
  Settle();
  EXPECT_EQ(script->end_record.text, CrcStringConst("lost.text"));
  Set("A", false);
  Settle();
  EXPECT_EQ(script->end_record.text, CrcStringConst("kept.text"));
}

TEST_F(MissionBehavioursTest, ALoadedActivationRunsOnceAfterTheWholeLoadAndSchedulesNothingTwice) {
  // With true, the tick callback is back before the post-load list runs and the late activation
  // must not add another. With false, nothing is back and the activation schedules it. Both ways
  // end with one pending callback.
  for (const bool restored : {true, false}) {
    auto* probe = new ProbeBehavior();
    probe->InitByHash(CrcStringConst("probe"), 1);
    CBitBuffer buffer(64);
    buffer.WriteBool(true);  // enabled
    buffer.WriteBool(true);  // activated
    buffer.SetPosition(0);
    probe->Serialize(buffer, 5);
    EXPECT_EQ(probe->activations, 0) << restored;  // not while the snapshot is read
    if (restored) probe->ScheduleCallback(ProbeBehavior::kOnTickCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
    CScriptManager::Get().RunPostLoadList();
    EXPECT_EQ(probe->activations, 1) << restored;
    EXPECT_EQ(PendingOf(probe), 1u) << restored;
    // Once only, and an ordinary activation schedules as before.
    CScriptManager::Get().RunPostLoadList();
    EXPECT_EQ(probe->activations, 1) << restored;
    // Outside a load there is no check for doubles, so the one pending callback becomes 1 + 1 = 2.
    probe->Activate(true);
    EXPECT_EQ(PendingOf(probe), 2u) << restored;
    CScriptManager::Get().CancelEntriesFor(probe);
  }
}

TEST_F(MissionBehavioursTest, TheEndingIsSavedAndABadOneIsRefused) {
  auto* win = Load<CWinBehavior>("[CWinBehaviorDescriptor]", "win", {"GenericString = Allies", "BattleDrill = drill_03"});
  ASSERT_NE(win, nullptr);
  win->Activate(true);
  Settle();
  CDefaultScript* ended = CDefaultScript::Find();
  ASSERT_TRUE(ended->MissionStopped());
  // Two different values are added so that the loaded list can be checked for its order as well as
  // its length.
  ended->casualties.PushBack(4);
  ended->casualties.PushBack(5);
  CBitBuffer buffer(1024);
  ended->Serialize(buffer, 4);
  const uint32_t bits = buffer.GetPosition();
  // The bit count is rounded up to whole bytes, so 9 bits would take 2 bytes. The copy lets the
  // same saved state be read, damaged and cut many times.
  std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + (bits + 7) / 8);

  // Resetting the level drops the old default script, so a new one is created and returned. A
  // pointer from before the call must not be used after it.
  const auto fresh = [&]() {
    CScriptManager::Get().ResetLevelData();
    CScoreKeeper::Get().Reset();
    MissionEndState = 0;
    CDefaultScript::Get()->Init(CScriptCreationRecord{CrcStringConst("Default"), nullptr, 1});
    return CDefaultScript::Find();
  };
  CDefaultScript* loaded = fresh();
  CBitBuffer read(bytes.data(), bytes.size(), false);
  loaded->Serialize(read, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_TRUE(loaded->MissionOver());
  EXPECT_TRUE(loaded->MissionStopped());
  EXPECT_EQ(loaded->Winner(), kMissionBehavioursAllies);
  EXPECT_EQ(loaded->movie_path, "D:\\Video\\drill_03.vid");
  ASSERT_EQ(loaded->casualties.Count(), 2);
  EXPECT_EQ(loaded->casualties.Head()->value, 4u);
  EXPECT_EQ(loaded->casualties.Tail()->value, 5u);
  EXPECT_EQ(MissionEndState, 1u);
  EXPECT_EQ(CScoreKeeper::Get().mission_ended, 1);
  EXPECT_EQ(CScoreKeeper::Get().winning_faction, kMissionBehavioursAllies);
  // A second ending after the load changes nothing.
  loaded->OnLose();
  EXPECT_EQ(MissionEndState, 1u);

  // Damaged shares keep nothing and refuse the load.
  struct Damage {
    const char* what;
    uint32_t bit;
    uint32_t value;
    uint32_t width;
  };
  // The enabled bit and the attacker records' count (none).
  const uint32_t after_enabled = 1 + 8;
  // The sum is 9 + 2 + 64 + 2 + 97 = 174, where the 8-bit path length stands; the first character
  // follows at 182. These offsets repeat the order in which pass 4 writes, so a change to the
  // saved form has to be followed here.
  const uint32_t path_at = after_enabled + 2 + 64 + 2 + 97;
  const Damage damages[] = {
      {"result word 3", after_enabled + 2 + 64, 3, 2},
      {"stopped without an end", after_enabled, 0, 1},
      {"movie path longer than its room", path_at, 200, 8},
      {"movie path that is not the ending's", path_at + 8, '.', 8},
  };
  for (const Damage& d : damages) {
    // Each case patches its own copy, so one damaged field is tested at a time and the good bytes
    // stay as they were.
    std::vector<uint8_t> damaged = bytes;
    CBitBuffer patch(damaged.data(), damaged.size(), false);
    patch.SetPosition(d.bit);
    patch.WriteBits(d.value, d.width);
    CDefaultScript* target = fresh();
    CBitBuffer in(damaged.data(), damaged.size(), false);
    target->Serialize(in, 5);
    EXPECT_TRUE(TakeScriptLoadFault()) << d.what;
    // Raising the fault is not enough: a refused load must also leave the script and the global
    // ending state as in a fresh level.
    EXPECT_FALSE(target->MissionOver()) << d.what;
    EXPECT_EQ(MissionEndState, 0u) << d.what;
  }
  // Cut short anywhere after the enabled bit.
  for (uint32_t cut = 2; cut < bits; cut += 37) {
    CDefaultScript* target = fresh();
    CBitBuffer in(bytes.data(), (cut + 7) / 8, false);
    target->Serialize(in, 5);
    // The buffer is cut to whole bytes, so a cut at 39 still gives 5 bytes, or 40 bits. A cut
    // within the last byte therefore leaves the data complete, and no fault is expected then.
    const bool cut_short = (cut + 7) / 8 * 8 < bits;
    EXPECT_EQ(TakeScriptLoadFault(), cut_short) << cut;
  }
}

TEST_F(MissionBehavioursTest, AchievedObjectivesAddTheirPointsToTheirFactionsTotal) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AddFactionRow(kMissionBehavioursAllies);
  keeper.AddFactionRow(kAxis);
  keeper.AddStat(kStatInjuredFriendly, 7, kMissionBehavioursAllies);
  // This weight applies to the injured-friendly statistic added above: 7 x 10 = 70, the Allied
  // total before an objective is achieved.
  keeper.stat_weights[3] = 10;
  ASSERT_NE(keeper.AddObjective(CrcStringConst("one"), 100, kMissionBehavioursAllies), nullptr);
  ASSERT_NE(keeper.AddObjective(CrcStringConst("two"), 200, kMissionBehavioursAllies), nullptr);
  ASSERT_NE(keeper.AddObjective(CrcStringConst("three"), 50, kAxis), nullptr);
  keeper.UpdateTotals();
  EXPECT_EQ(keeper.FactionTotal(kMissionBehavioursAllies), 70);
  EXPECT_EQ(keeper.FactionTotal(kAxis), 0);
  keeper.SetObjectiveFlag(CrcStringConst("two"));
  keeper.SetObjectiveFlag(CrcStringConst("three"));
  keeper.UpdateTotals();
  // The total is worked out anew: 70 from the statistic plus 200 for "two". The 100 for "one" is
  // missing because it was not achieved, and the earlier 70 is not added a second time.
  EXPECT_EQ(keeper.FactionTotal(kMissionBehavioursAllies), 270);
  EXPECT_EQ(keeper.FactionTotal(kAxis), 50);
  EXPECT_EQ(keeper.FactionTotal(CrcStringConst("Nobody")), 0);
  // The weight is put back by hand so that it cannot count in a later test's totals.
  keeper.stat_weights[3] = 0;
}

}  // namespace
