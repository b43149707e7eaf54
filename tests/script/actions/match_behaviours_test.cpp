// The match behaviours: slots, tickets and reserves (the count rule), the
// slot-taken trigger, the modules the match's records add (capture,
// explosives, reserves, timer), the ticket, versus and score triggers and
// the ribbons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/faction_manager.h"
#include "rules/match_modules.h"
#include "rules/score_keeper.h"
#include "rules/score_targets.h"
#include "script/actions/match_module_behaviours.h"
#include "script/actions/match_objective_behaviours.h"
#include "script/actions/match_slot_behaviours.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_callback.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"
#include "world/explosives.h"
#include "world/hill.h"
#include "world/mode_module.h"
#include "world/mode_timer.h"

namespace {

// Builds small matches out of script records and checks what they do to factions, slots, spawn
// nodes, scores and mode objects. Most tests load a record, activate it, and read the change from
// the faction manager, the score keeper or the game mode registry, or from a manual trigger the
// record sets. Some records act as soon as they are loaded, such as the slot records, while the
// ticket and score triggers need script steps because they compare in a repeating update callback.
// The managers are singletons, so the fixture resets factions and scores around each test.
constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kSlotA = CrcStringConst("slot_a");

// Gives each test two factions, Allies with slot_a and Axis with no slot, plus the triggers that
// records write to. The fixture is also the one place that turns a name into a trigger value or a
// scored event, so the tests can speak in names.
class MatchBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    // Factions and slots are looked up by name, so leftovers from another test could be found in
    // place of the ones made below.
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CList<uint32_t> slots;
    slots.PushBack(kSlotA);
    const uint32_t none[kFireTeams] = {};
    // The "allies_win" and "axis_win" names given to the two factions are their win triggers; the
    // capture test reads them to see who won.
    allies_ = CFactionManager::Get().CreateFaction(kAllies, slots, 1, none, 0, CrcStringConst("allies_win"), 0, false);
    axis_ = CFactionManager::Get().CreateFaction(kAxis, CList<uint32_t>{}, 1, none, 0, CrcStringConst("axis_win"), 0,
                                                 false);
    slot_ = CFactionManager::Get().CreateSlot(kSlotA, CList<uint32_t>{}, false, false, 0, 0, 3);
    // "taken" and "scored" serve as plain outputs for several unrelated records, so a test must
    // not read meaning into their names.
    for (const char* name : {"taken", "tickets_low", "vs", "scored", "allies_win", "axis_win"}) AddManual(name);
  }
  void TearDown() override {
    CScoreKeeper::Get().Reset();
    CFactionManager::Get().Reset();
    ScriptCoreTest::TearDown();
  }
  // An enable value of 0 loads the record as disabled, which the slot test uses to show that such
  // a record makes nothing.
  template <class Kind>
  static Kind* Load(const char* header, const char* name, std::vector<std::string> params, int enable = 1) {
    return LoadBehaviourRecord<Kind>(header, name, params, enable);
  }
  static bool Trigger(const char* name) {
    bool value = false;
    CManualTrigger::GetValueByName(CrcString(0, name), value);
    return value;
  }
  static size_t LiveOf(const CScript* script, uint32_t callback) {
    size_t count = 0;
    // The result is a count rather than a yes or no, because one script can have several live
    // records of the same callback, as the versus trigger has after a second activation.
    const CScriptCallback* wanted = CScriptManager::FindCallback(callback);
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsSame(script, wanted) ? 1 : 0;
    return count;
  }
  // A score action of the kind credited to the faction (and, for a hit,
  // against the victim's faction).
  static void Score(int32_t kind, uint32_t faction, uint32_t victim_faction = 0) {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    // Actions made here share the time 1.0. The versus test depends on times that move forward and
    // builds its own kills instead.
    auto action = std::make_unique<CScoreAction>(kind, 1.0f);
    // The keeper owns the targets and hands out their ids, so a target is adopted before the
    // action points to it. The action itself is handed over last, once it is complete.
    action->acting = keeper.AdoptTarget(std::make_unique<CScoreTarget>(keeper.TakeTargetId(), kTargetFaction, faction));
    if (victim_faction != 0)
      action->affected =
          keeper.AdoptTarget(std::make_unique<CScoreTarget>(keeper.TakeTargetId(), kTargetFaction, victim_faction));
    keeper.AdoptAction(std::move(action));
  }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }

  // These pointers are borrowed from the faction manager, which makes the objects; the fixture
  // does not free them.
  CFaction* allies_ = nullptr;
  CFaction* axis_ = nullptr;
  CFactionSlot* slot_ = nullptr;
};

