// The behaviour base: its parameters, the gates, the activation on its
// trigger list after the delay, the re-arm after Done and what it saves.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "script/npc/unit_script_test_support.h"

namespace {

constexpr uint32_t kAlarm = CrcStringConst("alarm");

class BehaviorTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    AddManualRecord(kAlarm);
  }
  static void SetAlarm(bool value) { CManualTrigger::SetByName(kAlarm, value, 0); }
  // Steps until the behaviour activated or `steps` ran out; the step count.
  static int StepsToActivation(CountingBehavior* b, int steps, float dt = 0.5f) {
    for (int i = 1; i <= steps; ++i) {
      Step(dt);
      if (b->activations > 0) return i;
    }
    return -1;
  }
};

TEST_F(BehaviorTest, CallbackNamesKeepTheirHashes) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  for (const Case& c :
       {Case{"CBehavior::OnActivateCallback", 0xCC954DD9u},
        Case{"CCivBehavior::OnActivateCallback", 0x34E760ACu}, Case{"CBehavior::OnDoneWaiting", 0x8545A968u},
        Case{"CBehavior::OnReactivate", 0x012163BEu}, Case{"CHumanScript::OnAided", 0x637009E8u},
        Case{"CHumanScript::OnTreated", 0xB6D1FE21u}, Case{"CHumanScript::OnNoAid", 0xD0433D46u},
        Case{"CHumanScript::OnInjuredReminder1", 0x86FC3D9Fu}, Case{"CNPCBehavior::Activate", 0x4204C82Cu},
        Case{"CNPCBehavior::OnRecreate", 0xC831A66Eu},
        Case{"CBehaviorVehicle::OnDownCallback", 0x9213FE9Fu}}) {
    EXPECT_EQ(CrcString(0, c.name), c.hash) << c.name;
    const CScriptCallback* callback = CScriptManager::FindCallback(c.hash);
    ASSERT_NE(callback, nullptr) << c.name;
    EXPECT_STREQ(callback->name, c.name);
  }
  EXPECT_EQ(CBehavior::kOnActivateCallbackCallback, 0xCC954DD9u);
  EXPECT_EQ(CHumanScript::kOnAidedCallback, 0x637009E8u);
}

TEST_F(BehaviorTest, ParametersAreReadWhateverTheirCase) {
  auto* b = NewBehaviour<CountingBehavior>("params");
  EXPECT_TRUE(b->Easy());
  EXPECT_TRUE(b->Hard());
  b->Param("usetrigger", "1");
  b->Param("TRIGGER", "alarm 4");
  b->Param("TriggerList", "other");  // no flag token: flag 0
  b->Param("ActivateDelay", "1.5");
  b->Param("Easy", "0");
  b->Param("Cheat", "1");
  b->Param("Reactivate", "1");
  b->Param("ReactivateTime", "2.25");
  b->Param("Unknown", "9");
  EXPECT_TRUE(b->UsesTrigger());
  ASSERT_EQ(b->TriggerNames().Count(), 2);
  EXPECT_EQ(b->TriggerNames().Head()->value, kAlarm);
  EXPECT_EQ(b->TriggerFlags().Head()->value, 4);
  EXPECT_EQ(b->TriggerFlags().Head()->next->value, 0);
  EXPECT_EQ(b->ActivateDelay(), 1.5f);
  EXPECT_FALSE(b->Easy());
  EXPECT_TRUE(b->Cheat());
  EXPECT_TRUE(b->Reactivates());
  EXPECT_EQ(b->ReactivateTime(), 2.25f);
  b->Param("UseTrigger", "2");  // only 1 sets it
  EXPECT_FALSE(b->UsesTrigger());
}

TEST_F(BehaviorTest, TheGatesDecideWhetherItEverActivates) {
  struct Case {
    const char* easy;
    const char* hard;
    const char* cheat;
    int32_t difficulty;
    uint8_t cheat_flag;
    bool activates;
  };
  const Case cases[] = {
      {"0", "0", "0", 0, 0, false}, {"0", "0", "0", 1, 0, false}, {"0", "0", "0", 2, 0, false},
      {"0", "1", "0", 0, 0, false}, {"0", "1", "0", 2, 0, true},  {"1", "0", "0", 1, 0, false},
      {"1", "0", "0", 0, 0, true},  {"1", "1", "1", 0, 0, false}, {"1", "1", "1", 0, 1, true},
  };
  for (const Case& c : cases) {
    CSideRelations::Get().difficulty = c.difficulty;
    CScriptManager::Get().cheatFlag = c.cheat_flag;
    auto* b = NewBehaviour<CountingBehavior>("gated");
    b->Param("Easy", c.easy);
    b->Param("Hard", c.hard);
    b->Param("Cheat", c.cheat);
    b->SetEnabled(true);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(b->activations > 0, c.activates)
        << c.easy << c.hard << c.cheat << " at " << c.difficulty << " cheat " << int(c.cheat_flag);
    EXPECT_TRUE(b->IsEnabled());
  }
  CScriptManager::Get().cheatFlag = 0;
}

