// The default script: the casualty rule (limits, down and dead reports,
// treatment), the single ending gate and the attacker end records with
// their saved form.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "rules/score_keeper.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/default_script.h"
#include "script/npc/human_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"
#include "script/manual_trigger.h"

namespace {

// A condition that always holds and names one script id.
class NamedIdExpression final : public CExpression {
 public:
  explicit NamedIdExpression(int32_t id) : CExpression(false), id_(id) {}
  bool IsTrue() override { return true; }
  bool Evaluate(float) override { return true; }
  // The tests place this expression in the script's casualty_trigger, where its id stands for the
  // latest casualty.
  int32_t GetHandle() const override { return id_; }
  uint32_t GetType() const override { return CrcStringConst("NamedIdExpression"); }
  void Reset() override {}

 private:
  int32_t id_;
};

// Copies the list in its order and with its repeats, so that one comparison checks both.
std::vector<uint32_t> ListedIds(const CList<uint32_t>& list) {
  std::vector<uint32_t> ids;
  for (uint32_t id : list) ids.push_back(id);
  return ids;
}

// Fixture that starts each test with the default script initialised and then activated, which sets
// its casualty limits. script_ belongs to the current level: after ResetLevelData, or a TearDown
// and SetUp by hand, it must be fetched again.
class DefaultScriptTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    // MissionEndState is a global that outlives a test, so it is cleared both before and after.
    MissionEndState = 0;
    TakeScriptLoadFault();  // a refusal an earlier test left is not this test's
    script_ = CDefaultScript::Get();
    script_->InitByHash(CrcStringConst("Default"), 1);
    script_->Activate(true);
  }
  void TearDown() override {
    MissionEndState = 0;
    UnitScriptTest::TearDown();
  }
  // A soldier of the player's side with his script; its script id.
  int32_t Soldier(const char* name) { return AddUnit(name)->script->ScriptId(); }
  // The id must belong to a unit made by Soldier: the query's answer is used without a null check
  // and the cast is unchecked.
  CAISoldier* SoldierOf(int32_t id) { return static_cast<CAISoldier*>(SendUnitQueryEvent(id)->GetActor()); }
  static uint32_t U(int32_t id) { return static_cast<uint32_t>(id); }
  // The record has its cinematic switched on and a delay of 4.0; tests vary only the attacker and
  // the text.
  static CAttackerEndRecord Record(uint32_t attacker, uint32_t text) {
    return CAttackerEndRecord{attacker, CEndRecord{1, CrcStringConst("cine"), text, 4.0f}};
  }
  // The script's value passes as a stream of bytes.
  std::vector<uint8_t> Save(uint32_t* bits) {
    CBitBuffer buffer(16384);
    script_->Serialize(buffer, 4);
    *bits = buffer.GetPosition();
    // The bit count is rounded up to whole bytes, 138 bits giving 18, while the exact count goes
    // back through bits.
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + (*bits + 7) / 8);
  }

  CDefaultScript* script_ = nullptr;
};

TEST_F(DefaultScriptTest, TheEndRecordStartsWithTheCasualtyFailureAndActivationSetsTheLimits) {
  EXPECT_EQ(script_->end_record.useCinematic, 0);
  // The hashes are compared as plain numbers, so a change to the constants in the script would
  // show here.
  EXPECT_EQ(script_->end_record.cinematic, 0xD80088F4u);
  EXPECT_EQ(script_->end_record.text, 0x2A47B81Au);
  EXPECT_FLOAT_EQ(script_->end_record.delay, 10.0f);
  EXPECT_EQ(CrcStringConst("Default"), 0x8F651465u);
  // 7 differs from the default of 2, so the check below proves that Activate puts the limit back,
  // even when called with false.
  script_->SetDeadLimit(7);
  script_->Activate(false);
  EXPECT_EQ(script_->CasualtyLimit(), 3);
  EXPECT_EQ(script_->DeadLimit(), 2);
}