TEST_F(MatchBehavioursTest, ReservesAndTicketsFollowTheCountRule) {
  struct Case {
    int32_t count;
    const char* set;
    const char* value;
    int32_t expected;
  };
  // Reserves and tickets share one rule, where -1 means unlimited. Setting 7 gives 7, and 2 + 3
  // gives 5, while 4 - 10 would be -6 and ends at 0. The floor matters because 4 - 5 would
  // otherwise land on -1 and turn a count that ran out into an unlimited one.
  const Case cases[] = {
      {4, "1", "-3", -1},  // a negative set is unlimited
      {4, "1", "7", 7},    {4, "0", "-10", 0},  // adds stop at 0
      {-1, "0", "5", -1},  // unlimited stays unlimited
      {-1, "0", "-5", -1}, {2, "0", "3", 5},   {0, "2", "6", 6},  // "2" is not a set: an add
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string tag = std::to_string(index++);
    // Both counts start from the same number, so that one expected value serves the faction and
    // the slot.
    allies_->reserves = c.count;
    slot_->tickets = c.count;
    auto* reserves = Load<CChangeReserves>("[CChangeReservesDescriptor]", ("reserves" + tag).c_str(),
                                           {"Faction = Allies", std::string("Set = ") + c.set,
                                            std::string("Value = ") + c.value});
    auto* tickets = Load<CChangeSlotTicketCount>("[CChangeSlotTicketCountDescriptor]", ("tickets" + tag).c_str(),
                                                 {"Slot = slot_a", std::string("Set = ") + c.set,
                                                  std::string("Value = ") + c.value});
    ASSERT_NE(reserves, nullptr);
    ASSERT_NE(tickets, nullptr);
    reserves->Activate(true);
    tickets->Activate(true);
    EXPECT_EQ(allies_->reserves, c.expected) << tag;
    EXPECT_EQ(slot_->tickets, c.expected) << tag;
    // False does nothing.
    reserves->Activate(false);
    // Had the false call acted, the 2 + 3 case would now show 8.
    EXPECT_EQ(allies_->reserves, c.expected) << tag;
  }
  // The sum also stops at the top: wrapping past INT32_MAX would give a negative number, and
  // negative stands for unlimited.
  EXPECT_EQ(ApplyCountChange(INT32_MAX, false, 5), INT32_MAX);
}

TEST_F(MatchBehavioursTest, ChangeReservesRetunesTheFactionsNodesEvenWithoutAttritionKeys) {
  CSpawnNode fed, other;
  fed.reserves_faction = kAllies;
  fed.attrition_amount = 3;
  fed.attrition_delay = 4.0f;
  other.reserves_faction = kAxis;
  other.attrition_amount = 3;
  // The spawn manager holds plain pointers to these two stack objects, so the list must be emptied
  // before the test returns.
  CSpawnManager::Get().spawn_nodes = {&fed, &other};
  // The record has no attrition keys, yet 0 is written over the old amount of 3 and delay of 4.0.
  // Anyone adding a record just to change the count changes the attrition as well.
  Load<CChangeReserves>("[CChangeReservesDescriptor]", "r1", {"Faction = Allies", "Value = 1"})->Activate(true);
  EXPECT_EQ(fed.attrition_amount, 0);
  EXPECT_EQ(fed.attrition_delay, 0.0f);
  // Nodes are picked by the faction they draw reserves from, so the Axis node keeps its value.
  EXPECT_EQ(other.attrition_amount, 3);
  Load<CChangeReserves>("[CChangeReservesDescriptor]", "r2",
                        {"Faction = Allies", "AttritionAmount = 2", "AttritionDelay = 1.5"})
      ->Activate(true);
  EXPECT_EQ(fed.attrition_amount, 2);
  // The running timer is set to the new delay too, so the 1.5 s applies to the current wait and
  // not just to the next one.
  EXPECT_EQ(fed.attrition_timer, 1.5f);
  CSpawnManager::Get().spawn_nodes.clear();
}

