/*
 * Checks how the script manager times, cancels and walks the callbacks that scripts schedule on a
 * trigger with a delay. A scheduled call becomes a pending record; the first update it meets only
 * clears its new flag, and later ones wait for the trigger, then add up time and run the callback
 * once the sum is greater than the delay. The record then goes, unless the script keeps it. Most
 * step counts below follow from that: one step for the new flag, then enough steps to pass the
 * delay. A plain Step() advances 0.5 seconds.
 */
#include <gtest/gtest.h>

#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"

namespace {

using CallbackTest = ScriptCoreTest;

// Steps until the script's OnFire ran (or `limit` steps); the step it ran in.
int StepsUntilFired(TestScript* script, float dt, int limit = 1000) {
  // The count starts at 1 and includes the step that only clears the new flag. The script must not
  // have fired before, or the first step would be returned. -1 means it never fired within the
  // limit.
  for (int step = 1; step <= limit; ++step) {
    CScriptManager::Get().Update(dt);
    if (script->fired > 0) return step;
  }
  return -1;
}

// Differs from the function already registered as TestScript::OnFire, so a replaced entry would
// show.
bool Other(CScript*) { return false; }

TEST_F(CallbackTest, ADelayOfOneSecondFiresInTheStepWhoseSumPassesIt) {
  struct Case {
    float dt;
    int step;
  };
  // At 0.5 the first step clears the new flag and the next three sum to 0.5, 1.0 and 1.5; 1.0 only
  // equals the delay, so step 4 fires. At 0.033, thirty timed steps give 0.99 and the thirty-first
  // 1.023, which is step 32.
  for (const Case& c : {Case{0.5f, 4}, Case{0.033f, 32}}) {
    SCOPED_TRACE(c.dt);
    TestScript* script = NewScript("waiter");
    ASSERT_NE(script->ScheduleCallback(TestScript::kOnFireCallback, CManualTrigger::GetAlwaysTrue(), 1.0f),
              nullptr);
    EXPECT_EQ(StepsUntilFired(script, c.dt), c.step);
    // Gives the second case a reset manager, since it names its script "waiter" again.
    CScriptManager::Get().ResetLevelData();
  }
}

TEST_F(CallbackTest, TimeKeepsRunningOnceTheTriggerWasTrue) {
  TestScript* script = NewScript("waiter");
  CTrigger door = CManualTrigger::Create(false, true, CrcStringConst("door"));
  script->ScheduleCallback(TestScript::kOnFireCallback, door, 1.0f);
  Step();  // new
  Step();  // false: no time
  CManualTrigger::SetByName(CrcStringConst("door"), true, 0);
  Step();  // 0.5
  // The trigger only has to start the clock. Turning it off after one counted step neither stops
  // nor clears the sum.
  CManualTrigger::SetByName(CrcStringConst("door"), false, 0);
  Step();  // 1.0, still counting
  EXPECT_EQ(script->fired, 0);
  Step();  // 1.5
  EXPECT_EQ(script->fired, 1);
}

TEST_F(CallbackTest, ACallbackThatStaysWaitsForItsTriggerAndAFullDelayAgain) {
  TestScript* script = NewScript("waiter");
  // Makes the record survive its own firing, which is why one is still pending at the end.
  script->keep = true;
  CTrigger door = CManualTrigger::Create(true, true, CrcStringConst("door"));
  script->ScheduleCallback(TestScript::kOnFireCallback, door, 0.5f);
  Step();
  Step();
  Step();
  // The new flag takes the first step, the second brings the sum to 0.5, which only equals the
  // delay, and the third passes it.
  EXPECT_EQ(script->fired, 1);
  CManualTrigger::SetByName(CrcStringConst("door"), false, 0);
  // Four steps would be ample time for the delay, so the old sum and the earlier true value no
  // longer count.
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(script->fired, 1);
  CManualTrigger::SetByName(CrcStringConst("door"), true, 0);
  // The clock starts again from zero, but no step is spent on a new flag this time: the sum is 0.5
  // here and 1.0 in the next step, which fires.
  Step();
  EXPECT_EQ(script->fired, 1);
  Step();
  EXPECT_EQ(script->fired, 2);
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 1u);
}

