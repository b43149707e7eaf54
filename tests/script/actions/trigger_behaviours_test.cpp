// The trigger-making and trigger-control records on an empty level: the
// recorded player orders and their aging, the counter trigger driven by
// change-counter records (with its type test and wrapping add), the
// duration, reset and reactivate records, the no-ammo and status triggers
// without their units, the save request's no-write decision, and saved games
// that keep a counter's count and a duration's start time.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/world_snapshot.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/kill_cam.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "content/mission_source.h"
#include "core/time/clock.h"
#include "foundation/class_table.h"
#include "input/order_cursors.h"
#include "input/radial_callbacks.h"
#include "input/radial_menu_controller.h"
#include "net/net_session.h"
#include "script/actions/ai_order_trigger.h"
#include "script/actions/permanent_trigger.h"
#include "script/actions/save_behaviours.h"
#include "script/actions/trigger_control_behaviours.h"
#include "script/actions/trigger_making_behaviours.h"
#include "script/recorded_orders.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "script/script_test_support.h"
#include "script/timer_trigger.h"

namespace {

class TriggerBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CClock::GetGameClock().Init(0);
    for (const char* name : {"cond", "driven", "other"}) AddManual(name);
  }
  void TearDown() override {
    CNetSession::Get().mode = CNetSession::kModeIdle;
    ScriptCoreTest::TearDown();
  }
  // Game time and a script step together.
  static void Tick(uint32_t ms = 100) {
    CClock::GetGameClock().Step(ms);
    Step(static_cast<float>(ms) / 1000.0f);
  }
  static void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }
  // The level's timer record "ten_seconds" (10 s, not repeating).
  static bool AddTenSecondTimer() {
    std::vector<MissionChunk> chunks;
    std::string error;
    if (!CompileMissionSource("trigger Timer ten_seconds duration 10\n", "test", &chunks, &error)) return false;
    for (const MissionChunk& chunk : chunks)
      if (chunk.tag == kMissionTriggerTag &&
          !CScriptManager::Get().LoadLevelTrigger(chunk.payload.data(), static_cast<uint32_t>(chunk.payload.size())))
        return false;
    return true;
  }
  static int Value(const char* name) {
    bool value = false;
    if (!CManualTrigger::GetValueByName(CrcString(0, name), value)) return -1;
    return value ? 1 : 0;
  }
  static CCreateCounterTrigger* Counter(const std::vector<std::string>& extra, bool enable = true) {
    std::vector<std::string> params = {"ManualTrigger = driven", "CounterType = Counter"};
    params.insert(params.end(), extra.begin(), extra.end());
    auto* record = LoadBehaviourRecord<CCreateCounterTrigger>("[CCreateCounterTriggerDescriptor]", "count", params);
    if (record != nullptr && enable) record->SetEnabled(true);
    return record;
  }
  static CChangeCounter* Change(const char* name, const std::vector<std::string>& params) {
    return LoadBehaviourRecord<CChangeCounter>("[CChangeCounterDescriptor]", name, params);
  }
  // A fresh level holding the behaviour that make() loads, its triggers and
  // the saved snapshot read back into it; null when any step fails.
  template <class Make>
  static auto ReloadFrom(CBitBuffer& buffer, Make make) -> decltype(make()) {
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
    script_ids::RestartIds();
    for (const char* name : {"cond", "driven", "other"}) AddManual(name);
    auto* loaded = make();
    if (loaded == nullptr) return nullptr;
    CSerializable::MarkAllObjects();
    if (!buffer.SetPosition(0) || !LoadWorldSnapshot(buffer, CClassTable::Get())) return nullptr;
    return loaded;
  }
};