TEST_F(MatchBehavioursTest, SlotsAreMadeByEnabledRecordsOnlyAndNeverTwice) {
  ASSERT_NE(Load<CCreateSlot>("[CCreateSlotDescriptor]", "slot_b", {"GenericString = team_b", "Required = 1"}),
            nullptr);
  // The slot exists without any activation: loading an enabled record makes it.
  const CFactionSlot* made = CFactionManager::Get().FindSlot(CrcStringConst("slot_b"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->required, 1);
  EXPECT_EQ(made->resolve_spawn_groups, 1);
  EXPECT_EQ(made->tickets, 0);
  ASSERT_EQ(made->groups.Count(), 1);
  // A second record of the name changes nothing; a disabled one makes none.
  Load<CCreateSlot>("[CCreateSlotDescriptor]", "slot_b", {"GenericString = other", "GenericString = more"});
  // The two are slot_a from the fixture and slot_b. The second record listed two groups, and the
  // first slot's list still holds one.
  EXPECT_EQ(CFactionManager::Get().SlotCount(), 2);
  EXPECT_EQ(made->groups.Count(), 1);
  Load<CCreateSlot>("[CCreateSlotDescriptor]", "slot_c", {}, 0);
  EXPECT_EQ(CFactionManager::Get().FindSlot(CrcStringConst("slot_c")), nullptr);
  // Adding a group to a slot twice lists it twice.
  auto* add = Load<CAddGroupToSlot>("[CAddGroupToSlotDescriptor]", "add", {"Group = team_x", "Slot = slot_a"});
  add->Activate(true);
  add->Activate(true);
  EXPECT_EQ(slot_->groups.Count(), 2);
}

TEST_F(MatchBehavioursTest, SlotTakenWithAnEmptyListFiresOnlyWhenAllAreAsked) {
  // No slots are listed. "Any of none" is false, so this record leaves the trigger off.
  auto* any = Load<CSlotTaken>("[CSlotTakenDescriptor]", "any", {"SetTrigger = taken"});
  any->Activate(true);
  EXPECT_FALSE(Trigger("taken"));
  auto* all = Load<CSlotTaken>("[CSlotTakenDescriptor]", "all", {"SetTrigger = taken", "All = 1"});
  // "All of none" is true, so the trigger is set. It happens on a false activation, so the flag
  // does not gate this behaviour.
  all->Activate(false);
  EXPECT_TRUE(Trigger("taken"));
}

TEST_F(MatchBehavioursTest, TheReservesModuleSetsTheFactionAndItsNodes) {
  struct Case {
    const char* word;
    int32_t mode;
  };
  // The words are matched without regard to case, and an unknown word falls to mode 2, the same as
  // "never".
  const Case cases[] = {{"first", 0}, {"LAST", 1}, {"never", 2}, {"sometimes", 2}};
  // Starting from 1 makes the first case, mode 0, a real change rather than a value that was there
  // already.
  allies_->reserves_mode = 1;
  CSpawnNode node;
  node.name_hash = CrcStringConst("node_1");
  CSpawnManager::Get().spawn_nodes = {&node};
  int index = 0;
  for (const Case& c : cases) {
    auto* module = Load<CAddModule_Reserves>(
        "[CAddModule_ReservesDescriptor]", ("reserves" + std::to_string(index++)).c_str(),
        {"Faction = Allies", std::string("ReservesSpawning = ") + c.word, "InitialReserves = -4", "ReservesOnKill = 1",
         "FodderGroup = fodder", "GenericString = node_1", "GenericString = nowhere"});
    module->Activate(true);
    EXPECT_EQ(allies_->reserves_mode, c.mode) << c.word;
  }
  // The record asked for -4; as with the count rule, a negative amount is stored as -1, unlimited.
  EXPECT_EQ(allies_->reserves, -1);
  EXPECT_EQ(allies_->reserves_on_kill, 1);
  // "nowhere" names no spawn node and is passed over, while node_1 beside it in the list is still
  // set.
  EXPECT_EQ(node.reserves_faction, kAllies);
  EXPECT_EQ(node.fodder_group, CrcStringConst("fodder"));
  // The nodes are set even when no faction has the name.
  Load<CAddModule_Reserves>("[CAddModule_ReservesDescriptor]", "lost", {"Faction = Nobody", "GenericString = node_1"})
      ->Activate(true);
  EXPECT_EQ(node.reserves_faction, CrcStringConst("Nobody"));
  // The last record names no fodder group, and that absence overwrites the earlier "fodder" with
  // 0.
  EXPECT_EQ(node.fodder_group, 0u);
  // The node is a local object, so the manager's pointer to it has to go before the scope ends.
  CSpawnManager::Get().spawn_nodes.clear();
}

TEST_F(MatchBehavioursTest, TheExplosivesBlockAndTheTimerRecordAreReadFieldByField) {
  uint8_t block_bytes[kExplosivesBlockBytes] = {};
  // Byte i holds i + 1, so a field's value tells which offset it was read from. The first word
  // takes bytes 1 to 4, lowest first, and reads 0x04030201; the byte at offset 40 reads 41 and the
  // one at offset 46 reads 47. A field moved by even one byte would fail.
  for (uint32_t i = 0; i < kExplosivesBlockBytes; ++i) block_bytes[i] = static_cast<uint8_t>(i + 1);
  ExplosivesBlock block;
  ASSERT_TRUE(ReadExplosivesBlock(block_bytes, kExplosivesBlockBytes, &block));
  EXPECT_EQ(block.targets_at_start, 0x04030201);
  EXPECT_EQ(block.needs_explosives_message, 0x14131211u);
  EXPECT_EQ(block.winning_faction, 0x28272625u);
  EXPECT_EQ(block.infinite_explosives, 41);
  EXPECT_EQ(block.targets_as_secondaries, 47);
  uint8_t again[kExplosivesBlockBytes];
  WriteExplosivesBlock(block, again);
  // Writing the block back must give the same bytes, which also covers the fields not checked by
  // name above.
  EXPECT_EQ(std::vector<uint8_t>(again, again + kExplosivesBlockBytes),
            std::vector<uint8_t>(block_bytes, block_bytes + kExplosivesBlockBytes));
  // A buffer one byte short is refused rather than read in part.
  EXPECT_FALSE(ReadExplosivesBlock(block_bytes, kExplosivesBlockBytes - 1, &block));

  // The numbered message keys land in arrays counted from 0: "Msg1Time" goes to index 0 and
  // "Msg2Time" to index 1. Each message is given different keys, so that swapped indices would
  // show.
  auto* timer = Load<CAddModule_Timer>("[CAddModule_TimerDescriptor]", "clock",
                                       {"Lifetime = 125", "EndTrigger = time_up", "Msg1Time = 60", "Msg2Time = 10",
                                        "Msg1Key = msg.one", "Msg2Cinema = cine", "Msg2Highlight = 1"});
  ASSERT_NE(timer, nullptr);
  uint8_t timer_bytes[kModeTimerRecordBytes];
  WriteModeTimerRecord(timer->Record(), timer_bytes);
  ModeTimerRecord read;
  ASSERT_TRUE(ReadModeTimerRecord(timer_bytes, kModeTimerRecordBytes, &read));
  EXPECT_EQ(read.lifetime, 125.0f);
  EXPECT_EQ(read.end_trigger, CrcStringConst("time_up"));
  EXPECT_EQ(read.message_time[1], 10.0f);
  EXPECT_EQ(read.message_key[0], CrcStringConst("msg.one"));
  EXPECT_EQ(read.message_cinematic[1], CrcStringConst("cine"));
  // The record has no highlight key for the first message, so its flag stays 0 while the second
  // one is 1.
  EXPECT_EQ(read.message_highlight[0], 0);
  EXPECT_EQ(read.message_highlight[1], 1);
  EXPECT_EQ(timer_bytes[42], 0);  // the shown marks
  EXPECT_FALSE(ReadModeTimerRecord(timer_bytes, kModeTimerRecordBytes - 1, &read));

  // Activated, it makes a running timer object that holds the record.
  EXPECT_TRUE(timer->OnActivate());
  // The timer object is registered under the record's own name hash. The dynamic cast gives null
  // if an object of another kind has that name.
  auto* clock = dynamic_cast<CModeTimer*>(CScriptManager::Get().GameModeRegistry().FindByName(timer->NameHash()));
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->IsEnabled());
  // The clock starts with the full lifetime left.
  EXPECT_EQ(clock->time_left, 125.0f);
  EXPECT_EQ(clock->end_trigger, CrcStringConst("time_up"));
  EXPECT_EQ(clock->message_key[0], CrcStringConst("msg.one"));
  EXPECT_EQ(clock->message_time[1], 10.0f);
}

