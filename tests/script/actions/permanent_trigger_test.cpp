// The permanent-trigger record on an empty level: its own keys and gates,
// the three ways it drives its manual trigger (once, following its
// condition, toggling), its time delay, a condition that names no trigger,
// and a saved game that goes on following the condition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "rules/side_relations.h"
#include "script/actions/permanent_trigger.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"

namespace {

class PermanentTriggerTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    for (const char* name : {"cond", "other", "driven"}) AddManual(name);
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
  }
  void TearDown() override {
    CSideRelations::Get().difficulty = CSideRelations::kEasy;
    CScriptManager::Get().cheatFlag = 0;
    ScriptCoreTest::TearDown();
  }

  // A new pending callback waits one step before it may run.
  static void Settle() {
    Step(0.1f);
    Step(0.1f);
  }
  static void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }
  static bool Value(const char* name) {
    bool value = false;
    return CManualTrigger::GetValueByName(CrcString(0, name), value) && value;
  }
  static size_t PendingOf(const CScript* script) {
    size_t count = 0;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsBoundTo(script) ? 1 : 0;
    return count;
  }
  // A record driving "driven" from "cond", with the extra lines; enabled
  // unless a saved game is to be read into it.
  static CPermanentTrigger* Start(const std::vector<std::string>& extra, bool enable = true) {
    std::vector<std::string> params = {"ManualTrigger = driven", "UseTriggerList = 1", "Trigger = cond 0", "Easy = 1",
                                       "Hard = 1"};
    params.insert(params.end(), extra.begin(), extra.end());
    auto* record = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "permanent", params);
    if (record != nullptr && enable) record->SetEnabled(true);
    return record;
  }
};

TEST_F(PermanentTriggerTest, TheKindReadsOnlyItsOwnKeysByTheirRules) {
  const ScriptKindEntry* kind = FindScriptDescriptor(CrcStringConst("[CPermanentTriggerDescriptor]"));
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->reads_key, nullptr);
  struct KeyCase {
    const char* key;
    int reads;
  };
  const KeyCase keys[] = {{"UseTriggerList", 1}, {"set", 1},        {"Update", 1},     {"Trigger", 1},
                          {"ManualTrigger", 1},  {"Easy", 1},       {"HARD", 1},       {"Cheat", 1},
                          {"Toggle", 1},         {"TimeDelay", 1},  {"UseTrigger", 0}, {"ActivateDelay", 0},
                          {"Reactivate", 0},     {"TriggerList", 0}};
  for (const KeyCase& c : keys) EXPECT_EQ(kind->reads_key(c.key), c.reads) << c.key;
  for (const char* name : {"CPermanentTrigger::OnTrigger", "CPermanentTrigger::OnSetTrigger",
                           "CPermanentTrigger::OnUnTrigger"})
    EXPECT_NE(FindScriptCallback(CrcString(0, name)), nullptr) << name;

  // "Set", "Update" and "UseTriggerList" are on for exactly 1; "Toggle" and
  // the gates for any value but 0.
  struct FlagCase {
    const char* line;
    bool set, follows, toggles;
  };
  const FlagCase flags[] = {
      {"Set = 1", true, false, false},    {"Set = 2", false, false, false},    {"Update = 1", false, true, false},
      {"Update = 7", false, false, false}, {"Toggle = 7", false, false, true}, {"Toggle = 0", false, false, false},
  };
  for (const FlagCase& c : flags) {
    auto* record = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "flags", {c.line});
    ASSERT_NE(record, nullptr) << c.line;
    EXPECT_EQ(record->SetValue(), c.set) << c.line;
    EXPECT_EQ(record->Follows(), c.follows) << c.line;
    EXPECT_EQ(record->Toggles(), c.toggles) << c.line;
    EXPECT_STREQ(record->GetClassName(), "CScript");
  }
  auto* delayed = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "delay", {"TimeDelay = 2.5"});
  ASSERT_NE(delayed, nullptr);
  EXPECT_EQ(delayed->TimeDelay(), 2.5f);
}