TEST_F(TriggerBehavioursTest, EveryKindOfTheseRecordsIsCreated) {
  struct Case {
    const char* header;
    const char* class_name;
  };
  const Case cases[] = {
      {"[CCreateAITriggerDescriptor]", "CCreateAITrigger"},
      {"[CCreateMultiTriggerDescriptor]", "CCreateMultiTrigger"},
      {"[CCreateMoveCursorTriggerDescriptor]", "CCreateMoveCursorTrigger"},
      {"[CCreateCounterTriggerDescriptor]", "CCreateCounterTrigger"},
      {"[CCreateNoAmmoTriggerDescriptor]", "CCreateNoAmmoTrigger"},
      {"[CCreateStatusTriggerDescriptor]", "CCreateStatusTrigger"},
      {"[CTriggerDurationDescriptor]", "CTriggerDuration"},
      {"[CResetTriggerDescriptor]", "CScript"},
      {"[CReactivateDescriptor]", "CScript"},
      {"[CChangeCounterDescriptor]", "CChangeCounter"},
      {"[CAutoSaveDescriptor]", "CAutoSave"},
      {"[CCreateObjectStandDescriptor]", "CCreateObjectStand"},
      {"[CActivateSaveDescriptor]", "CActivateSave"},
  };
  for (const Case& c : cases) {
    const CScript* record = LoadBehaviourRecord(c.header, "kind", {});
    ASSERT_NE(record, nullptr) << c.header;
    EXPECT_STREQ(record->GetClassName(), c.class_name) << c.header;
  }
  for (const char* name : {"CCreateAITrigger::OnDetectStateTrue", "CCreateCounterTrigger::Update",
                           "CTriggerDuration::OnIncrement", "CResetTrigger::OnAgain", "CReactivate::OnSetActive",
                           "CAutoSave::OnActivateCallback", "CCreateStatusTrigger::OnUpdate",
                           "CCreateObjectStand::OnStart", "CActivateSave::OnSavePoint"})
    EXPECT_NE(FindScriptCallback(CrcString(0, name)), nullptr) << name;
}

TEST_F(TriggerBehavioursTest, RecordedOrdersAreGoneAtTheSeventhAgingAndReadOnlyWithinTheirBytes) {
  CRecordedOrders& orders = CRecordedOrders::Get();
  uint8_t grenade[50] = {8, 0x78, 0x56, 0x34, 0x12, 3, 0, 0, 0};
  orders.Record(grenade, sizeof grenade);
  EXPECT_TRUE(orders.Records().empty()) << "nothing is recorded without an AI trigger";

  ASSERT_NE(LoadBehaviourRecord("[CCreateAITriggerDescriptor]", "ai", {"AIAction = Grenade"}), nullptr);
  ASSERT_TRUE(orders.Enabled());
  uint8_t ping[8] = {7};
  orders.Record(ping, sizeof ping);
  orders.Record(grenade, sizeof grenade);
  ASSERT_EQ(orders.Records().size(), 1u) << "kind 7 is not an order the triggers read";
  const RecordedOrder& record = orders.Records().front();
  EXPECT_EQ(record.U32(1), 0x12345678u);
  EXPECT_EQ(record.I32(5), 3);
  EXPECT_EQ(record.U32(48), 0u) << "a field past the message's bytes reads 0";
  EXPECT_EQ(record.U32(RecordedOrder::kBytes), 0u);
  for (int aging = 1; aging <= 6; ++aging) {
    AgeRecordedOrders();
    EXPECT_EQ(orders.Records().size(), 1u) << aging;
  }
  AgeRecordedOrders();
  EXPECT_TRUE(orders.Records().empty());

  // A message longer than a record keeps its first 256 bytes; the list is
  // capped, the oldest going first.
  std::vector<uint8_t> long_message(400, 0xEE);
  long_message[0] = 2;
  orders.Record(long_message.data(), long_message.size());
  EXPECT_EQ(orders.Records().back().length, RecordedOrder::kBytes);
  for (size_t i = 0; i < CRecordedOrders::kMaxRecords + 10; ++i) orders.Record(grenade, sizeof grenade);
  EXPECT_EQ(orders.Records().size(), CRecordedOrders::kMaxRecords);
  // The level's end clears the list and stops recording.
  CScriptManager::Get().ResetLevelData();
  EXPECT_TRUE(orders.Records().empty());
  EXPECT_FALSE(orders.Enabled());
}