TEST_F(MatchBehavioursTest, CaptureAndExplosivesModulesAreAddedOnTrueAndDecideTheMatch) {
  auto* capture = Load<CAddModule_Capture>("[CAddModule_CaptureDescriptor]", "capture", {"GenericString = flag_a"});
  capture->Activate(false);
  // A false activation adds no module, unlike the slot-taken record, which acts on both.
  EXPECT_EQ(Registry().ModuleCount(), 0u);
  capture->Activate(true);
  ASSERT_EQ(Registry().ModuleCount(), 1u);
  // The static cast checks nothing, so it relies on the capture module being the one module
  // present, as asserted just before.
  auto* module = static_cast<CModule_Capture*>(Registry().Modules()[0].get());
  // The record gives no numbers, so these are the values it falls back on: one object at the start
  // and one to win.
  EXPECT_EQ(module->objects_at_start, 1);
  EXPECT_EQ(module->objects_to_win, 1);
  // "flag_a" names no flag stand: the module keeps none.
  EXPECT_TRUE(module->stands.empty());
  // A capture by an Axis unit wins the match at the next check.
  Score(kScoreCapture, kAxis);
  Score(kScoreReinforcement, kAllies);  // not a capture
  // The module does not judge the match at every update. After the first 0.5 s nothing has been
  // decided, and the second update, which completes one second, sets the win trigger.
  Registry().Update(0.5f);
  EXPECT_FALSE(Trigger("axis_win"));
  Registry().Update(0.5f);
  EXPECT_TRUE(Trigger("axis_win"));
  // The Allies' reinforcement score must not count towards a capture win.
  EXPECT_FALSE(Trigger("allies_win"));
  EXPECT_TRUE(module->IsOver());

  // Explosives: every listed explosive target that exists, all active when
  // more are asked for than listed; a name of another kind is skipped.
  CModeObject* first = Registry().CreateObject(kModeExplosiveTarget);
  CModeObject* second = Registry().CreateObject(kModeExplosiveTarget);
  Registry().CreateObject(kModeFlag)->name_hash = CrcStringConst("a_flag");
  first->name_hash = CrcStringConst("target_1");
  second->name_hash = CrcStringConst("target_2");
  Load<CAddModule_Explosives>("[CAddModule_ExplosivesDescriptor]", "blast",
                              {"TargetsAtStart = 5", "TargetsToWin = 2", "WinningFaction = Allies",
                               "GenericString = target_1", "GenericString = missing", "GenericString = a_flag",
                               "GenericString = target_2"})
      ->Activate(true);
  // The capture module is still registered, so the explosives module is the second entry; the
  // unchecked cast below depends on that order.
  ASSERT_EQ(Registry().ModuleCount(), 2u);
  const auto* explosives = static_cast<const CModule_Explosives*>(Registry().Modules()[1].get());
  // Four names go in and two ids come out, in the order of the record: "missing" finds nothing and
  // "a_flag" is a flag.
  EXPECT_EQ(explosives->targets, (std::vector<int32_t>{first->id, second->id}));
  EXPECT_EQ(explosives->block.winning_faction, kAllies);
  // Five targets were asked for at the start and two exist, so the number is capped and both are
  // switched on.
  EXPECT_TRUE(first->IsEnabled());
  EXPECT_TRUE(second->IsEnabled());
  // The hill-control record adds nothing.
  Load<CAddModule_KOH>("[CAddModule_KOHDescriptor]", "koh", {})->Activate(true);
  EXPECT_EQ(Registry().ModuleCount(), 2u);
}

