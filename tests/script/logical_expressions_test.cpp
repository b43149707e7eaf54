/*
 * Builds AND, OR and NOT expression trees over named manual triggers and checks how they evaluate,
 * latch, count references and watchers, and load. Trees come either from postfix token lists,
 * which look their names up in the script manager, or directly from the Make builders. A tree
 * shares its leaves with the manager's named triggers, so setting a manual trigger by name changes
 * the tree's next answer, and watchers added at the top reach the leaves. Expressions that were
 * let go are counted after a step, not at once.
 */
#include "script/logical_expressions.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "rules/rules_services.h"
#include "script/difficulty_trigger.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/script_test_support.h"

namespace {

constexpr uint32_t kA = CrcStringConst("A");
constexpr uint32_t kB = CrcStringConst("B");
constexpr uint32_t kC = CrcStringConst("C");

class LogicalExpressionTest : public ScriptCoreTest {
 protected:
  // The base fixture is set up first, then the three records are added to the script manager.
  // Difficulty is zeroed here and again in TearDown because the side relations are a global object
  // whose value would carry over into the next test.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    for (uint32_t name : {kA, kB, kC}) AddManualRecord(name);
    CSideRelations::Get().difficulty = 0;
  }
  void TearDown() override {
    CSideRelations::Get().difficulty = 0;
    ScriptCoreTest::TearDown();
  }

  // A level's "Manual" record under `name` with the initial value.
  static void AddManualRecord(uint32_t name, uint8_t initial = 0) {
    // The record has the type hash at byte 0, the name hash at byte 4 and the initial value at
    // byte 40; the rest stays zero. Both hashes are written lowest byte first, so 0x11223344
    // becomes 44 33 22 11.
    std::vector<uint8_t> bytes(44, 0);
    const uint32_t words[2] = {CrcStringConst("Manual"), name};
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    bytes[40] = initial;
    auto record = CreateLevelTrigger(CrcStringConst("Manual"));
    record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
    CScriptManager::Get().AddTrigger(std::move(record));
  }
  // The handle from GetTrigger is a temporary that ends with the statement, so the raw pointer
  // does not keep the trigger alive. It is meant for comparing and for calls made while something
  // else holds the trigger.
  static CExpression* Named(uint32_t name) { return CScriptManager::Get().GetTrigger(name).Get(); }
  // The count passed on includes the closing 0 word, so a list without one reaches its end by size
  // alone.
  static CTrigger Postfix(std::vector<uint32_t> tokens, bool latch = false, bool d0 = false, bool d1 = false,
                          bool d2 = false) {
    return BuildTriggerFromPostfix(tokens.data(), tokens.size(), latch, d0, d1, d2);
  }
};

TEST_F(LogicalExpressionTest, TypeHashesOfTheLogicalClasses) {
  EXPECT_EQ(CExpAnd::kTypeHash, 0xCAA7DC31u);
  EXPECT_EQ(CExpOr::kTypeHash, 0x6C887307u);
  EXPECT_EQ(CExpNot::kTypeHash, 0x5F61E530u);
  EXPECT_EQ(CManualTrigger::kTypeHash, 0x901201EAu);
  EXPECT_EQ(kPostfixAnd, 0x3352BB19u);
  EXPECT_EQ(kPostfixOr, 0x644FC6C8u);
  EXPECT_EQ(kPostfixNot, 0x2D15EB1Cu);
}

TEST_F(LogicalExpressionTest, PostfixListsBuildTheirTreesWithTheTopAsFirstOperand) {
  {
    // A is pushed, then B. AND takes the top of the stack first, which makes B the first operand
    // and A the second, the reverse of the written order.
    const CTrigger t = Postfix({kA, kB, kPostfixAnd, 0});
    auto* node = dynamic_cast<CExpAnd*>(t.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->First(), Named(kB));
    EXPECT_EQ(node->Second(), Named(kA));
  }
  {
    // NOT replaces A on the stack by NOT A, and B then lands above it. OR therefore gets B first
    // and the negation second.
    const CTrigger t = Postfix({kA, kPostfixNot, kB, kPostfixOr, 0});
    auto* node = dynamic_cast<CExpOr*>(t.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->First(), Named(kB));
    auto* negation = dynamic_cast<CExpNot*>(node->Second());
    ASSERT_NE(negation, nullptr);
    EXPECT_EQ(negation->Operand(), Named(kA));
  }
  {
    // AND leaves one node holding B and A, C goes on top of it, and OR takes C first and that
    // whole node second.
    const CTrigger t = Postfix({kA, kB, kPostfixAnd, kC, kPostfixOr, 0});
    auto* node = dynamic_cast<CExpOr*>(t.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->First(), Named(kC));
    auto* both = dynamic_cast<CExpAnd*>(node->Second());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->First(), Named(kB));
    EXPECT_EQ(both->Second(), Named(kA));
  }
}