TEST_F(TriggerBehavioursTest, TheCounterRisesThroughChangeCounterRecordsAndIsComparedAtEveryUpdate) {
  struct Case {
    const char* compare;
    int32_t value;
    std::vector<int> after_changes;  // the trigger after 0, 1, 2 and 3 changes of +1
  };
  const Case cases[] = {
      {">=", 3, {0, 0, 0, 1}},
      {"=", 2, {0, 0, 1, 0}},
      {"<=", 1, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compare);
    CCreateCounterTrigger* counter =
        Counter({std::string("CompareType = ") + c.compare, "Value = " + std::to_string(c.value)});
    ASSERT_NE(counter, nullptr);
    CChangeCounter* change = Change("plus", {"TargetCounter = count", "Value = 1"});
    ASSERT_NE(change, nullptr);
    std::vector<int> seen;
    for (int changes = 0; changes <= 3; ++changes) {
      if (changes > 0) change->Activate(true);
      // The activation waits an update, and its poll one more.
      for (int i = 0; i < 3; ++i) Tick();
      seen.push_back(Value("driven"));
    }
    EXPECT_EQ(seen, c.after_changes);
    CScriptManager::Get().ResetLevelData();
    AddManual("driven");
  }
}

TEST_F(TriggerBehavioursTest, ATimerCounterIsTrueWhileTheWholeSecondsAreFiveAndStaysAtTen) {
  ASSERT_TRUE(AddTenSecondTimer());
  CCreateCounterTrigger* counter =
      Counter({"CounterType = Timer", "TimerTrigger = ten_seconds", "CompareType = =", "Value = 5"});
  ASSERT_NE(counter, nullptr);
  // Quarter seconds, exact in binary: the elapsed time counts whole seconds
  // without drift.
  std::vector<int> values;
  std::vector<int32_t> counts;
  for (int i = 0; i < 48; ++i) {
    Tick(250);
    values.push_back(Value("driven"));
    counts.push_back(counter->Counter());
  }
  int first = -1;
  int trues = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] != 1) continue;
    if (first < 0) first = static_cast<int>(i);
    ++trues;
    EXPECT_EQ(counts[i], 5) << "tick " << i;
  }
  // True for the one second the count is 5, on end.
  EXPECT_EQ(trues, 4);
  ASSERT_GE(first, 0);
  for (int i = first; i < first + 4; ++i) EXPECT_EQ(values[static_cast<size_t>(i)], 1) << "tick " << i;
  // From ten seconds on the count stays 10.
  EXPECT_EQ(counts.back(), 10);
  for (int i = 0; i < 8; ++i) Tick(250);
  EXPECT_EQ(counter->Counter(), 10);
  EXPECT_EQ(Value("driven"), 0);
}

TEST_F(TriggerBehavioursTest, AResetRestartsItsTimerAtEachRisingEdgeAndOnceOnlyAtTheFirst) {
  ASSERT_TRUE(AddTenSecondTimer());
  struct Case {
    const char* once;
    bool second_edge_restarts;
  };
  const Case cases[] = {{"Once = 0", true}, {"Once = 1", false}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.once);
    const CTrigger timer = CScriptManager::Get().GetTrigger(CrcStringConst("ten_seconds"));
    ASSERT_NE(timer.Get(), nullptr);
    ASSERT_EQ(timer.Get()->GetType(), CTimerTrigger::kTypeHash);
    const auto* ten = static_cast<const CTimerTrigger*>(timer.Get());
    // A timer runs while something waits on it: here the test.
    timer.Get()->AddWatcher();
    Set("cond", false);
    const std::string name = "reset_" + std::to_string(index++);
    auto* reset = LoadBehaviourRecord("[CResetTriggerDescriptor]", name.c_str(),
                                      {"Trigger = cond 0", "GenericString = ten_seconds", c.once});
    ASSERT_NE(reset, nullptr);
    reset->SetEnabled(true);
    for (int i = 0; i < 12; ++i) Tick(250);
    const float before = ten->Elapsed();
    ASSERT_GT(before, 2.0f);
    // The first rise: the timer counts again from 0.
    Set("cond", true);
    Tick(250);
    Tick(250);
    EXPECT_LT(ten->Elapsed(), 1.0f);
    for (int i = 0; i < 12; ++i) Tick(250);
    // Down and up again.
    Set("cond", false);
    Tick(250);
    Tick(250);
    const float later = ten->Elapsed();
    Set("cond", true);
    Tick(250);
    Tick(250);
    if (c.second_edge_restarts)
      EXPECT_LT(ten->Elapsed(), 1.0f);
    else
      EXPECT_GT(ten->Elapsed(), later);
    timer.Get()->RemoveWatcher();
    CScriptManager::Get().CancelEntriesFor(reset);
  }
}

