#include "script/expression.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/serial/bit_buffer.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/script_test_support.h"

namespace {

using ExpressionTest = ScriptCoreTest;

TEST_F(ExpressionTest, AFreshExpressionHasOneReferenceAndIsActiveRegisteredOrNot) {
  auto* registered = new TestCondition();
  EXPECT_EQ(registered->State(), 0x50000001u);
  auto* node = new CExpNot(nullptr);
  EXPECT_EQ(node->State(), 0x10000001u);
  // The flag of the object id: the snapshot finds it again by id.
  EXPECT_TRUE(CSerializable::GetFlag(registered));
  // Value, active, evaluated and latched with one reference and no watcher.
  EXPECT_EQ(registered->GetChecksum(), 0u);
  const std::vector<CExpression*>& active = CScriptManager::Get().ActiveExpressions();
  EXPECT_EQ(std::count(active.begin(), active.end(), registered), 1);
  EXPECT_EQ(std::count(active.begin(), active.end(), node), 0);
  EXPECT_EQ(ExpressionCount(), 2u);
}

TEST_F(ExpressionTest, TheReleaseCheckDestroysWhatNobodyHoldsAtTheEndOfTheStep) {
  TestCondition* held = nullptr;
  TestCondition* watched = nullptr;
  {
    CTrigger a = TestCondition::Make(false, &held);
    CTrigger b = TestCondition::Make(false, &watched);
    watched->AddWatcher();
    EXPECT_EQ(held->RefCount(), 2);
  }
  // Let go: queued, alive until the step's end.
  EXPECT_TRUE(held->IsQueued());
  EXPECT_TRUE(IsLive(held));
  // An expression nobody ever held is never queued.
  auto* never = new TestCondition();
  EXPECT_FALSE(never->IsQueued());
  Step();
  EXPECT_FALSE(IsLive(held));
  // Still watched: it stays and leaves the queue.
  ASSERT_TRUE(IsLive(watched));
  EXPECT_FALSE(watched->IsQueued());
  EXPECT_TRUE(IsLive(never));
  // Queued again when a later release brings it back to one reference.
  watched->RemoveWatcher();
  watched->AddRef();
  watched->Release();
  EXPECT_TRUE(watched->IsQueued());
  Step();
  EXPECT_FALSE(IsLive(watched));
}

TEST_F(ExpressionTest, DestroyingAnAndDestroysTheChildrenOnlyItHeldInTheSamePass) {
  CExpression* first = nullptr;
  CExpression* second = nullptr;
  {
    CTrigger a = TestCondition::Make(false);
    CTrigger b = TestCondition::Make(false);
    first = a.Get();
    second = b.Get();
    CExpressionRef both = MakeAndExpression(a, b);
  }
  EXPECT_EQ(ExpressionCount(), 3u);
  Step();
  EXPECT_EQ(ExpressionCount(), 0u);
  EXPECT_FALSE(IsLive(first));
  EXPECT_FALSE(IsLive(second));
}

TEST_F(ExpressionTest, ALatchedTrueValueStaysTrueOnEveryPath) {
  TestCondition* condition = nullptr;
  CTrigger trigger = TestCondition::Make(true, &condition);
  condition->SetLatched(true);
  // On demand.
  EXPECT_TRUE(trigger.IsTrue());
  condition->condition = false;
  EXPECT_TRUE(trigger.IsTrue());
  // The manager step.
  condition->AddWatcher();
  Step();
  EXPECT_TRUE(condition->IsTrue());
  condition->RemoveWatcher();
  // A manual trigger: by name, and at creation.
  CTrigger manual = CManualTrigger::Create(true, true, CrcStringConst("latched"));
  manual.Get()->SetLatched(true);
  EXPECT_TRUE(CManualTrigger::SetByName(CrcStringConst("latched"), false, 0));
  EXPECT_TRUE(manual.IsTrue());
  // The false side still becomes true.
  TestCondition* later = nullptr;
  CTrigger rising = TestCondition::Make(false, &later);
  later->SetLatched(true);
  EXPECT_FALSE(rising.IsTrue());
  later->condition = true;
  EXPECT_TRUE(rising.IsTrue());
}

TEST_F(ExpressionTest, OnlyWatchedActiveExpressionsAreEvaluatedByTheStep) {
  TestCondition* watched = nullptr;
  TestCondition* unwatched = nullptr;
  TestCondition* inactive = nullptr;
  CTrigger a = TestCondition::Make(true, &watched);
  CTrigger b = TestCondition::Make(true, &unwatched);
  CTrigger c = TestCondition::Make(true, &inactive);
  watched->AddWatcher();
  inactive->AddWatcher();
  inactive->SetActive(false);
  Step(0.25f);
  EXPECT_EQ(watched->evaluations, 1);
  EXPECT_FLOAT_EQ(watched->last_step, 0.25f);
  EXPECT_TRUE(watched->IsEvaluated());
  EXPECT_EQ(unwatched->evaluations, 0);
  EXPECT_EQ(inactive->evaluations, 0);
  EXPECT_EQ(CScriptManager::Get().LastStepEvaluations(), 1u);
  // A watched one answers what the step left, even if the world changed.
  watched->condition = false;
  EXPECT_TRUE(a.IsTrue());
  EXPECT_EQ(watched->evaluations, 1);
  // An unwatched one is computed at the question, with a step of 0.
  unwatched->condition = false;
  EXPECT_FALSE(b.IsTrue());
  EXPECT_EQ(unwatched->evaluations, 1);
  EXPECT_FLOAT_EQ(unwatched->last_step, 0.0f);
  watched->RemoveWatcher();
  inactive->RemoveWatcher();
}

TEST_F(ExpressionTest, ReactivatingMovesAnExpressionToTheEndOfTheActiveArray) {
  auto* first = new TestCondition();
  auto* second = new TestCondition();
  auto* third = new TestCondition();
  const std::vector<CExpression*>& active = CScriptManager::Get().ActiveExpressions();
  first->SetActive(false);
  // Swap removal: the last entry takes the slot.
  EXPECT_EQ(active, (std::vector<CExpression*>{third, second}));
  first->SetActive(true);
  EXPECT_EQ(active, (std::vector<CExpression*>{third, second, first}));
  // Asking twice changes nothing.
  first->SetActive(true);
  EXPECT_EQ(active.size(), 3u);
}

TEST_F(ExpressionTest, ADeactivatedEventExpressionLeavesNothingBehindWhenDestroyed) {
  auto* event = new TestEvent();
  const CScriptManager& manager = CScriptManager::Get();
  EXPECT_EQ(manager.EventExpressions().size(), 1u);
  event->SetActive(false);
  EXPECT_TRUE(manager.EventExpressions().empty());
  // A registered event expression stays in the active array while inactive.
  EXPECT_EQ(manager.ActiveExpressions().size(), 1u);
  event->AddRef();
  event->Release();
  Step();
  EXPECT_TRUE(manager.Expressions().empty());
  EXPECT_TRUE(manager.ActiveExpressions().empty());
  EXPECT_TRUE(manager.EventExpressions().empty());
}

TEST_F(ExpressionTest, ChecksumsOfEqualFlagsAndCountsAreEqualWhateverTheClass) {
  auto* condition = new TestCondition();
  auto* node = new CExpNot(nullptr);
  EXPECT_EQ(condition->CExpression::GetChecksum(), node->CExpression::GetChecksum());
  condition->ForceValue(true);
  condition->AddWatcher();
  condition->AddRef();
  // 1 (value) ^ 1 (active) ^ 2 references ^ 1 watcher.
  EXPECT_EQ(condition->GetChecksum(), 1u ^ 1u ^ 2u ^ 1u);
  condition->RemoveWatcher();
  condition->Release();
}

TEST_F(ExpressionTest, TheValuePassesCarryFourBitsAndALoadClearsTheQueue) {
  auto* saved = new TestCondition();
  saved->ForceValue(true);
  saved->SetEvaluated(true);
  saved->SetLatched(true);
  saved->SetActive(false);
  CBitBuffer buffer(16);
  saved->Serialize(buffer, 4);
  EXPECT_EQ(buffer.GetPosition(), 4u);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(4), 0b1011u);  // value, active, evaluated, latched

  auto* loaded = new TestCondition();
  loaded->SetQueued(true);
  ASSERT_TRUE(buffer.SetPosition(0));
  loaded->Serialize(buffer, 5);
  EXPECT_TRUE(loaded->GetValue());
  EXPECT_FALSE(loaded->IsActive());
  EXPECT_TRUE(loaded->IsEvaluated());
  EXPECT_TRUE(loaded->IsLatched());
  EXPECT_FALSE(loaded->IsQueued());
  // Inactive: the active array followed.
  const std::vector<CExpression*>& active = CScriptManager::Get().ActiveExpressions();
  EXPECT_EQ(std::count(active.begin(), active.end(), loaded), 0);
}

}  // namespace