TEST_F(MatchBehavioursTest, TicketTriggersCompareTheSlotElseTheFactionsReserves) {
  struct Case {
    int32_t count;
    int32_t value;
    bool at_least, equal, at_most;
  };
  // A count of -1 is unlimited, so it is at least 5 and not at most 5, although -1 is the smaller
  // number. Compared with -1 it is equal, and all three comparisons hold.
  const Case cases[] = {{-1, 5, true, false, false}, {5, 5, true, true, true}, {4, 5, false, false, true},
                        {-1, -1, true, true, true}, {0, 0, true, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(CompareMatchCount(c.count, kCompareAtLeast, c.value), c.at_least) << c.count << " " << c.value;
    EXPECT_EQ(CompareMatchCount(c.count, kCompareEqual, c.value), c.equal) << c.count << " " << c.value;
    EXPECT_EQ(CompareMatchCount(c.count, kCompareAtMost, c.value), c.at_most) << c.count << " " << c.value;
    // A comparison that is none of the three known hashes is false for every case in the table.
    EXPECT_FALSE(CompareMatchCount(c.count, 0x1234u, c.value));
  }
  // The limit is "at most 1", so 2 tickets keep the trigger off and 1 ticket turns it on.
  slot_->tickets = 2;
  Load<CCreateTicketTrigger>("[CCreateTicketTriggerDescriptor]", "low",
                             {"ManualTrigger = tickets_low", "Slot = slot_a", "CompareType = <=", "Value = 1"})
      ->Activate(true);
  Step();
  EXPECT_FALSE(Trigger("tickets_low"));
  slot_->tickets = 1;
  Step();
  EXPECT_TRUE(Trigger("tickets_low"));
  slot_->tickets = 4;
  Step();
  EXPECT_FALSE(Trigger("tickets_low"));  // written at every update
  // "Slot" naming a faction compares its reserves.
  axis_->reserves = 0;
  Load<CCreateTicketTrigger>("[CCreateTicketTriggerDescriptor]", "axis_out",
                             {"ManualTrigger = scored", "Slot = Axis", "CompareType = equal", "Value = 0"})
      ->Activate(true);
  Step();
  Step();
  EXPECT_TRUE(Trigger("scored"));
}

TEST_F(MatchBehavioursTest, VersusTriggersScanEveryThirtiethUpdateAndCountEachKillOnce) {
  CCore killer(CrcStringConst("killer"), nullptr);
  CCore victim(CrcStringConst("victim"), nullptr);
  killer.faction = kAllies;
  victim.faction = kAxis;
  auto kill = [&](float time) {
    // Only the time varies between the kills; it is what the trigger uses to tell new kills from
    // those it has counted.
    auto action = std::make_unique<CKillScoreAction>(kScoreKill, time);
    action->acting_unit = &killer;
    action->affected_unit = &victim;
    CScoreKeeper::Get().AdoptAction(std::move(action));
  };
  // Scored before the trigger is active, and still counted by its first scan.
  kill(1.0f);
  auto* vs = Load<CCreateVSTrigger>("[CCreateVSTriggerDescriptor]", "vs",
                                    {"ManualTrigger = vs", "Killers = Allies", "Targets = Axis", "Value = 3"});
  vs->Activate(true);
  EXPECT_EQ(LiveOf(vs, CCreateVSTrigger::kUpdateCallback), 1u);
  // The updates themselves, as the script manager runs them.
  EXPECT_TRUE(vs->Update());
  EXPECT_EQ(vs->KillCount(), 1);  // the first update scans
  kill(1.0f);                     // the time already seen: never counted
  kill(2.0f);
  // The first update scanned, so the next scan is 30 updates later. These 29 leave the count at 1
  // although a new kill is waiting.
  for (int i = 0; i < 29; ++i) EXPECT_TRUE(vs->Update());
  EXPECT_EQ(vs->KillCount(), 1);
  EXPECT_TRUE(vs->Update());
  // Up to now the latest time seen was 1.0. The scan takes the kill at 2.0 and passes over the
  // second one at 1.0, so the count is 2 and not 3.
  EXPECT_EQ(vs->KillCount(), 2);
  EXPECT_FALSE(Trigger("vs"));
  kill(3.0f);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(vs->Update());
  EXPECT_EQ(vs->KillCount(), 3);
  // The third counted kill reaches "Value = 3", and the trigger is set by the scan that finds it.
  EXPECT_TRUE(Trigger("vs"));
  // Each activation starts one more update.
  vs->Activate(true);
  EXPECT_EQ(LiveOf(vs, CCreateVSTrigger::kUpdateCallback), 2u);
}

TEST_F(MatchBehavioursTest, ScoreTriggersCountTheFactionsEventsAndRibbonsKeepTheirFirstName) {
  Score(kScoreKill, kAllies, kAxis);
  Score(kScoreIncapacitation, kAllies, kAllies);
  Score(kScoreCasualtyEvacuation, kAxis, kAllies);
  // Kills take in incapacitations and hits on the faction's own side: one kill on the Axis and one
  // incapacitated ally make 2.
  EXPECT_EQ(CCreateScoreTrigger::CountEvent(kAllies, kScoreEventKills), 2);
  // The incapacitated ally drops out here, because the side hit has to differ from the side
  // acting.
  EXPECT_EQ(CCreateScoreTrigger::CountEvent(kAllies, kScoreEventEnemyKills), 1);
  // An evacuation counts for the faction of the one evacuated. The Axis acted in it, but the
  // affected side is the Allies.
  EXPECT_EQ(CCreateScoreTrigger::CountEvent(kAllies, kScoreEventEvacuations), 1);
  EXPECT_EQ(CCreateScoreTrigger::CountEvent(kAxis, kScoreEventKills), 0);
  Load<CCreateScoreTrigger>("[CCreateScoreTriggerDescriptor]", "score",
                            {"ManualTrigger = scored", "Faction = Allies", "ScoreEvent = kills", "Value = 2"})
      ->Activate(true);
  // This record's event word is unknown; it writes to a trigger of its own so that it cannot be
  // confused with the record above.
  auto* odd = Load<CCreateScoreTrigger>("[CCreateScoreTriggerDescriptor]", "odd",
                                        {"ManualTrigger = taken", "Faction = Allies", "ScoreEvent = other"});
  odd->Activate(true);
  Step();
  Step();
  EXPECT_TRUE(Trigger("scored"));
  EXPECT_FALSE(Trigger("taken"));  // an unknown event never fires and keeps running
  EXPECT_EQ(LiveOf(odd, CCreateScoreTrigger::kUpdateCallback), 1u);
  // The faction target's id wraps as an unsigned word.
  EXPECT_EQ(CCreateScoreTrigger::CountEvent(0xFFFFFFF0u, kScoreEventKills), 0);

  Load<CCreateRibbon>("[CCreateRibbonDescriptor]", "first", {"RibbonDesc = ribbon.first", "RibbonID = 2"})
      ->Activate(true);
  Load<CCreateRibbon>("[CCreateRibbonDescriptor]", "second", {"RibbonDesc = ribbon.second", "RibbonID = 2"})
      ->Activate(true);
  Load<CCreateRibbon>("[CCreateRibbonDescriptor]", "outside", {"RibbonDesc = ribbon.out", "RibbonID = 8"})
      ->Activate(true);
  // Slot 2 was filled by the first record, so the second one with the same id is dropped instead
  // of replacing it.
  EXPECT_EQ(CScoreKeeper::Get().GetRibbon(2), CrcStringConst("ribbon.first"));
  // Id 8 lies outside the ribbon slots and is ignored, which leaves one slot set after three
  // records.
  EXPECT_EQ(CScoreKeeper::Get().CountRibbonSlotsSet(), 1);
}

TEST_F(MatchBehavioursTest, HillRecordsReadTheirKeywordsAndMakeOneHill) {
  struct Case {
    const char* word;
    int32_t condition;
  };
  // Case does not matter here either, but an unknown word falls to condition 0, "contested", where
  // the reserves module's unknown word falls to "never".
  const Case cases[] = {{"contested", 0}, {"OUTNUMBER", 1}, {"engaged", 2}, {"whatever", 0}};
  int index = 0;
  for (const Case& c : cases) {
    auto* hill = Load<CCreateHill>("[CCreateHillDescriptor]", ("hill" + std::to_string(index++)).c_str(),
                                   {std::string("ControlCondition = ") + c.word, "HillRadius = 4.5",
                                    "HillCenter = top", "CapturedTrigger = taken"});
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->Settings().condition, c.condition) << c.word;
    EXPECT_EQ(hill->Settings().radius, 4.5f);
  }
  auto* hill = Load<CCreateHill>("[CCreateHillDescriptor]", "the_hill", {"HillCenter = top", "HillRadius = 3"});
  hill->Activate(true);
  hill->Activate(true);  // the hill of the name is made once
  int hills = 0;
  for (const auto& object : Registry().Objects()) hills += object->type_id == kModeHill ? 1 : 0;
  // The four records loaded in the loop were not activated and made no hill, so the one found
  // belongs to "the_hill".
  EXPECT_EQ(hills, 1);
  const CModeObject* made = Registry().FindByName(CrcStringConst("the_hill"));
  ASSERT_NE(made, nullptr);
  // The second activation finds the existing hill and adds its record to it, so the hill is single
  // but holds two records.
  EXPECT_EQ(static_cast<const CHill*>(made)->records.size(), 2u);
}

}  // namespace