TEST_F(TriggerBehavioursTest, ChangeCounterAddsWrappingSetsAndLeavesOtherScriptsAlone) {
  CCreateCounterTrigger* counter = Counter({"CompareType = >=", "Value = 0"});
  ASSERT_NE(counter, nullptr);
  CChangeCounter* minus = Change("minus", {"TargetCounter = count", "Value = -1"});
  ASSERT_NE(minus, nullptr);
  minus->Activate(true);
  minus->Activate(false);  // a deactivation changes the count again
  EXPECT_EQ(counter->Counter(), -2);
  CChangeCounter* set = Change("set", {"TargetCounter = count", "Set = 1", "Value = 2147483647"});
  set->Activate(true);
  EXPECT_EQ(counter->Counter(), INT_MAX);
  CChangeCounter* plus = Change("plus", {"TargetCounter = count", "Value = 1"});
  plus->Activate(true);
  EXPECT_EQ(counter->Counter(), INT_MIN) << "the add wraps at 32 bits";

  // A script of the name that is not a counter trigger is not written into.
  auto* other = LoadBehaviourRecord<CPermanentTrigger>("[CPermanentTriggerDescriptor]", "not_a_counter",
                                                       {"ManualTrigger = other"});
  ASSERT_NE(other, nullptr);
  CChangeCounter* stray = Change("stray", {"TargetCounter = not_a_counter", "Set = 1", "Value = 5"});
  stray->Activate(true);
  EXPECT_EQ(other->DrivenTrigger(), CrcStringConst("other"));
  EXPECT_EQ(counter->Counter(), INT_MIN);
}

TEST_F(TriggerBehavioursTest, ACounterWhoseFactionOrSlotIsMissingWritesNothing) {
  for (const char* type : {"0x48EDEE4F", "0xDD563505"}) {
    SCOPED_TRACE(type);
    Set("driven", true);
    std::vector<std::string> params = {"ManualTrigger = driven", "TicketOwner = nobody", "CompareType = >=",
                                       "Value = 0"};
    auto* record = LoadBehaviourRecord<CCreateCounterTrigger>("[CCreateCounterTriggerDescriptor]", "tickets", params);
    ASSERT_NE(record, nullptr);
    // The two keywords are known by their hashes only: the hash is set
    // through a change of the counter type in the record's own reading.
    record->ReadParam("CounterType", type);
    record->SetEnabled(true);
    Tick();
    Tick();
    EXPECT_EQ(Value("driven"), 1) << "nothing was written";
  }
}

TEST_F(TriggerBehavioursTest, TheCountOfACounterTriggerIsKeptByASavedGame) {
  auto make = [this] { return Counter({"CompareType = >=", "Value = 2"}, false); };
  CCreateCounterTrigger* counter = make();
  ASSERT_NE(counter, nullptr);
  CSerializable::MarkAllObjects();
  counter->SetEnabled(true);
  Tick();
  counter->SetCounter(2);
  Tick();
  Tick();
  ASSERT_EQ(Value("driven"), 1);
  CBitBuffer buffer(8192);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));

  CCreateCounterTrigger* loaded = ReloadFrom(buffer, make);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Counter(), 2);
  Set("driven", false);
  Tick();
  Tick();
  EXPECT_EQ(Value("driven"), 1) << "the loaded count still reaches the value";
}

