/*
 * Follows a script through a level: the id and name it gets, the references that keep it alive,
 * its activation, and what a save and load carry over. Ids count up from 1 as scripts are made,
 * and InitLevel takes the first for the default script. ResetLevelData drops the level's
 * references and empties the script list. In the save tests Serialize writes with 4 and reads with
 * 5, and the buffer must be set back to position 0 in between.
 */
#include "script/script.h"

#include <gtest/gtest.h>

#include "ai/ai_services.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/default_script.h"
#include "script/script_test_support.h"

namespace {

using ScriptTest = ScriptCoreTest;

TEST_F(ScriptTest, TheDefaultScriptIsTheLevelsScriptOne) {
  CScriptManager::Get().InitLevel();
  CDefaultScript* default_script = CDefaultScript::Find();
  ASSERT_NE(default_script, nullptr);
  EXPECT_EQ(default_script->ScriptId(), 1);
  EXPECT_EQ(CScriptManager::Get().FindScriptByName(CrcStringConst("Default")), default_script);
  EXPECT_EQ(FindScriptIdByName(CrcStringConst("Default")), 1);
  // Both references belong to the level, and ResetLevelData gives up both.
  EXPECT_EQ(default_script->VornUnknown::RefCount(), 2);
  EXPECT_TRUE(CAIManager::Get().HasListener(CScriptManager::Get().ListenerId()));
  TestScript* next = NewScript("next");
  EXPECT_EQ(next->ScriptId(), 2);
  // The level's end destroys it; the next level start makes a new one with id 1 again.
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(CDefaultScript::Find(), nullptr);
  EXPECT_FALSE(CAIManager::Get().HasListener(CScriptManager::Get().ListenerId()));
  CScriptManager::Get().InitLevel();
  ASSERT_NE(CDefaultScript::Find(), nullptr);
  EXPECT_EQ(CDefaultScript::Find()->ScriptId(), 1);
}

TEST_F(ScriptTest, NameLookUpsAnswerTheFirstScriptOfANameAndNothingForHashZero) {
  TestScript* unnamed = NewScript("");
  TestScript* first = NewScript("twin");
  NewScript("twin");
  EXPECT_EQ(unnamed->NameHash(), 0u);
  EXPECT_EQ(FindScriptIdByName(0), -1);
  // The map does hold the unnamed script under hash 0, so the refusal of 0 lies in the look-up
  // functions, not in the map.
  EXPECT_EQ(GlobalIdMap::Find(0), unnamed->ScriptId());
  EXPECT_EQ(CScriptManager::Get().FindScriptByName(0), nullptr);
  EXPECT_EQ(FindScriptIdByName(CrcStringConst("twin")), first->ScriptId());
  EXPECT_EQ(CScriptManager::Get().FindScriptByName(CrcStringConst("twin")), first);
  first->SetName(nullptr);
  EXPECT_EQ(first->NameHash(), 0u);
}

TEST_F(ScriptTest, AnIdFindsItsScriptUntilTheScriptIsGone) {
  TestScript* script = NewScript("soon_gone");
  const int32_t id = script->ScriptId();
  EXPECT_EQ(CScript::FromId(id), script);
  EXPECT_EQ(CScript::FromId(-1), nullptr);
  EXPECT_EQ(CScript::FromId(999), nullptr);
  EXPECT_FALSE(ScriptIdIsValid(999));
  EXPECT_FALSE(ScriptIdIsValid(-1));
  int32_t released = -1;
  script->Release(released);
  EXPECT_EQ(released, id);
  // An id stays valid after its script has gone, so validity does not mean that a script is alive;
  // FromId has to be checked for null.
  EXPECT_TRUE(ScriptIdIsValid(id));
  EXPECT_EQ(CScript::FromId(id), nullptr);
  EXPECT_TRUE(CScriptManager::Get().Scripts().empty());
}

TEST_F(ScriptTest, AnExtraReferenceOutlivesTheLevelsTwoReleases) {
  TestScript* kept = NewScript("kept");
  kept->AddRef();
  EXPECT_EQ(kept->VornUnknown::RefCount(), 3);
  CScriptManager::Get().ResetLevelData();
  ASSERT_EQ(kept->VornUnknown::RefCount(), 1);
  EXPECT_TRUE(CScriptManager::Get().Scripts().empty());
  // The qualified name picks the plain release of one reference, not the Release that takes an id.
  // This drops the last one.
  kept->VornUnknown::Release();
}

TEST_F(ScriptTest, EnablingActivatesAndRestartActivatesOnce) {
  TestScript* script = NewScript("behaviour", 1);
  // An enable flag of 1 does not enable the script by itself. RestartDisabledScripts does that,
  // and passes over a script whose flag is 0.
  EXPECT_FALSE(script->IsEnabled());
  TestScript* off = NewScript("off", 0);
  CScriptManager::Get().RestartDisabledScripts();
  EXPECT_TRUE(script->IsEnabled());
  EXPECT_FALSE(off->IsEnabled());
  EXPECT_EQ(script->activations, (std::vector<bool>{true}));
  script->Restart();
  EXPECT_EQ(script->activations, (std::vector<bool>{true, true}));
  // Disabling does not activate.
  script->SetEnabled(false);
  EXPECT_EQ(script->activations.size(), 2u);
}

TEST_F(ScriptTest, TheEnabledStateTravelsAsOneBitAndSetsTheEnableFlagOnLoad) {
  TestScript* disabled = NewScript("disabled", 1);
  CBitBuffer buffer(8);
  disabled->Serialize(buffer, 4);
  EXPECT_EQ(buffer.GetPosition(), 1u);
  TestScript* loaded = NewScript("loaded", 1);
  // Enabled first, so that the false read below can only come from the buffer.
  loaded->SetEnabled(true);
  ASSERT_TRUE(buffer.SetPosition(0));
  loaded->Serialize(buffer, 5);
  EXPECT_FALSE(loaded->IsEnabled());
  EXPECT_EQ(loaded->EnableFlag(), 0);
}

TEST_F(ScriptTest, TheListenerTableGrowsWithTheIdsALevelHandsOut) {
  constexpr int kScripts = 2100;
  TestScript* last = nullptr;
  for (int i = 0; i < kScripts; ++i) last = NewScript("many");
  EXPECT_EQ(last->ScriptId(), kScripts);
  // Id 2100 needs 2101 places in a table counted from 0, hence greater and not equal.
  EXPECT_GT(script_ids::ListenerTableSize(), static_cast<size_t>(kScripts));
  EXPECT_TRUE(ScriptIdIsValid(kScripts));
  EXPECT_EQ(script_ids::LiveScript(kScripts), last);
  EXPECT_NE(ScriptIdToListenerId(kScripts), ScriptIdToListenerId(kScripts - 1));
  // A callback of the last script still finds it.
  ASSERT_NE(last->ScheduleCallback(TestScript::kOnFireCallback, CManualTrigger::GetAlwaysTrue(), 0.0f),
            nullptr);
  Step();
  Step();
  EXPECT_EQ(last->fired, 1);
}

// The next script id travels with the manager's share: a script made after
// the load takes the id it took in the saved game, however many ids the
// loading level used up meanwhile, and never the id of a script still alive.
TEST_F(ScriptTest, AScriptMadeAfterALoadTakesTheIdItTookInTheSavedGame) {
  CScriptManager& manager = CScriptManager::Get();
  NewScript("first");
  NewScript("second");
  const int32_t saved_next = script_ids::NextId();
  CBitBuffer buffer(4096);
  ASSERT_TRUE(manager.Serialize(buffer, 4));
  // The loading level hands out ids the saved one never did, then gives
  // them up.
  for (const char* name : {"made_by_the_load_1", "made_by_the_load_2", "made_by_the_load_3"}) {
    int32_t released = -1;
    NewScript(name)->Release(released);
  }
  ASSERT_GT(script_ids::NextId(), saved_next);
  // The two saved scripts took ids 1 and 2, so the saved next id is 3. The released three used up
  // 3 to 5, and the load takes the counter from 6 back to 3.
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(manager.Serialize(buffer, 5));
  manager.RunPostLoadList();
  EXPECT_EQ(NewScript("after_the_load")->ScriptId(), saved_next);

  // A saved next id at or below a live script's id continues past it.
  TestScript* live = NewScript("live");
  // The live script has id 4, so the counter goes on at 5 and not at 2, which a living script
  // still holds.
  script_ids::ContinueIdsFrom(2);
  EXPECT_EQ(NewScript("past_the_live_one")->ScriptId(), live->ScriptId() + 1);
  script_ids::ContinueIdsFrom(0);
  EXPECT_GT(script_ids::NextId(), live->ScriptId());
}

}  // namespace
