/*
 * Checks how CTrigger shares a reference-counted expression when it is copied, assigned, emptied,
 * saved and loaded, and what becomes of the callbacks waiting on it. TestCondition::Make returns
 * the trigger and hands out the raw condition, so the tests can read its reference and watcher
 * counts directly. A fresh condition counts 2, one reference for the manager and one for the
 * trigger. One that nobody else holds is queued and goes at the end of a Step, so the tests step
 * before they look at IsLive.
 */
#include "script/trigger.h"

#include <gtest/gtest.h>

#include "core/containers/list.h"
#include "core/serial/bit_buffer.h"
#include "script/logical_expressions.h"
#include "script/script_test_support.h"

namespace {

using TriggerTest = ScriptCoreTest;

// A record of a trigger-watch list of some owning class.
struct WatchRecord : CTriggerWatchRecord {
  explicit WatchRecord(CExpression* watched) : CTriggerWatchRecord(watched) {}
  int owner_data = 7;
};

TEST_F(TriggerTest, CopiesShareTheExpressionAndGiveTheirReferencesBack) {
  TestCondition* condition = nullptr;
  CTrigger original = TestCondition::Make(true, &condition);
  EXPECT_EQ(condition->RefCount(), 2);
  {
    CTrigger first(original);
    CTrigger second = first;
    EXPECT_EQ(second.Get(), condition);
    EXPECT_EQ(condition->RefCount(), 4);
  }
  EXPECT_EQ(condition->RefCount(), 2);
  // Assigning a trigger to itself keeps the expression.
  CTrigger& alias = original;
  original = alias;
  EXPECT_EQ(condition->RefCount(), 2);
  // Had the assignment let go of the expression before taking it again, the condition could have
  // been queued on the way; the step would then remove it.
  Step();
  EXPECT_TRUE(IsLive(condition));
}

TEST_F(TriggerTest, AnEmptyTriggerIsNeverTrueAndSavesAsOneBit) {
  CTrigger empty;
  EXPECT_FALSE(empty.IsTrue());
  CBitBuffer buffer(8);
  // Pass 2 writes the reference. An empty trigger has nothing to write beyond a single 0 bit.
  empty.Serialize(buffer, 2);
  EXPECT_EQ(buffer.GetPosition(), 1u);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(1), 0u);
}

TEST_F(TriggerTest, TheReferencePassesTakeTheExpressionReadAndLetTheOldOneGo) {
  TestCondition* saved = nullptr;
  TestCondition* old = nullptr;
  CTrigger member = TestCondition::Make(true, &saved);
  CBitBuffer buffer(64);
  member.Serialize(buffer, 2);
  CTrigger loaded = TestCondition::Make(false, &old);
  ASSERT_TRUE(buffer.SetPosition(0));
  loaded.Serialize(buffer, 3);
  EXPECT_EQ(loaded.Get(), saved);
  // The three are the manager, member and loaded. The old condition is left with the manager's
  // reference alone and is therefore queued.
  EXPECT_EQ(saved->RefCount(), 3);
  EXPECT_EQ(old->RefCount(), 1);
  EXPECT_TRUE(old->IsQueued());
}

TEST_F(TriggerTest, ReassigningMovesAWaitingCallbackToTheNewCondition) {
  TestScript* script = NewScript("waiter");
  TestCondition* old_condition = nullptr;
  TestCondition* new_condition = nullptr;
  CTrigger member = TestCondition::Make(false, &old_condition);
  // Scheduling on a trigger puts a watcher on its condition, which is what the assignment below
  // has to carry over.
  ASSERT_NE(script->ScheduleCallback(TestScript::kOnFireCallback, member, 0.0f), nullptr);
  EXPECT_EQ(old_condition->WatcherCount(), 1);
  member = TestCondition::Make(true, &new_condition);
  EXPECT_EQ(old_condition->WatcherCount(), 0);
  EXPECT_EQ(new_condition->WatcherCount(), 1);
  // The old one is held by nobody now and goes at the end of the next step.
  EXPECT_TRUE(IsLive(old_condition));
  Step();  // clears the record's new flag
  EXPECT_FALSE(IsLive(old_condition));
  Step();
  EXPECT_EQ(script->fired, 1);
  EXPECT_EQ(script->fired_expression, new_condition);
}

TEST_F(TriggerTest, AssigningAnEmptyTriggerLeavesTheCallbacksOnTheOldCondition) {
  TestScript* script = NewScript("waiter");
  TestCondition* condition = nullptr;
  CTrigger member = TestCondition::Make(true, &condition);
  script->ScheduleCallback(TestScript::kOnFireCallback, member, 0.0f);
  // There is no new condition to move the callback to, so it stays where it is and still fires,
  // although member no longer leads to the condition.
  member = CTrigger();
  EXPECT_TRUE(member.IsEmpty());
  EXPECT_EQ(condition->WatcherCount(), 1);
  Step();
  Step();
  EXPECT_EQ(script->fired, 1);
}

TEST_F(TriggerTest, EmptyingAWatchListDropsEveryWatcherAndReference) {
  TestCondition* condition = nullptr;
  CTrigger held = TestCondition::Make(false, &condition);
  CList<WatchRecord*> list;
  for (int i = 0; i < 3; ++i) list.PushBack(new WatchRecord(condition));
  // The manager, held and the three records make 5; releasing the list gives back the records'
  // three.
  EXPECT_EQ(condition->RefCount(), 5);
  EXPECT_EQ(condition->WatcherCount(), 3);
  ReleaseAllTriggerRefs(list);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  EXPECT_EQ(condition->RefCount(), 2);
  EXPECT_EQ(condition->WatcherCount(), 0);
}

TEST_F(TriggerTest, AWatchListRecordDropsItsWatcherBeforeTheReference) {
  // Nobody but the record holds it: without the manager's reference the
  // release would destroy it, so the watcher must go first.
  CExpression* expression = new TestCondition();
  auto* record = new WatchRecord(expression);
  expression->Release();  // the manager's reference, as at the level's end
  ASSERT_EQ(expression->RefCount(), 1);
  ReleaseTriggerWatch(*record);
  EXPECT_FALSE(IsLive(expression));
  EXPECT_EQ(record->expression, nullptr);
  delete record;
}

}  // namespace