TEST_F(TriggerBehavioursTest, ADurationSetsItsTriggerOnceTheWatchedStateHeldLongerThanTheDuration) {
  // Already true when it activates at game time 10: written at once (the
  // start time is -1).
  CClock::GetGameClock().Init(10000);
  Set("cond", true);
  auto* early = LoadBehaviourRecord<CTriggerDuration>(
      "[CTriggerDurationDescriptor]", "early", {"WatchTrigger = cond", "SetTrigger = driven", "IsTrue = 1", "Duration = 5"});
  ASSERT_NE(early, nullptr);
  early->Activate(true);
  Tick();
  Tick();
  EXPECT_EQ(Value("driven"), 1);
  CScriptManager::Get().CancelEntriesFor(early);

  // False until it turns true: true only after more than 5 s of it.
  Set("driven", false);
  Set("cond", false);
  auto* timed = LoadBehaviourRecord<CTriggerDuration>(
      "[CTriggerDurationDescriptor]", "timed", {"WatchTrigger = cond", "SetTrigger = driven", "IsTrue = 1", "Duration = 5"});
  timed->Activate(true);
  Tick();
  Tick();
  Set("cond", true);
  for (int i = 0; i < 45; ++i) Tick();
  EXPECT_EQ(Value("driven"), 0) << "4.5 s";
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(Value("driven"), 1) << "5.5 s";
}

TEST_F(TriggerBehavioursTest, ADurationBeingTimedWhenSavedGoesOnCountingAfterTheLoad) {
  auto make = [] {
    return LoadBehaviourRecord<CTriggerDuration>("[CTriggerDurationDescriptor]", "timed",
                                                 {"WatchTrigger = cond", "SetTrigger = driven", "IsTrue = 1",
                                                  "Duration = 5"});
  };
  CClock::GetGameClock().Init(20000);
  CTriggerDuration* timed = make();
  ASSERT_NE(timed, nullptr);
  CSerializable::MarkAllObjects();
  timed->Activate(true);
  Tick();
  Tick();
  Set("cond", true);
  for (int i = 0; i < 20; ++i) Tick();  // two of the five seconds
  const float start = timed->StartTime();
  ASSERT_GT(start, 19.0f);
  CBitBuffer buffer(8192);
  ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));

  CTriggerDuration* loaded = ReloadFrom(buffer, make);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->StartTime(), start) << "the start time is kept, not reset to -1";
  Tick();
  EXPECT_EQ(Value("driven"), 0) << "the loaded duration does not complete at once";
  for (int i = 0; i < 35; ++i) Tick();
  EXPECT_EQ(Value("driven"), 1);
}