TEST_F(DefaultScriptTest, TheFourthCasualtyAndTheThirdDeadLoseTheMission) {
  // A limit is the number still allowed: with 3 casualties and 2 dead permitted, the fourth and
  // the third report lose. A dead soldier also counts as a casualty, but three dead make only
  // three casualties, so there the dead limit is the one that ends the mission.
  struct Case {
    const char* what;
    bool dead_reports;  // the soldiers reported are dead, or down
    int lost_at;        // the report that ends the mission (1-based)
  };
  for (const Case& c : {Case{"down casualties", false, 4}, Case{"dead soldiers", true, 3}}) {
    SCOPED_TRACE(c.what);
    for (int i = 1; i <= 4; ++i) {
      const std::string name = std::string(c.what) + std::to_string(i);
      const int32_t id = Soldier(name.c_str());
      if (c.dead_reports) SoldierOf(id)->dead = true;
      script_->NeedAid(id);
      // Once lost, the mission has to stay over, so the reports after lost_at are checked too.
      EXPECT_EQ(script_->MissionOver(), i >= c.lost_at) << i;
      if (i == c.lost_at) {
        EXPECT_EQ(MissionEndState, 2u);
      }
    }
    // The next case starts a fresh level.
    TearDown();
    SetUp();
  }
}

TEST_F(DefaultScriptTest, DownThenDeadCountsTwoCasualtiesAndOneDeadAndADoubleReportCountsOnce) {
  const int32_t id = Soldier("wounded");
  script_->NeedAid(id);
  script_->NeedAid(id);
  EXPECT_EQ(ListedIds(script_->casualties), std::vector<uint32_t>{U(id)});
  EXPECT_TRUE(script_->dead.IsEmpty());
  // One aid countdown runs: its six callbacks.
  auto* human = static_cast<CHumanScript*>(SendUnitQueryEvent(id));
  int pending = 0;
  for (const CPendingCallback* p = nullptr;
       (p = CScriptManager::Get().NextPendingCallbackOf(p, human)) != nullptr;)
    pending += p->cancelled == 0 ? 1 : 0;
  EXPECT_EQ(pending, 6);
  SoldierOf(id)->dead = true;
  script_->NeedAid(id);
  script_->NeedAid(id);
  // The same id stands in the list twice, once for going down and once for dying, while each
  // repeated report added nothing.
  EXPECT_EQ(ListedIds(script_->casualties), (std::vector<uint32_t>{U(id), U(id)}));
  EXPECT_EQ(ListedIds(script_->dead), std::vector<uint32_t>{U(id)});
  EXPECT_EQ(script_->GetLastCasualty(), script_->casualties.Tail());
  // Two casualties and one dead are both within the limits of 3 and 2.
  EXPECT_FALSE(script_->MissionOver());
  // An id no script answers is skipped.
  script_->NeedAid(9999);
  EXPECT_EQ(script_->casualties.Count(), 2);
}

TEST_F(DefaultScriptTest, ATreatedCasualtyLeavesOnceAndItsLaterDeathCountsAgain) {
  const int32_t id = Soldier("treated");
  script_->NeedAid(id);
  // A second entry put in by hand, to show that one treatment takes out one entry and not all of
  // that id.
  script_->casualties.PushBack(U(id));
  auto* human = static_cast<CHumanScript*>(SendUnitQueryEvent(id));
  // With a delay of 100 s the callback cannot run out by itself, so its absence below is the work
  // of RemoveCasualty.
  script_->ScheduleCallback(CDefaultScript::kOnNeedAidCallback, CManualTrigger::GetAlwaysTrue(), 100.0f);
  script_->RemoveCasualty(human);
  EXPECT_EQ(ListedIds(script_->casualties), std::vector<uint32_t>{U(id)});
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(
                script_, CScriptManager::FindCallback(CDefaultScript::kOnNeedAidCallback), false),
            nullptr);
  script_->RemoveCasualty(human);
  script_->RemoveCasualty(human);  // absent: nothing
  EXPECT_TRUE(script_->casualties.IsEmpty());
  SoldierOf(id)->dead = true;
  // The earlier report must not block this one: after treatment he is entered again, and as he is
  // dead now, in both lists.
  script_->NeedAid(id);
  EXPECT_EQ(ListedIds(script_->casualties), std::vector<uint32_t>{U(id)});
  EXPECT_EQ(ListedIds(script_->dead), std::vector<uint32_t>{U(id)});
}