TEST_F(LogicalExpressionTest, MalformedPostfixListsGiveAnEmptyTriggerAndKeepNothing) {
  std::vector<uint32_t> too_many(33, kA);
  too_many.push_back(0);
  const std::vector<std::vector<uint32_t>> cases = {
      {kA, kPostfixAnd, 0},                            // an operator without its operands
      {kA, kB, 0},                                     // two results
      {0},                                             // nothing
      {kPostfixNot, 0},                                // NOT of nothing
      {kA, CrcStringConst("Unknown"), kPostfixOr, 0},  // a name no record has
      {kA},                                            // no end inside the list
      too_many,                                        // a 33rd operand
  };
  for (const std::vector<uint32_t>& tokens : cases) {
    SCOPED_TRACE(tokens.size());
    EXPECT_TRUE(Postfix(tokens).IsEmpty());
  }
  // The step lets expressions released by the failed builds be destroyed before they are counted.
  // C appears in none of the lists, so no trigger was made from its record and the count is 2, not
  // 3.
  Step();
  // Only the manual triggers of the records asked for (A and B) remain.
  EXPECT_EQ(ExpressionCount(), 2u);
}

TEST_F(LogicalExpressionTest, MixedDifficultyFlagsPutADifficultyTriggerFirst) {
  // Three equal flags, whether all off or all on, select no particular difficulty. No node is
  // added and the result is the trigger A itself.
  for (bool same : {false, true}) {
    const CTrigger plain = Postfix({kA, 0}, false, same, same, same);
    EXPECT_EQ(plain.Get(), Named(kA));
  }
  // One flag differs from the others, so the result becomes an AND of a difficulty trigger and A.
  // Having the difficulty first means A is not asked when the difficulty already says no.
  const CTrigger wrapped = Postfix({kA, 0}, true, true, false, false);
  auto* node = dynamic_cast<CExpAnd*>(wrapped.Get());
  ASSERT_NE(node, nullptr);
  auto* difficulty = dynamic_cast<CDifficultyTrigger*>(node->First());
  ASSERT_NE(difficulty, nullptr);
  EXPECT_TRUE(difficulty->Value());  // easy, and the flag for level 0 is set
  EXPECT_EQ(node->Second(), Named(kA));
  // The latch flag goes to the top of the result.
  EXPECT_TRUE(node->IsLatched());
  // A is shared by whoever asks for it by name, so latching it instead of the new top node would
  // change other users of A as well.
  EXPECT_FALSE(Named(kA)->IsLatched());
  // Written whether true or false.
  Named(kB)->SetLatched(true);
  EXPECT_FALSE(Postfix({kB, 0}, false).Get()->IsLatched());
}

TEST_F(LogicalExpressionTest, TheDifficultyTriggerReadsTheLevelAndTheCheatFlag) {
  // With the stored level at 2 it is the second flag that answers true. The third flag alone stays
  // false until the cheat flag is set, although the level has not changed.
  CSideRelations::Get().difficulty = 2;
  EXPECT_FALSE(CDifficultyTrigger::Create(true, false, false).Get()->Evaluate(0.0f));
  EXPECT_TRUE(CDifficultyTrigger::Create(false, true, false).Get()->Evaluate(0.0f));
  EXPECT_FALSE(CDifficultyTrigger::Create(false, false, true).Get()->Evaluate(0.0f));
  CScriptManager::Get().cheatFlag = 1;
  EXPECT_TRUE(CDifficultyTrigger::Create(false, false, true).Get()->Evaluate(0.0f));
  // TearDown restores the difficulty but not this flag, so the test puts it back itself.
  CScriptManager::Get().cheatFlag = 0;
}