TEST_F(CallbackTest, NoDelayFiresAtTheFirstTrueStepUnlessTimeStandsStill) {
  TestScript* script = NewScript("waiter");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  script->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  Step(0.0f);  // new
  // With no delay the sum must still be greater than 0, so a step of zero length cannot fire even
  // though the trigger is true.
  Step(0.0f);  // paused: no time passes
  EXPECT_EQ(script->fired, 0);
  Step(0.033f);
  EXPECT_EQ(script->fired, 1);
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
}

TEST_F(CallbackTest, TheFirstRegistrationOfANameIsKept) {
  // The hash comes from the name, so a refused second registration returns the same value as the
  // first. Only the lookup shows which function was kept.
  const uint32_t hash = RegisterScriptCallback(&Other, "TestScript::OnFire");
  EXPECT_EQ(hash, TestScript::kOnFireCallback);
  EXPECT_NE(CScriptManager::FindCallback(hash)->function, &Other);
  EXPECT_STREQ(CScriptManager::FindCallback(hash)->name, "TestScript::OnFire");
}

TEST_F(CallbackTest, CancellingEveryCallOfOneScriptLeavesTheOthersAlone) {
  TestScript* mine = NewScript("mine");
  TestScript* theirs = NewScript("theirs");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  mine->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  mine->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  mine->ScheduleCallback(TestScript::kOnOtherCallback, always, 0.0f);
  theirs->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  // The last argument asks for every matching record, so both OnFire calls go, while OnOther of
  // the same script stays.
  EXPECT_TRUE(CScriptManager::Get().CancelCallback(mine, TestScript::kOnFireCallback, true));
  // False tells the caller that nothing matched.
  EXPECT_FALSE(CScriptManager::Get().CancelCallback(mine, CrcStringConst("TestScript::Missing"), true));
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(
                mine, CScriptManager::FindCallback(TestScript::kOnFireCallback), false),
            nullptr);
  Step();
  Step();
  EXPECT_EQ(mine->fired, 0);
  EXPECT_EQ(mine->other, 1);
  EXPECT_EQ(theirs->fired, 1);
}

TEST_F(CallbackTest, ACancelledCallLetsItsTriggerGoAtOnceAndCountsForNothingInTheChecksum) {
  // A save made between the cancel and the step that unlinks the record
  // holds no such record: the running game must match the loaded one.
  TestScript* mine = NewScript("mine");
  CTrigger condition = CManualTrigger::Create(false, true, 0);
  CScriptManager& manager = CScriptManager::Get();
  // Baselines, because the local handle already holds a reference; only the changes made by
  // scheduling and cancelling are checked. The condition stays false, so no call can fire in
  // between.
  const int refs = condition.Get()->GetRefCount();
  const int watchers = condition.Get()->GetWatcherCount();
  const uint32_t without = manager.ComputeSyncChecksum();
  mine->ScheduleCallback(TestScript::kOnFireCallback, condition, 0.0f);
  EXPECT_EQ(condition.Get()->GetRefCount(), refs + 1);
  EXPECT_EQ(condition.Get()->GetWatcherCount(), watchers + 1);
  EXPECT_NE(manager.ComputeSyncChecksum(), without);
  EXPECT_TRUE(manager.CancelCallback(mine, TestScript::kOnFireCallback, false));
  // Cancelling does not unlink the record. It stays in the list with a null trigger until the next
  // step, so code that walks the list must expect such entries.
  ASSERT_EQ(manager.PendingCallbacks().size(), 1u);
  EXPECT_EQ(manager.PendingCallbacks().front()->trigger, nullptr);
  EXPECT_EQ(condition.Get()->GetRefCount(), refs);
  EXPECT_EQ(condition.Get()->GetWatcherCount(), watchers);
  EXPECT_EQ(manager.ComputeSyncChecksum(), without);
  // The same for every way of cancelling.
  mine->ScheduleCallback(TestScript::kOnOtherCallback, condition, 0.0f);
  // Cancels by script, whatever the callback. The list now holds two dead records, and the step
  // below removes both.
  manager.CancelEntriesFor(mine);
  EXPECT_EQ(condition.Get()->GetRefCount(), refs);
  EXPECT_EQ(manager.ComputeSyncChecksum(), without);
  Step();
  EXPECT_TRUE(manager.PendingCallbacks().empty());
  EXPECT_EQ(mine->fired, 0);
  EXPECT_EQ(mine->other, 0);
}