// The target a record makes takes the record's settings; a record that
// names no owner leaves it open to every faction.
TEST_F(MatchBehavioursTest, AnExplosiveTargetRecordHandsItsSettingsToItsTarget) {
  auto* depot = Load<CCreateExplosiveTarget>(
      "[CCreateExplosiveTargetDescriptor]", "depot",
      {"DetonationsRequired = 2", "UseDetonationTimer = 1", "DetonationTimer = 7.5", "Owner = Axis", "CanDisarm = 1",
       "RunToPos = 1", "DepleteInventory = 0", "TargetDestroyed = depot_gone", "CursorArea = depot_box",
       "ViewArea = depot_view"});
  // A record without keys shows the defaults, for comparison with the fully keyed one above.
  auto* cache = Load<CCreateExplosiveTarget>("[CCreateExplosiveTargetDescriptor]", "cache", {});
  ASSERT_NE(depot, nullptr);
  ASSERT_NE(cache, nullptr);
  // The target is made when the record has been loaded; no activation is involved.
  depot->OnLoaded();
  cache->OnLoaded();
  // The target carries the record's name hash, which is how it is found again. The cast gives null
  // for an object of another kind.
  auto* target = dynamic_cast<CExplosiveTarget*>(Registry().FindByName(depot->NameHash()));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->detonations_required, 2);
  EXPECT_EQ(target->use_detonation_timer, 1);
  EXPECT_EQ(target->detonation_timer, 7.5f);
  EXPECT_EQ(target->owner_faction, CrcStringConst("Axis"));
  EXPECT_EQ(target->can_disarm, 1);
  EXPECT_EQ(target->run_to_position, 1);
  // The default is 1, as the record without keys shows below, so this 0 proves that the key was
  // read.
  EXPECT_EQ(target->deplete_inventory, 0);
  EXPECT_EQ(target->target_destroyed_trigger, CrcStringConst("depot_gone"));
  EXPECT_EQ(target->cursor_area, CrcStringConst("depot_box"));
  EXPECT_EQ(target->view_area, CrcStringConst("depot_view"));
  // This is the running count and starts at 0, separate from the 2 detonations required.
  EXPECT_EQ(target->detonations, 0);
  auto* open = dynamic_cast<CExplosiveTarget*>(Registry().FindByName(cache->NameHash()));
  ASSERT_NE(open, nullptr);
  // Without an "Owner" key the field holds the any-faction mark.
  EXPECT_EQ(open->owner_faction, kModeAnyFaction);
  EXPECT_EQ(open->deplete_inventory, 1);
}