TEST_F(PermanentTriggerTest, ItsOwnGatesDefaultToOff) {
  struct Case {
    std::vector<std::string> gates;
    int32_t difficulty;
    uint8_t cheat;
    bool acts;
  };
  const Case cases[] = {
      {{}, CSideRelations::kEasy, 0, false},
      {{}, CSideRelations::kMedium, 0, false},
      {{}, CSideRelations::kHard, 0, false},
      {{"Easy = 1"}, CSideRelations::kEasy, 0, true},
      {{"Easy = 1"}, CSideRelations::kMedium, 0, false},
      {{"Hard = 4"}, CSideRelations::kHard, 0, true},
      {{"Hard = 1"}, CSideRelations::kEasy, 0, false},
      {{"Easy = 1", "Cheat = 1"}, CSideRelations::kEasy, 0, false},
      {{"Easy = 1", "Cheat = 1"}, CSideRelations::kEasy, 1, true},
  };
  for (const Case& c : cases) {
    CSideRelations::Get().difficulty = c.difficulty;
    CScriptManager::Get().cheatFlag = c.cheat;
    Set("driven", false);
    std::vector<std::string> params = {"ManualTrigger = driven", "Set = 1"};
    params.insert(params.end(), c.gates.begin(), c.gates.end());
    auto* record = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "gated", params);
    ASSERT_NE(record, nullptr);
    record->SetEnabled(true);
    Settle();
    // Without a trigger list the condition holds at once.
    EXPECT_EQ(Value("driven"), c.acts) << c.gates.size() << " gates at difficulty " << c.difficulty;
    EXPECT_EQ(record->PassesGates(), c.acts);
    CScriptManager::Get().CancelEntriesFor(record);
  }
}

TEST_F(PermanentTriggerTest, WithoutUpdateItWritesOnceAndTheDrivenTriggerStaysLatched) {
  struct Case {
    const char* set_line;
    bool written;
  };
  for (const Case& c : {Case{"Set = 1", true}, Case{"Set = 0", false}}) {
    Set("cond", false);
    Set("driven", !c.written);
    CPermanentTrigger* record = Start({c.set_line});
    ASSERT_NE(record, nullptr);
    Settle();
    EXPECT_EQ(Value("driven"), !c.written) << "nothing before the condition holds";
    Set("cond", true);
    Settle();
    EXPECT_EQ(Value("driven"), c.written) << c.set_line;
    EXPECT_EQ(PendingOf(record), 0u) << "done after its one write";
    // Another writer changes the trigger; the condition falls and rises
    // again: the record writes nothing more.
    Set("driven", !c.written);
    Set("cond", false);
    Settle();
    Set("cond", true);
    Settle();
    EXPECT_EQ(Value("driven"), !c.written) << c.set_line;
    CScriptManager::Get().CancelEntriesFor(record);
  }
}

TEST_F(PermanentTriggerTest, WithUpdateTheDrivenTriggerFollowsTheCondition) {
  Set("cond", false);
  Set("driven", true);
  CPermanentTrigger* record = Start({"Set = 1", "Update = 1"});
  ASSERT_NE(record, nullptr);
  Settle();
  // The condition is false at the start: the opposite of Set at once.
  EXPECT_FALSE(Value("driven"));
  const bool conditions[] = {true, true, false, true, false, false, true};
  for (bool condition : conditions) {
    Set("cond", condition);
    Settle();
    EXPECT_EQ(Value("driven"), condition);
    // One callback waits at a time: the rise or the fall.
    EXPECT_EQ(PendingOf(record), 1u);
  }
}

TEST_F(PermanentTriggerTest, ToggleFlipsTheDrivenTriggerAtEachRisingEdgeOnly) {
  struct Case {
    bool start;
    int rising_edges;
  };
  const Case cases[] = {{false, 1}, {false, 3}, {true, 3}, {true, 2}};
  for (const Case& c : cases) {
    Set("cond", false);
    Set("driven", c.start);
    CPermanentTrigger* record = Start({"Set = 1", "Update = 1", "Toggle = 1"});
    ASSERT_NE(record, nullptr);
    Settle();
    EXPECT_EQ(Value("driven"), c.start) << "a falling condition writes nothing";
    for (int edge = 0; edge < c.rising_edges; ++edge) {
      Set("cond", true);
      Settle();
      Set("cond", false);
      Settle();
    }
    EXPECT_EQ(Value("driven"), c.rising_edges % 2 == 0 ? c.start : !c.start)
        << c.rising_edges << " edges from " << c.start;
    CScriptManager::Get().CancelEntriesFor(record);
  }
}