TEST_F(CallbackTest, TheRecordsOfOneScriptAreWalkedInListOrder) {
  TestScript* mine = NewScript("mine");
  TestScript* theirs = NewScript("theirs");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  CPendingCallback* first = mine->ScheduleCallback(TestScript::kOnFireCallback, always, 1.0f);
  theirs->ScheduleCallback(TestScript::kOnFireCallback, always, 1.0f);
  CPendingCallback* second = mine->ScheduleCallback(TestScript::kOnOtherCallback, always, 1.0f);
  CScriptManager& manager = CScriptManager::Get();
  // Null starts the walk, and passing the last result continues it. The record of the other script
  // lies between the two and is skipped.
  EXPECT_EQ(manager.NextPendingCallbackOf(nullptr, mine), first);
  EXPECT_EQ(manager.NextPendingCallbackOf(first, mine), second);
  EXPECT_EQ(manager.NextPendingCallbackOf(second, mine), nullptr);
}

TEST_F(CallbackTest, NothingIsScheduledOnAnEmptyTriggerOrAnUnregisteredName) {
  TestScript* script = NewScript("waiter");
  TestCondition* condition = nullptr;
  CTrigger trigger = TestCondition::Make(true, &condition);
  EXPECT_EQ(script->ScheduleCallback(TestScript::kOnFireCallback, CTrigger(), 1.0f), nullptr);
  EXPECT_EQ(script->ScheduleCallback(CrcStringConst("TestScript::Missing"), trigger, 1.0f), nullptr);
  // Refused calls must leave nothing behind: no watcher on the trigger and no pending record.
  EXPECT_EQ(condition->RefCount(), 2);
  EXPECT_EQ(condition->WatcherCount(), 0);
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
}

TEST_F(CallbackTest, ACallWhoseScriptIsGoneIsNeverMade) {
  TestScript* script = NewScript("doomed");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  script->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  int32_t id = -1;
  script->Release(id);  // both references: the script is destroyed
  // Release hands back the id. It is still well formed, but no script is found under it, so a
  // valid id does not prove that its script lives. The script pointer must not be used from here
  // on.
  EXPECT_TRUE(ScriptIdIsValid(id));
  EXPECT_EQ(CScript::FromId(id), nullptr);
  // Two steps would have fired the call; instead the record is dropped.
  Step();
  Step();
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
}

TEST_F(CallbackTest, ARecordMadeDuringTheWalkIsOnlyClearedOfItsNewFlag) {
  TestScript* script = NewScript("waiter");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  script->ScheduleCallback(TestScript::kOnSpawnCallback, always, 0.0f);
  Step();
  Step();  // OnSpawn runs and schedules OnOther behind the cursor
  EXPECT_EQ(script->spawned, 1);
  ASSERT_NE(script->spawned_record, nullptr);
  // The walk reaches the added record within the same step, which uses up its new flag but does
  // not run it. OnOther therefore follows one step later and not two.
  EXPECT_EQ(script->spawned_record->is_new, 0);
  EXPECT_EQ(script->other, 0);
  Step();
  EXPECT_EQ(script->other, 1);
}

TEST_F(CallbackTest, TheFiringTriggerAndRecordAreKnownWhileTheCallbackRuns) {
  TestScript* script = NewScript("waiter");
  CTrigger always = CManualTrigger::GetAlwaysTrue();
  script->ScheduleCallback(TestScript::kOnFireCallback, always, 0.0f);
  Step();
  Step();
  // The callback noted the expression while it ran. Once the step is over the manager holds none,
  // so it can only be read from inside a callback.
  EXPECT_EQ(script->fired_expression, always.Get());
  EXPECT_EQ(CScriptManager::Get().CurrentCallbackExpression(), nullptr);
}

}  // namespace