TEST_F(LogicalExpressionTest, NotFollowsItsOperandAndAndAsksTheSecondOnlyWhenNeeded) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CTrigger not_a = MakeNotExpression(a);
  CManualTrigger::SetByName(kA, true, 0);
  EXPECT_FALSE(not_a.IsTrue());
  CManualTrigger::SetByName(kA, false, 0);
  EXPECT_TRUE(not_a.IsTrue());

  // The spy handle owns the condition; this raw pointer gives access to its evaluation counter.
  TestCondition* second = nullptr;
  CTrigger spy = TestCondition::Make(true, &second);
  CTrigger both = MakeAndExpression(a, spy);
  // A was last set false, so AND is decided by its first operand and the spy is not evaluated.
  // Below, NOT A is true and decides OR in the same way, leaving the counter at 0.
  EXPECT_FALSE(both.IsTrue());
  EXPECT_EQ(second->evaluations, 0);
  CTrigger either = MakeOrExpression(not_a, spy);
  EXPECT_TRUE(either.IsTrue());
  EXPECT_EQ(second->evaluations, 0);
}

TEST_F(LogicalExpressionTest, ALatchedAndStaysTrue) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CTrigger b = CScriptManager::Get().GetTrigger(kB);
  CTrigger both = MakeAndExpression(a, b);
  both.Get()->SetLatched(true);
  CManualTrigger::SetByName(kA, true, 0);
  CManualTrigger::SetByName(kB, true, 0);
  // This evaluation is what sets the latch: both operands are true here. The later answer stays
  // true with A false, where an unlatched AND would have dropped to false.
  EXPECT_TRUE(both.IsTrue());
  CManualTrigger::SetByName(kA, false, 0);
  EXPECT_TRUE(both.IsTrue());
}

TEST_F(LogicalExpressionTest, WatchingATreeWatchesItsLeavesAndAnswersTheSmallestCount) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CTrigger b = CScriptManager::Get().GetTrigger(kB);
  CTrigger either = MakeOrExpression(a, b);
  a.Get()->AddWatcher();
  a.Get()->AddWatcher();
  either.Get()->AddWatcher();
  // A has two direct watchers and one passed down by the tree, 2 + 1 = 3, while B has just the one
  // from the tree. The node answers the smaller of the two, 1.
  EXPECT_EQ(a.Get()->WatcherCount(), 3);
  EXPECT_EQ(b.Get()->WatcherCount(), 1);
  EXPECT_EQ(either.Get()->GetWatcherCount(), 1);
  either.Get()->RemoveWatcher();
  EXPECT_EQ(b.Get()->WatcherCount(), 0);
  EXPECT_EQ(either.Get()->GetWatcherCount(), 0);
  // The two direct watchers were not added through the tree, so removing the tree's watcher left
  // them and they have to be taken off one by one.
  a.Get()->RemoveWatcher();
  a.Get()->RemoveWatcher();
}

TEST_F(LogicalExpressionTest, ReplacingALeafMovesEveryWatcherTheNodePassedDown) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CTrigger c = CScriptManager::Get().GetTrigger(kC);
  // A at two leaves, watched twice through the tree (two callbacks).
  CTrigger tree = MakeOrExpression(a, CTrigger(MakeNotExpression(a)));
  TestScript* script = NewScript("waiter");
  script->ScheduleCallback(TestScript::kOnFireCallback, tree, 5.0f);
  script->ScheduleCallback(TestScript::kOnOtherCallback, tree, 5.0f);
  // Two callbacks each watch the tree once and each watch reaches A at both leaves, giving 2 x 2 =
  // 4. All four must move to C, whereas just two references move, one for each leaf.
  EXPECT_EQ(a.Get()->WatcherCount(), 4);
  const int refs_a = a.Get()->RefCount();
  const int refs_c = c.Get()->RefCount();
  CScriptManager::Get().ReplaceCallbackExpression(a.Get(), c.Get());
  EXPECT_FALSE(tree.Get()->Contains(a.Get()));
  EXPECT_EQ(a.Get()->WatcherCount(), 0);
  EXPECT_EQ(c.Get()->WatcherCount(), 4);
  EXPECT_EQ(a.Get()->RefCount(), refs_a - 2);
  EXPECT_EQ(c.Get()->RefCount(), refs_c + 2);
  // When the callbacks end, no count is left behind.
  CScriptManager::Get().CancelEntriesFor(script);
  Step();
  EXPECT_EQ(c.Get()->WatcherCount(), 0);
  EXPECT_EQ(tree.Get()->WatcherCount(), 0);
}