TEST_F(BehaviorTest, ActivationWaitsForTheListAndTheDelay) {
  // Delay 0 on a true trigger: the second step after enabling.
  auto* now = NewBehaviour<CountingBehavior>("now");
  now->SetEnabled(true);
  EXPECT_EQ(StepsToActivation(now, 5), 2);
  EXPECT_TRUE(now->IsActivated());
  // "UseTrigger" 2: the triggers are not waited for.
  auto* two = NewBehaviour<CountingBehavior>("two");
  two->Param("UseTrigger", "2");
  two->Param("Trigger", "alarm 0");
  two->Param("ActivateDelay", "1");
  two->SetEnabled(true);
  EXPECT_EQ(StepsToActivation(two, 10), 4);  // 0.5 s steps: readied, 0.5, 1.0, then past 1.0
  // "UseTrigger" 1 with no list: activates after the delay.
  auto* empty = NewBehaviour<CountingBehavior>("empty");
  empty->Param("UseTrigger", "1");
  empty->SetEnabled(true);
  EXPECT_EQ(StepsToActivation(empty, 5), 2);
  EXPECT_TRUE(empty->Done());
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);  // no re-arm without a list
  // On the list: nothing until the alarm.
  auto* armed = NewBehaviour<CountingBehavior>("armed");
  armed->Param("UseTrigger", "1");
  armed->Param("Trigger", "alarm 0");
  armed->SetEnabled(true);
  EXPECT_EQ(StepsToActivation(armed, 4), -1);
  SetAlarm(true);
  EXPECT_EQ(StepsToActivation(armed, 4), 1);
  // Disabling cancels nothing: a scheduled activation still runs.
  auto* late = NewBehaviour<CountingBehavior>("late");
  late->SetEnabled(true);
  late->SetEnabled(false);
  EXPECT_EQ(StepsToActivation(late, 3), 2);
}

TEST_F(BehaviorTest, DoneReArmsAfterTheWaitTheListFalseAndTheListTrueAgain) {
  auto* b = NewBehaviour<CountingBehavior>("rearm");
  b->Param("UseTrigger", "1");
  b->Param("Trigger", "alarm 0");
  b->Param("Reactivate", "1");
  b->Param("ReactivateTime", "0");
  b->SetEnabled(true);
  SetAlarm(true);
  ASSERT_GT(StepsToActivation(b, 3), 0);
  // Time 0: the wait for the list to turn false starts in Done's frame.
  b->Done();
  EXPECT_NE(CScriptManager::Get().FindPendingCallback(
                b, CScriptManager::FindCallback(CBehavior::kOnReactivateCallback), false),
            nullptr);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(b->activations, 1);  // the list is still true
  SetAlarm(false);
  for (int i = 0; i < 3; ++i) Step();
  SetAlarm(true);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(b->activations, 2);

  // With a re-arm time the behaviour first waits that long, on the timer
  // itself.
  auto* timed = NewBehaviour<CountingBehavior>("timed");
  timed->Param("UseTrigger", "1");
  timed->Param("Trigger", "alarm 0");
  timed->Param("Reactivate", "1");
  timed->Param("ReactivateTime", "2");
  timed->SetEnabled(true);
  ASSERT_GT(StepsToActivation(timed, 3), 0);
  timed->Done();
  const CScriptCallback* waiting = CScriptManager::FindCallback(CBehavior::kOnDoneWaitingCallback);
  ASSERT_NE(CScriptManager::Get().FindPendingCallback(timed, waiting, false), nullptr);
  SetAlarm(false);
  for (int i = 0; i < 3; ++i) Step();  // 1.5 s: still waiting
  EXPECT_NE(CScriptManager::Get().FindPendingCallback(timed, waiting, false), nullptr);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(timed, waiting, false), nullptr);
  SetAlarm(true);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(timed->activations, 2);
}

TEST_F(BehaviorTest, ABehaviourSavedWhileActivatedRunsItsWorkAgainWhenLoaded) {
  auto* b = NewBehaviour<CountingBehavior>("saved");
  b->Activate(true);
  EXPECT_EQ(b->activations, 1);
  uint8_t bytes[8] = {};
  CBitBuffer out(bytes, sizeof bytes, false);
  b->Serialize(out, 4);
  b->Activate(false);
  CBitBuffer in(bytes, sizeof bytes, false);
  b->Serialize(in, 5);
  EXPECT_TRUE(b->IsActivated());
  // Its work runs again once the whole snapshot is read.
  EXPECT_EQ(b->activations, 1);
  CScriptManager::Get().RunPostLoadList();
  EXPECT_EQ(b->activations, 2);
}

}  // namespace