// One chain of these kinds: a re-arm record restarts a change-counter
// record at each rising edge of "cond", which raises a counter trigger
// writing "driven" once it reaches 2; a duration writes "other" while
// "cond" has held a second, and a permanent trigger toggles "held" at each
// rise. Saved after any frame and loaded into a fresh level, the run goes
// on writing the same values at the same frames as the run that never
// stopped.
TEST_F(TriggerBehavioursTest, SavedAtAnyFrameOfTheChainTheLoadedRunWritesWhatTheUnbrokenRunWrote) {
  AddManual("held");
  auto make = [] {
    std::vector<CScript*> made = {
        LoadBehaviourRecord("[CCreateCounterTriggerDescriptor]", "count",
                            {"ManualTrigger = driven", "CounterType = Counter", "CompareType = >=", "Value = 2"}),
        LoadBehaviourRecord("[CChangeCounterDescriptor]", "plus", {"TargetCounter = count", "Value = 1"}),
        LoadBehaviourRecord("[CReactivateDescriptor]", "rearm", {"Trigger = cond 0", "GenericString = plus"}),
        LoadBehaviourRecord("[CTriggerDurationDescriptor]", "timed",
                            {"WatchTrigger = cond", "SetTrigger = other", "IsTrue = 1", "Duration = 1", "Update = 1"}),
        LoadBehaviourRecord("[CPermanentTriggerDescriptor]", "toggle",
                            {"ManualTrigger = held", "UseTriggerList = 1", "Trigger = cond 0", "Set = 1", "Update = 1", "Toggle = 1", "Easy = 1", "Hard = 1"}),
    };
    for (CScript* script : made)
      if (script == nullptr) return static_cast<CScript*>(nullptr);
    return made.front();
  };
  constexpr int kFrames = 60;
  // "cond" by frame: two rises, the second held past the duration.
  auto cond_at = [](int frame) { return (frame >= 8 && frame < 14) || (frame >= 24 && frame < 45); };
  auto enable_all = [] {
    for (const char* name : {"count", "rearm", "timed", "toggle"})
      if (CScript* script = CScriptManager::Get().FindScriptByName(CrcString(0, name))) script->SetEnabled(true);
  };
  auto frame = [&](int f) {
    Set("cond", cond_at(f));
    Tick();
    return std::vector<int>{Value("driven"), Value("other"), Value("held")};
  };
  auto fresh_level = [&] {
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
    script_ids::RestartIds();
    for (const char* name : {"cond", "driven", "other", "held"}) AddManual(name);
    CClock::GetGameClock().Init(0);
  };

  std::vector<std::vector<int>> unbroken;
  fresh_level();
  ASSERT_NE(make(), nullptr);
  CSerializable::MarkAllObjects();
  enable_all();
  for (int f = 0; f < kFrames; ++f) unbroken.push_back(frame(f));
  // The chain did its work: the counter reached 2, the duration and the
  // toggle wrote.
  ASSERT_EQ(unbroken.back()[0], 1);
  ASSERT_EQ(unbroken[40][1], 1);
  bool toggled = false;
  for (const std::vector<int>& values : unbroken) toggled = toggled || values[2] == 1;
  ASSERT_TRUE(toggled);

  for (int save_at = 1; save_at < kFrames - 1; ++save_at) {
    SCOPED_TRACE("saved after frame " + std::to_string(save_at - 1));
    fresh_level();
    ASSERT_NE(make(), nullptr);
    CSerializable::MarkAllObjects();
    enable_all();
    for (int f = 0; f < save_at; ++f) frame(f);
    CBitBuffer buffer(16384);
    ASSERT_TRUE(SaveWorldSnapshot(buffer, CClassTable::Get()));
    const uint32_t clock_ms = CClock::GetGameClock().GetTotal();
    ASSERT_NE(ReloadFrom(buffer,
                         [&] {
                           AddManual("held");
                           return make();
                         }),
              nullptr);
    CClock::GetGameClock().Init(clock_ms);
    for (int f = save_at; f < kFrames; ++f) ASSERT_EQ(frame(f), unbroken[static_cast<size_t>(f)]) << "frame " << f;
  }
}