TEST_F(LogicalExpressionTest, BuildersGiveTheResultTwoReferencesAndEachOperandOneMore) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CTrigger b = CScriptManager::Get().GetTrigger(kB);
  const int before = a.Get()->RefCount();
  CExpressionRef both = MakeAndExpression(a, b);
  EXPECT_EQ(both.Get()->RefCount(), 2);
  EXPECT_EQ(a.Get()->RefCount(), before + 1);
  CExpressionRef nested = MakeOrExpressionRef(both, MakeNotExpressionRef(both));
  // The count was 2; OR holds the node once as an operand and NOT holds it once more, giving 4.
  EXPECT_EQ(both.Get()->RefCount(), 4);
  // The checksum of a NOT is its operand's; of an AND the exclusive-or of its two.
  CExpressionRef negation = MakeNotExpression(a);
  EXPECT_EQ(negation.Get()->GetChecksum(), a.Get()->GetChecksum());
  EXPECT_EQ(both.Get()->GetChecksum(), a.Get()->GetChecksum() ^ b.Get()->GetChecksum());
}

TEST_F(LogicalExpressionTest, AnEmptyOperandIsNeverTrue) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  CManualTrigger::SetByName(kA, true, 0);
  const CTrigger empty;
  // An empty operand reads as false: AND fails although A is true, OR still succeeds through A,
  // and NOT turns the empty operand into true.
  EXPECT_FALSE(CTrigger(MakeAndExpression(a, empty)).IsTrue());
  EXPECT_TRUE(CTrigger(MakeOrExpression(empty, a)).IsTrue());
  EXPECT_TRUE(CTrigger(MakeNotExpression(empty)).IsTrue());
}

TEST_F(LogicalExpressionTest, NoNodeBecomesItsOwnOperandByALoadOrAReplacement) {
  CTrigger a = CScriptManager::Get().GetTrigger(kA);
  // A loaded NOT whose reference names the AND above it.
  CBitBuffer stream(64);
  // The NOT has to exist before the AND can take it as an operand, and the AND has to exist before
  // a reference to it can be written. Reading that reference in pass 3 would close the ring NOT,
  // AND, NOT, so the operand is left null.
  CTrigger negation(CExpNot::CreateForLoad(stream));
  CTrigger both = MakeAndExpression(a, negation);
  WriteObjectRef(stream, both.Get());
  ASSERT_TRUE(stream.SetPosition(0));
  negation.Get()->Serialize(stream, 3);
  EXPECT_EQ(static_cast<CExpNot*>(negation.Get())->Operand(), nullptr);
  // A replacement of A by a tree that holds the node that holds A.
  TestScript* script = NewScript("waiter");
  CTrigger not_a = MakeNotExpression(a);
  // The callback makes this tree one that ReplaceCallbackExpression works on. Putting the new OR
  // in place of A would make NOT A contain itself, so A stays where it is.
  script->ScheduleCallback(TestScript::kOnFireCallback, not_a, 1.0f);
  CTrigger loop = MakeOrExpression(not_a, a);
  CScriptManager::Get().ReplaceCallbackExpression(a.Get(), loop.Get());
  EXPECT_EQ(static_cast<CExpNot*>(not_a.Get())->Operand(), a.Get());
  CManualTrigger::SetByName(kA, true, 0);
  EXPECT_FALSE(not_a.IsTrue());  // it still answers: no loop
}

TEST_F(LogicalExpressionTest, AnExpressionRecordThatNamesItselfBuildsNothing) {
  constexpr uint32_t kSelf = CrcStringConst("self");
  std::vector<uint8_t> bytes(64, 0);
  const uint32_t words[] = {CrcStringConst("Expression"), kSelf};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  // The token list starts at byte 56 with the record's own name, and the zero bytes at 60 to 63
  // end it. Building the record would need the record already built, so the lookup gives an empty
  // trigger rather than recursing.
  for (int b = 0; b < 4; ++b) bytes[56 + b] = static_cast<uint8_t>(kSelf >> (8 * b));  // then the 0 word
  auto record = CreateLevelTrigger(CrcStringConst("Expression"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CScriptManager::Get().AddTrigger(std::move(record));
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(kSelf).IsEmpty());
}

}  // namespace