TEST_F(DefaultScriptTest, OnlyTheFirstEndingRunsAndTheStopFollowsItsDelay) {
  struct Case {
    const char* what;
    int first;  // 0 OnLose, 1 EndGame, 2 FailWithText
    float stop_after;
  };
  // The loss waits for the end record's own delay of 10.0. The EndGame row expects the stop within
  // a second, although 6.0 is passed to it.
  const Case cases[] = {{"lose", 0, 10.0f}, {"end game", 1, 0.0f}, {"fail with text", 2, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.first == 0) script_->OnLose();
    if (c.first == 1) script_->EndGame(0, 0, 6.0f, CrcStringConst("won.text"), false, {CrcStringConst("Allies")});
    if (c.first == 2) script_->FailWithText("failed.text");
    ASSERT_TRUE(script_->MissionOver());
    // State, text and winner are noted after the first ending; the three further endings must
    // leave them as they are.
    const uint32_t state = MissionEndState;
    const uint32_t text = script_->ResultText();
    const uint32_t winner = script_->Winner();
    script_->OnLose();
    script_->EndGame(0, 0, 1.0f, CrcStringConst("other.text"), false, {CrcStringConst("Axis")});
    script_->FailWithText("other.text");
    EXPECT_EQ(MissionEndState, state);
    EXPECT_EQ(script_->ResultText(), text);
    EXPECT_EQ(script_->Winner(), winner);
    // The stop: OnOuttro is skipped in the frame it was queued, then waits
    // for its trigger and delay.
    float waited = 0.0f;
    // Time moves in steps of 0.5, so the stop is accepted up to one second after its delay: for
    // the loss, above 10 and up to 11. The bound of 30 ends the loop if the stop never comes.
    while (!script_->MissionStopped() && waited < 30.0f) {
      Step(0.5f);
      waited += 0.5f;
    }
    EXPECT_TRUE(script_->MissionStopped());
    EXPECT_GT(waited, c.stop_after);
    EXPECT_LE(waited, c.stop_after + 1.0f);
    // The score keeper is a singleton, so it is reset by hand to keep one row's result out of the
    // next.
    CScoreKeeper::Get().Reset();
    TearDown();
    SetUp();
  }
}

TEST_F(DefaultScriptTest, TheFirstOfTwoRecordsOfTheLatestCasualtysAttackerDecidesTheLoss) {
  const int32_t victim = Soldier("victim");
  CCore* attacker = AddUnit("attacker");
  // Two different keys are in play: the victim remembers his attacker by the unit's serial id,
  // while an end record is matched by the name hash of the attacker's actor.
  attacker->GetAIActor()->name_hash = CrcStringConst("sniper");
  SoldierOf(victim)->recorded_attacker_id = CSerializable::GetId(attacker->GetAIActor()->GetUnit());
  // A record for someone else comes first, so the search has to pass over it and not simply take
  // the head of the list.
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("other"), CrcStringConst("other.text"))));
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("sniper"), CrcStringConst("first.text"))));
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("sniper"), CrcStringConst("second.text"))));
  script_->casualty_trigger = CTrigger(new NamedIdExpression(victim));
  script_->OnLose();
  EXPECT_EQ(script_->end_record.text, CrcStringConst("first.text"));
  EXPECT_EQ(script_->EndText(), CrcStringConst("first.text"));
  EXPECT_EQ(script_->ResultText(), 0u);
  // Both records of that attacker go, not just the first, which leaves the one for "other".
  script_->RemoveAttackerEnds(CrcStringConst("sniper"));
  ASSERT_EQ(script_->AttackerEnds().Count(), 1);
  EXPECT_EQ(script_->AttackerEnds().Head()->value.attacker, CrcStringConst("other"));
  script_->casualty_trigger = CTrigger();
}

TEST_F(DefaultScriptTest, WithoutAMatchingAttackerTheEndRecordStays) {
  const int32_t victim = Soldier("victim");
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("sniper"), CrcStringConst("first.text"))));
  // No attacker recorded, and an id no script answers.
  for (int32_t id : {victim, 9999, -1}) {
    script_->casualty_trigger = CTrigger(new NamedIdExpression(id));
    // The first ending closes the gate for later ones. Without this reset the second and third id
    // would never reach the search for an attacker.
    CScriptManager::Get().endedFlag = 0;
    script_->OnLose();
  }
  EXPECT_EQ(script_->end_record.text, CDefaultScript::kCasualtiesText);
  script_->casualty_trigger = CTrigger();
}