TEST_F(PermanentTriggerTest, TheTimeDelayRunsOnOnceTheConditionHasFired) {
  Set("cond", false);
  Set("driven", false);
  CPermanentTrigger* record = Start({"Set = 1", "TimeDelay = 2.0"});
  ASSERT_NE(record, nullptr);
  Settle();
  Set("cond", true);
  Settle();
  Settle();
  // The wait has begun; the condition falls meanwhile and the write comes.
  Set("cond", false);
  EXPECT_FALSE(Value("driven"));
  for (int i = 0; i < 30 && !Value("driven"); ++i) Step(0.1f);
  EXPECT_TRUE(Value("driven"));
  EXPECT_EQ(PendingOf(record), 0u);
}

TEST_F(PermanentTriggerTest, EnablingItAgainStartsOverAndAConditionOfNoTriggerWritesNothing) {
  // Enabled again after a disable, what waited is dropped and it waits anew.
  Set("cond", false);
  CPermanentTrigger* record = Start({"Set = 1", "Update = 1"});
  ASSERT_NE(record, nullptr);
  Settle();
  record->SetEnabled(false);
  record->SetEnabled(true);
  EXPECT_EQ(PendingOf(record), 2u);
  Settle();
  EXPECT_EQ(PendingOf(record), 1u);

  Set("driven", false);
  auto* nowhere = LoadBehaviourRecord<CPermanentTrigger>(
      "[CPermanentTriggerDescriptor]", "nowhere",
      {"ManualTrigger = driven", "UseTriggerList = 1", "Trigger = nowhere 0", "Easy = 1", "Hard = 1", "Update = 1",
       "Set = 0"});
  ASSERT_NE(nowhere, nullptr);
  // Waiting on the fall of a condition that is not there would write the
  // opposite of "Set" (true) at once.
  nowhere->SetEnabled(true);
  Settle();
  EXPECT_FALSE(Value("driven"));
  EXPECT_EQ(PendingOf(nowhere), 0u);

  // A name no manual trigger bears: the writes do nothing.
  auto* unknown = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "unknown",
                                                         {"ManualTrigger = nobody", "Set = 1", "Easy = 1"});
  ASSERT_NE(unknown, nullptr);
  unknown->SetEnabled(true);
  Settle();
  EXPECT_FALSE(Value("nobody"));
  EXPECT_EQ(PendingOf(unknown), 0u);
}

TEST_F(PermanentTriggerTest, ALoadedRecordGoesOnFollowingItsConditionAsTheSavedOneDoes) {
  // The level: the fixture's manual triggers and the record, following
  // "cond".
  auto make_record = [] { return Start({"Set = 1", "Update = 1"}, false); };
  CPermanentTrigger* record = make_record();
  ASSERT_NE(record, nullptr);
  // What the level made before it started is the level's own.
  CSerializable::MarkAllObjects();
  record->SetEnabled(true);
  Settle();
  Set("cond", true);
  Settle();
  ASSERT_TRUE(Value("driven"));
  // Saved while it waits for the condition to fall.
  CBitBuffer buffer(4096);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));
  const auto play_on = [] {
    std::vector<bool> driven;
    for (bool condition : {false, true, false}) {
      Set("cond", condition);
      Settle();
      driven.push_back(Value("driven"));
    }
    return driven;
  };
  const std::vector<bool> unsaved = play_on();
  EXPECT_EQ(unsaved, (std::vector<bool>{false, true, false}));

  // The same level anew, not started, then the snapshot: the record holds
  // no condition of its own until the load gives it the one its callback
  // waits on.
  CScriptManager::Get().ResetLevelData();
  CSerializable::ResetIds();
  script_ids::RestartIds();
  for (const char* name : {"cond", "other", "driven"}) AddManual(name);
  CPermanentTrigger* loaded = make_record();
  ASSERT_NE(loaded, nullptr);
  CSerializable::MarkAllObjects();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(buffer, CClassTable::Get()));
  EXPECT_TRUE(loaded->IsEnabled());
  EXPECT_FALSE(loaded->Condition().IsEmpty());
  EXPECT_TRUE(Value("driven"));
  EXPECT_EQ(play_on(), unsaved);
}

}  // namespace