TEST_F(TriggerBehavioursTest, ReactivateRestartsItsTargetsAtRisingEdgesAndOnceOnlyAtTheFirst) {
  struct Case {
    const char* once;
    int32_t after_three_edges;
  };
  const Case cases[] = {{"Once = 0", 3}, {"Once = 1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.once);
    CCreateCounterTrigger* counter = Counter({"CompareType = >=", "Value = 9"});
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(Change("plus", {"TargetCounter = count", "Value = 1"}), nullptr);
    Set("cond", true);
    auto* rearm =
        LoadBehaviourRecord("[CReactivateDescriptor]", "rearm", {"Trigger = cond 0", "GenericString = plus", c.once});
    ASSERT_NE(rearm, nullptr);
    rearm->SetEnabled(true);
    Tick();
    Tick();
    EXPECT_EQ(counter->Counter(), 0) << "a condition true at the start must first fall";
    for (int edge = 0; edge < 3; ++edge) {
      Set("cond", false);
      Tick();
      Tick();
      Set("cond", true);
      Tick();
      Tick();
    }
    // Each restart disables and enables the change record: one change.
    EXPECT_EQ(counter->Counter(), c.after_three_edges);
    CScriptManager::Get().ResetLevelData();
    for (const char* name : {"cond", "driven"}) AddManual(name);
  }
}

TEST_F(TriggerBehavioursTest, UnitKindsWithoutTheirUnitsWriteWhatTheirRulesSay) {
  // The no-ammo target never found: false (the unit is not read).
  Set("driven", true);
  auto* ammo = LoadBehaviourRecord<CCreateNoAmmoTrigger>("[CCreateNoAmmoTriggerDescriptor]", "ammo",
                                                         {"ManualTrigger = driven", "Target = nobody", "AmmoType = RPG7"});
  ASSERT_NE(ammo, nullptr);
  EXPECT_EQ(ammo->AmmoKind(), 7);
  ammo->Activate(false);  // polls without having looked its unit up
  Tick();
  Tick();
  EXPECT_EQ(Value("driven"), 0);
  CScriptManager::Get().CancelEntriesFor(ammo);

  // The status of a soldier no unit bears: incapacitated.
  auto* status = LoadBehaviourRecord("[CCreateStatusTriggerDescriptor]", "status",
                                     {"ManualTrigger = other", "crcSoldier = nobody", "bIncapacitated = 1"});
  ASSERT_NE(status, nullptr);
  status->SetEnabled(true);
  Tick();
  Tick();
  EXPECT_EQ(Value("other"), 1);

  // An AI trigger without its unit: only "IsBeingCarried" reaches its false
  // state; "Grenade" writes nothing.
  Set("driven", true);
  Set("cond", true);
  auto* carried = LoadBehaviourRecord("[CCreateAITriggerDescriptor]", "carried",
                                      {"ManualTrigger = driven", "AIAction = IsBeingCarried", "Character = nobody"});
  auto* grenade = LoadBehaviourRecord("[CCreateAITriggerDescriptor]", "grenade",
                                      {"ManualTrigger = cond", "AIAction = Grenade", "Character = nobody"});
  ASSERT_NE(carried, nullptr);
  ASSERT_NE(grenade, nullptr);
  carried->Activate(true);
  grenade->Activate(true);
  Tick();
  Tick();
  EXPECT_EQ(Value("driven"), 0);
  EXPECT_EQ(Value("cond"), 1);
}

TEST_F(TriggerBehavioursTest, TheSaveRequestWritesNothingInANetworkGame) {
  struct Case {
    uint32_t mode;
    bool network;
  };
  const Case cases[] = {{CNetSession::kModeIdle, false},   {CNetSession::kModeHosting, true},
                        {CNetSession::kModeJoining, true}, {CNetSession::kModeInSession, true},
                        {CNetSession::kModeMeshPending, false}};
  for (const Case& c : cases) {
    CNetSession::Get().mode = c.mode;
    EXPECT_EQ(SaveNoWriteReason() == "a network game", c.network) << c.mode;
  }
}

TEST_F(TriggerBehavioursTest, TheAutosaveWaitsWhileTheKillCamIsBusy) {
  CKillCam& kill_cam = CCinematicManager::Get().kill_cam;
  auto* autosave = LoadBehaviourRecord<CAutoSave>("[CAutoSaveDescriptor]", "autosave", {});
  ASSERT_NE(autosave, nullptr);
  autosave->SetEnabled(true);
  struct Case {
    const char* what;
    bool pending;
    bool active;
  };
  const Case busy[] = {{"a kill waits for the kill cam", true, false}, {"the kill cam shows a kill", false, true}};
  for (const Case& c : busy) {
    if (c.pending) kill_cam.pending.PushBack(CKillCamEntry{1, 2});
    if (c.active) kill_cam.active.PushBack(CKillCamEntry{3, 4});
    const char* why = nullptr;
    EXPECT_FALSE(IsSafeSaveMoment(&why)) << c.what;
    EXPECT_STREQ(why, "the kill cam is busy") << c.what;
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_FALSE(autosave->IsActivated()) << c.what;
    kill_cam.pending.Clear();
    kill_cam.active.Clear();
  }
  // Quiet again: the waiting autosave goes on at its next update.
  EXPECT_TRUE(IsSafeSaveMoment(nullptr));
  Tick();
  EXPECT_TRUE(autosave->IsActivated());
}

TEST_F(TriggerBehavioursTest, TheCommandCursorDrivesItsTriggerOnlyOutsideANetworkGame) {
  // This console's cursor is on (parked at its unit): alone it makes the
  // trigger true; in a network game every console's trigger stays as it
  // was, whatever its own cursor does.
  struct Case {
    uint32_t mode;
    int written;
  };
  const Case cases[] = {{CNetSession::kModeIdle, 1},
                        {CNetSession::kModeHosting, 0},
                        {CNetSession::kModeJoining, 0},
                        {CNetSession::kModeInSession, 0}};
  CCommandCursor& cursor = CCommandCursor::Get();
  for (const Case& c : cases) {
    CNetSession::Get().mode = c.mode;
    Set("driven", false);
    cursor.mode = kCursorParked;
    const std::string name = "cursor_" + std::to_string(c.mode);
    auto* trigger = LoadBehaviourRecord<CCreateMoveCursorTrigger>("[CCreateMoveCursorTriggerDescriptor]",
                                                                  name.c_str(), {"ManualTrigger = driven"});
    ASSERT_NE(trigger, nullptr);
    trigger->Activate(true);
    Tick();
    Tick();
    EXPECT_EQ(Value("driven"), c.written) << c.mode;
    // The cursor off: the trigger follows it back alone, and still not in
    // a network game.
    cursor.mode = kCursorOff;
    Set("driven", true);
    Tick();
    Tick();
    EXPECT_EQ(Value("driven"), c.written == 1 ? 0 : 1) << c.mode;
    CScriptManager::Get().CancelEntriesFor(trigger);
  }
}

// A multi trigger on an open radial menu reads this console's own menu: it
// drives its trigger alone, never in a network game.
TEST_F(TriggerBehavioursTest, AnOpenRadialMenuDrivesAMultiTriggerOnlyOutsideANetworkGame) {
  CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  registry.ClearMenus();
  RadialMenu pick;
  pick.name_hash = CrcStringConst("PickTeam");
  pick.mode = RadialMenu::kModeToggle;
  pick.enter = nullptr;
  pick.exit = nullptr;
  registry.AddMenu(pick);
  struct Case {
    uint32_t mode;
    int written;
  };
  const Case cases[] = {{CNetSession::kModeIdle, 1},
                        {CNetSession::kModeHosting, 0},
                        {CNetSession::kModeJoining, 0},
                        {CNetSession::kModeInSession, 0}};
  for (const Case& c : cases) {
    CNetSession::Get().mode = c.mode;
    Set("driven", false);
    OpenRadialMenu(pick.name_hash);
    ASSERT_TRUE(IsRadialMenuOpen(pick.name_hash));
    const std::string name = "radial_" + std::to_string(c.mode);
    auto* trigger = LoadBehaviourRecord<CCreateMultiTrigger>("[CCreateMultiTriggerDescriptor]", name.c_str(),
                                                             {"ManualTrigger = driven", "HUDState = PickTeam"});
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->EvaluateCondition(), 1);
    trigger->Activate(true);
    Tick();
    Tick();
    EXPECT_EQ(Value("driven"), c.written) << c.mode;
    CloseRadialMenu();
    EXPECT_EQ(trigger->EvaluateCondition(), 0);
    CScriptManager::Get().CancelEntriesFor(trigger);
  }
  CNetSession::Get().mode = CNetSession::kModeIdle;
  registry.ClearMenus();
}

TEST_F(TriggerBehavioursTest, CursorTypesAndAmmunitionNamesTranslateByTheirTables) {
  struct CursorCase {
    uint32_t hash;
    int32_t type;
  };
  const CursorCase cursors[] = {{0x4C4B565A, 0},       {CrcStringConst("door"), 3}, {CrcStringConst("Stairs"), 6},
                                {CrcStringConst("Casevac_Ammo"), 15}, {0x27850DA1, 17}, {0x13590E09, 19},
                                {0xBC7E1159, -1},      {CrcStringConst("nothing"), -1}, {0, -1}};
  for (const CursorCase& c : cursors) EXPECT_EQ(CCreateMoveCursorTrigger::TargetTypeOf(c.hash), c.type) << c.hash;
  auto* ammo = LoadBehaviourRecord<CCreateNoAmmoTrigger>("[CCreateNoAmmoTriggerDescriptor]", "ammo",
                                                         {"AmmoType = SMAW", "AmmoType = unknown"});
  ASSERT_NE(ammo, nullptr);
  EXPECT_EQ(ammo->AmmoKind(), 11) << "an unknown name keeps the kind";
}

}  // namespace