TEST_F(DefaultScriptTest, AnAttackerRecordTakes129BitsAndThe256thIsRefused) {
  uint32_t empty_bits = 0;
  Save(&empty_bits);
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("sniper"), CrcStringConst("first.text"))));
  uint32_t one_bits = 0;
  // 129 bits are 32 for the attacker, 1 for the cinematic switch and 32 each for cinematic, text
  // and delay.
  std::vector<uint8_t> one = Save(&one_bits);
  EXPECT_EQ(one_bits - empty_bits, 129u);
  {
    // After the script's enabled bit: the count, then the record.
    CBitBuffer in(one.data(), one.size(), false);
    in.SetPosition(1);
    EXPECT_EQ(in.ReadBits(8), 1u);
    EXPECT_EQ(in.ReadBits(32), CrcStringConst("sniper"));
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadBits(32), CrcStringConst("cine"));
    EXPECT_EQ(in.ReadBits(32), CrcStringConst("first.text"));
    // The reads so far end at bit 106. The delay's 32 bits bring that to 138, which is the enabled
    // bit, the 8 bit count and one record of 129.
    EXPECT_EQ(in.GetPosition() + 32, 138u);
  }
  // Starts at 1 because the sniper's record is already in, so 254 more fill the list to 255, the
  // largest number the 8 bit count can hold.
  for (int i = 1; i < CDefaultScript::kMaxAttackerEnds; ++i)
    ASSERT_TRUE(script_->AddAttackerEnd(Record(static_cast<uint32_t>(i), 0)));
  EXPECT_FALSE(script_->AddAttackerEnd(Record(CrcStringConst("late"), 0)));
  EXPECT_EQ(script_->AttackerEnds().Count(), 255);
  uint32_t full_bits = 0;
  std::vector<uint8_t> full = Save(&full_bits);
  // A fresh level reads them all back.
  CScriptManager::Get().ResetLevelData();
  script_ = CDefaultScript::Get();
  script_->InitByHash(CrcStringConst("Default"), 1);
  EXPECT_TRUE(script_->AttackerEnds().IsEmpty());
  CBitBuffer in(full.data(), full.size(), false);
  // The script was initialised but not activated, and its list was seen empty, so the 255 records
  // below can only come from the buffer.
  script_->Serialize(in, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  ASSERT_EQ(script_->AttackerEnds().Count(), 255);
  EXPECT_EQ(script_->AttackerEnds().Head()->value.record.text, CrcStringConst("first.text"));
  EXPECT_FLOAT_EQ(script_->AttackerEnds().Head()->value.record.delay, 4.0f);
}

TEST_F(DefaultScriptTest, ARecordCountBeyondTheBitsLeftIsRefusedAndKeepsNothing) {
  ASSERT_TRUE(script_->AddAttackerEnd(Record(CrcStringConst("sniper"), CrcStringConst("first.text"))));
  uint32_t bits = 0;
  std::vector<uint8_t> bytes = Save(&bits);
  struct Case {
    const char* what;
    uint32_t count;
    uint32_t cut_bits;
  };
  // The first row claims 255 records where the data holds one. The second claims one but is cut
  // after 109 bits of the 138 it needs; rounding up to 14 bytes gives 112, still too few.
  for (const Case& c : {Case{"count 255", 255, bits}, Case{"cut in the record", 1, 1 + 8 + 100}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = bytes;
    // The buffer works directly on the bytes of damaged, so writing the count at bit 1 changes the
    // copy that is loaded below.
    CBitBuffer patch(damaged.data(), damaged.size(), false);
    patch.SetPosition(1);
    patch.WriteBits(c.count, 8);
    CScriptManager::Get().ResetLevelData();
    script_ = CDefaultScript::Get();
    script_->InitByHash(CrcStringConst("Default"), 1);
    CBitBuffer in(damaged.data(), (c.cut_bits + 7) / 8, false);
    script_->Serialize(in, 5);
    EXPECT_TRUE(TakeScriptLoadFault());
    // A record that was read in part must not stay behind: a refused load leaves the list empty.
    EXPECT_TRUE(script_->AttackerEnds().IsEmpty());
  }
}

}  // namespace
