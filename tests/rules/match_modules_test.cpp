// The explosives and capture modules of a match: the random picks and
// their draws, the explosives handed out at the start, destroyed targets
// counted to the win, the stands that take the capture settings, the
// flag-carrier marks, the once-a-second victory check with its message, and
// both modules through the registry's snapshot passes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "input/order_cursors.h"
#include "rules/faction_manager.h"
#include "rules/match_modules.h"
#include "rules/score_keeper.h"
#include "rules/score_targets.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/mode_registry_round_trip.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/script_test_support.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/explosives.h"
#include "world/flag.h"

namespace {

// The tests run the explosives and capture modules inside the live game-mode registry: they create
// objects there, add a module, call its Start and then step Registry().Update with chosen times. A
// win is read from the manual trigger that each faction names as its own, so the factions and the
// triggers must exist before a module can win. Random picks are checked by putting the shared
// generator into a known state and stepping a separate CRandom from the same state beside it. The
// managers are singletons, so each test has to begin and end with them reset.
constexpr uint32_t kModuleAllies = CrcStringConst("Allies");
constexpr uint32_t kModuleAxis = CrcStringConst("Axis");
constexpr uint32_t kModuleSappers = CrcStringConst("sappers");
constexpr uint32_t kModuleTrained = CrcStringConst("trained");

class MatchModulesTest : public ScriptCoreTest {
 protected:
  // Builds the two factions a match can be won for. The hash given to CreateFaction and the name
  // given to AddManual must agree, since Trigger() looks for the win under that name.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    Registry().Reset();
    Registry().loading = 0;
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CGroupManager::Get().Reset();
    const uint32_t none[kFireTeams] = {};
    CFactionManager::Get().CreateFaction(kModuleAllies, CList<uint32_t>{}, 1, none, 0, CrcStringConst("allies_win"), 0,
                                         false);
    CFactionManager::Get().CreateFaction(kModuleAxis, CList<uint32_t>{}, 1, none, 0, CrcStringConst("axis_win"), 0, false);
    for (const char* name : {"allies_win", "axis_win"}) AddManual(name);
    // The tests overwrite the state of a generator shared by the whole process. TearDown puts this
    // value back, so later tests draw as if these had not run.
    saved_state_ = Generator().GetState();
  }
  void TearDown() override {
    Generator().SetState(saved_state_);
    // The fixture owns these records and the player manager only lists them. Each one leaves the
    // manager's list before it is deleted, so the list never holds a dangling pointer.
    for (CPlayerRecord* record : added_players_) {
      auto& records = CPlayerManager::Get().records;
      for (size_t i = 0; i < records.size(); ++i)
        if (records[i] == record) records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
      delete record;
    }
    Registry().Reset();
    CCommandCursor::Get().targets.clear();
    CGroupManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CFactionManager::Get().Reset();
    ScriptCoreTest::TearDown();
  }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  // The modules draw from the AI generator. Setting its state fixes their picks, and reading it
  // afterwards shows how many draws they took.
  static CRandom& Generator() { return CGameRandom::Get().Generator(CGameRandom::kAI); }
  // The value starts as false, so a look-up that writes nothing reads as a trigger that is not
  // set.
  static bool Trigger(const char* name) {
    bool value = false;
    CManualTrigger::GetValueByName(CrcString(0, name), value);
    return value;
  }
  // The registry creates and keeps the object, so the pointer is good only until the next Reset.
  // The cast relies on the kind passed to CreateObject.
  static CExplosiveTarget* Target(const char* name, int32_t required = 1) {
    auto* target = static_cast<CExplosiveTarget*>(Registry().CreateObject(kModeExplosiveTarget));
    target->name_hash = CrcString(0, name);
    target->detonations_required = required;
    return target;
  }
  static CFlagStand* Stand(const char* name) {
    auto* stand = static_cast<CFlagStand*>(Registry().CreateObject(kModeFlagStand));
    stand->name_hash = CrcString(0, name);
    return stand;
  }
  // The module lists its targets by id, not by pointer. It is returned before Start, so a test can
  // still change the block; the winner is the Allies unless the test says otherwise.
  static CModule_Explosives* Explosives(const std::vector<CExplosiveTarget*>& targets, int32_t at_start,
                                        int32_t to_win) {
    CModule_Explosives* module = Registry().AddExplosivesModule();
    module->block.targets_at_start = at_start;
    module->block.targets_to_win = to_win;
    module->block.winning_faction = kModuleAllies;
    for (const CExplosiveTarget* target : targets) module->targets.push_back(target->id);
    return module;
  }
  // Configure turns the name hashes into stand ids at once, so the stands must be in the registry
  // before this is called.
  static CModule_Capture* Capture(const CaptureModuleSettings& settings, const std::vector<uint32_t>& names) {
    CModule_Capture* module = Registry().AddCaptureModule();
    module->Configure(settings, names);
    return module;
  }
  // A score action of the kind credited to the faction.
  static void Score(int32_t kind, uint32_t faction) {
    // The keeper takes ownership of both the target and the action. The target is adopted first,
    // because the action refers to it through what AdoptTarget returns.
    CScoreKeeper& keeper = CScoreKeeper::Get();
    auto action = std::make_unique<CScoreAction>(kind, 1.0f);
    action->acting = keeper.AdoptTarget(std::make_unique<CScoreTarget>(keeper.TakeTargetId(), kTargetFaction, faction));
    keeper.AdoptAction(std::move(action));
  }
  // The record goes into two lists: the manager's, where the module finds it by player id, and the
  // fixture's, from which TearDown removes and deletes it.
  CPlayerRecord* AddPlayer(int32_t player_id) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = player_id;
    CPlayerManager::Get().records.push_back(record);
    added_players_.push_back(record);
    return record;
  }

  std::vector<CPlayerRecord*> added_players_;
  uint32_t saved_state_ = 0;
};

// The pick draws once per round while candidates remain: three targets and
// TargetsAtStart 5 take three draws and leave all three active; the index
// is the high word of state x count.
TEST_F(MatchModulesTest, TheExplosivesStartDrawsOncePerRoundWhileTargetsRemain) {
  struct Case {
    int32_t at_start;
    uint32_t state;
    int active;
    int draws;
  };
  // Active targets and draws both equal at_start held to the range 0 to 3: 5 gives 3, 1 gives 1,
  // and -2 gives 0 rather than an error.
  const Case cases[] = {{5, 0u, 3, 3}, {3, 77u, 3, 3}, {1, 0u, 1, 1}, {0, 5u, 0, 0}, {-2, 5u, 0, 0}};
  for (const Case& c : cases) {
    Registry().Reset();
    Registry().loading = 0;
    std::vector<CExplosiveTarget*> targets = {Target("t1"), Target("t2"), Target("t3")};
    targets[1]->Enable();  // the start deactivates it first
    // A count left from before must not survive the start. The rows with no rounds check this too:
    // there the target ends up inactive and at 0 although nothing was picked.
    targets[1]->detonations = 4;
    CModule_Explosives* module = Explosives(targets, c.at_start, 1);
    Generator().SetState(c.state);
    CRandom expected(c.state);
    module->Start();
    int active = 0;
    for (const CExplosiveTarget* target : targets) active += target->IsEnabled() ? 1 : 0;
    EXPECT_EQ(active, c.active) << c.at_start;
    EXPECT_EQ(targets[1]->detonations, 0);
    // Stepping the second generator by the expected number of draws and comparing states catches
    // one draw too many or too few, even when the picked targets would look right.
    for (int i = 0; i < c.draws; ++i) expected.NextU32();
    EXPECT_EQ(Generator().GetState(), expected.GetState()) << c.at_start;
    EXPECT_EQ(module->won, 0);
  }
  // State 0 with three candidates: the first draw gives index 0.
  Registry().Reset();
  Registry().loading = 0;
  std::vector<CExplosiveTarget*> targets = {Target("t1"), Target("t2"), Target("t3")};
  Generator().SetState(0);
  Explosives(targets, 1, 1)->Start();
  EXPECT_TRUE(targets[0]->IsEnabled());
  // The same state picks the same target on every console.
  for (int run = 0; run < 2; ++run) {
    for (CExplosiveTarget* target : targets) target->Disable();
    Generator().SetState(0x9E3779B9u);
    Registry().Modules().back()->Start();
    // The inner sum is one step of the generator. It is widened to 64 bits before the multiply by
    // 3, so the shift can take the high word as an index from 0 to 2: a step result of 0x80000000
    // would give 0x180000000 >> 32 = 1.
    EXPECT_TRUE(targets[(uint64_t{0x9E3779B9u * CRandom::kMultiplier + CRandom::kIncrement} * 3) >> 32]->IsEnabled());
  }
}

TEST_F(MatchModulesTest, TheEquippedGetOneExplosiveAndTheTrainedTheirFlag) {
  CCore holder(CrcStringConst("holder"), nullptr);
  CCore empty(CrcStringConst("empty"), nullptr);
  CCore trained(CrcStringConst("student"), nullptr);
  auto* carried = static_cast<CExplosiveItem*>(Registry().CreateObject(kModeExplosiveItem));
  carried->Attach(holder.GetInventory());
  CGroupManager::Group& sappers = CGroupManager::Get().GetOrCreateGroup(kModuleSappers);
  sappers.AddUnit(&holder);
  sappers.AddUnit(&empty);
  CGroupManager::Get().GetOrCreateGroup(kModuleTrained).AddUnit(&trained);
  // With no targets and none to activate, the start has only the two groups to deal with.
  CModule_Explosives* module = Explosives({}, 0, 1);
  module->block.equipped_group = kModuleSappers;
  module->block.trained_group = kModuleTrained;
  module->block.explosives_at_caches = 1;
  module->Start();
  // The holder keeps his one explosive and his flag.
  EXPECT_EQ(CountItemsOfType(holder.FindInventory(), kModeExplosiveItem), 1);
  EXPECT_EQ(holder.explosive_carrier, 0);
  ASSERT_EQ(CountItemsOfType(empty.FindInventory(), kModeExplosiveItem), 1);
  const CModeItem* handed = FindItemOfType(empty.FindInventory(), kModeExplosiveItem);
  EXPECT_TRUE(handed->IsEnabled());
  EXPECT_EQ(handed->Holder(), empty.FindInventory());
  EXPECT_EQ(empty.explosive_carrier, 1);
  EXPECT_EQ(trained.explosive_carrier, 1);
  // Being trained sets the carrier flag and nothing else; no item was handed over, so no inventory
  // exists for this unit.
  EXPECT_EQ(trained.FindInventory(), nullptr);
  // A second start hands out nothing more.
  module->Start();
  // The start looks into the inventory before handing anything out. After the first start this
  // unit is in the same position as the holder, so the count stays at 1.
  EXPECT_EQ(CountItemsOfType(empty.FindInventory(), kModeExplosiveItem), 1);
  // Groups that do not exist are skipped.
  module->block.equipped_group = CrcStringConst("nobody");
  module->block.trained_group = 0;
  // The number of registry objects is compared as well, since an item made for a missing group
  // would belong to nobody and show in no inventory.
  const uint32_t objects = Registry().ObjectCount();
  module->Start();
  EXPECT_EQ(Registry().ObjectCount(), objects);
}

TEST_F(MatchModulesTest, DestroyedTargetsAreCountedAndTheWinIsSetOnce) {
  CExplosiveTarget* first = Target("t1", 2);
  CExplosiveTarget* second = Target("t2", 1);
  CModule_Explosives* module = Explosives({first, second}, 2, 2);
  module->Start();
  // The counts are set directly instead of planting charges. A target counts as destroyed once its
  // detonations reach detonations_required: here 1 of 2 does not, while the second target's 1 of 1
  // does.
  first->detonations = 1;  // one of two: not yet destroyed
  second->detonations = 1;
  Registry().Update(0.1f);
  EXPECT_EQ(module->CountDestroyed(), 1);
  EXPECT_FALSE(Trigger("allies_win"));
  EXPECT_EQ(module->won, 0);
  first->detonations = 2;
  Registry().Update(0.1f);
  EXPECT_TRUE(Trigger("allies_win"));
  EXPECT_EQ(module->won, 1);
  // Won: the trigger is not set again.
  CManualTrigger::SetByName(CrcStringConst("allies_win"), false, 0);
  Registry().Update(0.1f);
  EXPECT_FALSE(Trigger("allies_win"));

  // TargetsToWin 0 wins at the first update; a faction that does not exist
  // still marks the module won.
  CModule_Explosives* empty = Explosives({}, 0, 0);
  empty->block.winning_faction = CrcStringConst("nobody");
  empty->Start();
  Registry().Update(0.1f);
  EXPECT_EQ(empty->won, 1);
  EXPECT_FALSE(Trigger("axis_win"));
}

TEST_F(MatchModulesTest, TheCaptureModuleTakesOnlyStandsAndHandsThemItsSettings) {
  CFlagStand* stand = Stand("stand_a");
  // This name is found in the registry but belongs to a flag, so the module has to check the kind
  // of an object and not just whether the name exists.
  Registry().CreateObject(kModeFlag)->name_hash = CrcStringConst("not_a_stand");
  CaptureModuleSettings s;
  s.objects_at_start = 0;
  s.dropped_trigger = CrcStringConst("dropped");
  s.picked_up_trigger = CrcStringConst("picked");
  s.captured_trigger = CrcStringConst("captured");
  s.capture_on_collection = 1;
  s.no_drop = 1;
  s.show_dropped_objective = 1;
  s.dropped_objective_message = CrcStringConst("dropped.objective");
  s.collected_message = CrcStringConst("collected");
  s.captured_message = kModeNoneName;  // "<None>": not present
  s.dropped_message = CrcStringConst("dropped.msg");
  s.carried_message = 0;  // absent: present
  s.capture_count_message = kModeNoneName;
  CModule_Capture* module = Capture(s, {CrcStringConst("missing"), CrcStringConst("not_a_stand"),
                                        CrcStringConst("stand_a")});
  EXPECT_EQ(module->stands, std::vector<int32_t>{stand->id});
  const FlagParameters& p = stand->flag_parameters;
  EXPECT_EQ(p.dropped_trigger, s.dropped_trigger);
  EXPECT_EQ(p.picked_up_trigger, s.picked_up_trigger);
  EXPECT_EQ(p.captured_trigger, s.captured_trigger);
  EXPECT_EQ(p.capture_on_collection, 1);
  EXPECT_EQ(p.no_drop, 1);
  EXPECT_EQ(p.show_dropped_objective, 1);
  EXPECT_EQ(p.dropped_objective_key, s.dropped_objective_message);
  // The collected message reaches the stand under a different field name, inventory_key. The two
  // must be kept in step when either structure changes.
  EXPECT_EQ(p.inventory_key, s.collected_message);
  // The stand receives the "<None>" hash unchanged; the module records that the message is absent
  // by leaving its bit out of flags.
  EXPECT_EQ(p.captured_message, kModeNoneName);
  EXPECT_EQ(p.dropped_message, s.dropped_message);
  EXPECT_EQ(p.carried_message, 0u);
  // Present: carried (0), collected, dropped; not: captured, capture count.
  EXPECT_EQ(module->flags, kCaptureCarriedPresent | kCaptureCollectedPresent | kCaptureDroppedPresent |
                               kCaptureOnCollection);
  EXPECT_EQ(module->flags2, kCaptureNoDrop);
  // Configuring leaves a full second on the timer, so the first victory check cannot come in the
  // first frame.
  EXPECT_FLOAT_EQ(module->status_timer, 1.0f);
  EXPECT_FALSE(IsCaptureMessagePresent(CrcStringConst("<None>")));
  EXPECT_TRUE(IsCaptureMessagePresent(0));
}

TEST_F(MatchModulesTest, TheCaptureStartPutsFlagsOutAtRandomFreeStands) {
  struct Case {
    int32_t at_start;
    uint32_t state;
    int flags;
    int draws;
  };
  // Two stands: state 0 takes the first; more rounds than free stands draw
  // only while one is free.
  const Case cases[] = {{1, 0u, 1, 1}, {1, 0xC0000000u, 1, 1}, {2, 3u, 2, 2}, {5, 3u, 2, 2}, {0, 3u, 0, 0}};
  for (const Case& c : cases) {
    Registry().Reset();
    Registry().loading = 0;
    CFlagStand* a = Stand("a");
    CFlagStand* b = Stand("b");
    CaptureModuleSettings s;
    s.objects_at_start = c.at_start;
    CModule_Capture* module = Capture(s, {CrcStringConst("a"), CrcStringConst("b")});
    Generator().SetState(c.state);
    CRandom expected(c.state);
    // A temporary generator works out the expected stand, so that the one named expected is not
    // moved on before its draws are counted.
    const uint32_t first_pick = CRandom(c.state).NextBelow(2);
    module->Start();
    EXPECT_EQ((a->CurrentFlag() != nullptr ? 1 : 0) + (b->CurrentFlag() != nullptr ? 1 : 0), c.flags);
    // Which stand was picked can be seen only when a single flag is out; with two flags both
    // stands have one whatever the order.
    if (c.flags == 1) {
      EXPECT_NE((first_pick == 0 ? a : b)->CurrentFlag(), nullptr) << c.state;
    }
    for (int i = 0; i < c.draws; ++i) expected.NextU32();
    EXPECT_EQ(Generator().GetState(), expected.GetState()) << c.at_start;
    EXPECT_FALSE(module->IsOver());
  }
}

TEST_F(MatchModulesTest, CarriersAreMarkedEachFrameUntilTheMatchIsOver) {
  CPlayerRecord* record = AddPlayer(7);
  CCore unit(CrcStringConst("carrier"), nullptr);
  // The module gets from the carrying unit to the player record through this id, so it must equal
  // the one given to AddPlayer.
  unit.player_id = 7;
  CaptureModuleSettings s;
  s.objects_at_start = 0;
  s.objects_to_win = 1;
  CModule_Capture* module = Capture(s, {});
  module->Start();
  // The flag comes from no stand and the module lists none, yet its carrier is marked: the marks
  // follow the flags in the registry, not the module's stands.
  auto* flag = static_cast<CFlag*>(Registry().CreateObject(kModeFlag));
  flag->PickUp(&unit);
  Registry().Update(0.1f);
  EXPECT_EQ(record->flag_carrier, 1);
  flag->Drop();
  Registry().Update(0.1f);
  EXPECT_EQ(record->flag_carrier, 0);
  // A capture mid-second: the check at the second's end wins, for every
  // faction at the count in that pass, with the message for 3.0 s.
  flag->PickUp(&unit);
  Score(kScoreCapture, kModuleAxis);
  Score(kScoreCapture, kModuleAllies);
  Score(kScoreReinforcement, kModuleAllies);  // not a capture
  // The timer began at 1.0 and two frames of 0.1 have run. This step leaves 0.3, so no check is
  // made yet; the next step of 0.3 uses up the rest.
  Registry().Update(0.5f);
  EXPECT_FALSE(Trigger("axis_win"));
  EXPECT_FALSE(module->IsOver());
  Registry().Update(0.3f);
  EXPECT_TRUE(Trigger("axis_win"));
  EXPECT_TRUE(Trigger("allies_win"));
  EXPECT_TRUE(module->IsOver());
  EXPECT_STREQ(Registry().MessageText(), "Game over man! Game OVER!");
  EXPECT_FLOAT_EQ(Registry().MessageTimer(), 3.0f);
  // Over: the marks are no longer touched (the carrier here has no
  // soldier, so his flag fell at the first frame's object step).
  record->flag_carrier = 1;
  Registry().Update(0.1f);
  EXPECT_EQ(record->flag_carrier, 1);
}

TEST_F(MatchModulesTest, ObjectsToWinAtZeroEndsTheMatchAtTheFirstCheck) {
  CaptureModuleSettings s;
  s.objects_at_start = 0;
  s.objects_to_win = 0;
  CModule_Capture* module = Capture(s, {});
  module->Start();
  // The first 0.6 leaves 0.4 on the timer and the second passes zero. Both factions then have 0
  // captures, which meets a goal of 0, so both triggers are set.
  Registry().Update(0.6f);
  EXPECT_FALSE(module->IsOver());
  Registry().Update(0.6f);
  EXPECT_TRUE(Trigger("allies_win"));
  EXPECT_TRUE(Trigger("axis_win"));
}

// Both modules through the registry's snapshot: a loaded match keeps its
// targets, stands, counts and timers, so nobody wins a second after the load.
TEST_F(MatchModulesTest, BothModulesKeepTheirValuesThroughTheSnapshot) {
  CExplosiveTarget* target = Target("t1", 2);
  CFlagStand* stand = Stand("stand_a");
  CModule_Explosives* explosives = Explosives({target}, 1, 1);
  explosives->block.has_explosives_message = CrcStringConst("has");
  explosives->block.allow_disarming = 1;
  explosives->Start();
  CaptureModuleSettings s;
  s.objects_at_start = 1;
  s.objects_to_win = 3;
  s.captured_message = kModeNoneName;
  s.no_drop = 1;
  s.pickup_cinematic = CrcStringConst("grab");
  Capture(s, {CrcStringConst("stand_a")})->Start();
  // A quarter of a second is used up before saving, so a timer restored to its starting 1.0 can be
  // told from one that was really kept at 0.75.
  Registry().Update(0.25f);
  // The ids are copied now because the objects behind these pointers may not outlive the round
  // trip.
  const int32_t target_id = target->id, stand_id = stand->id;

  // A failed ASSERT inside the helper only returns from the helper. This wrapper also stops the
  // test, before the casts below could use modules that were not loaded.
  ASSERT_NO_FATAL_FAILURE(RoundTripModeRegistry(Registry(), 8192));
  ASSERT_EQ(Registry().ModuleCount(), 2u);
  // The casts depend on the load keeping the order in which the modules were added: explosives
  // first, then capture.
  const auto* explosives2 = static_cast<const CModule_Explosives*>(Registry().Modules()[0].get());
  const auto* capture2 = static_cast<const CModule_Capture*>(Registry().Modules()[1].get());
  EXPECT_EQ(explosives2->targets, std::vector<int32_t>{target_id});
  EXPECT_EQ(explosives2->block.targets_to_win, 1);
  EXPECT_EQ(explosives2->block.winning_faction, kModuleAllies);
  EXPECT_EQ(explosives2->block.has_explosives_message, CrcStringConst("has"));
  EXPECT_EQ(explosives2->block.allow_disarming, 1);
  // The owner is a pointer into the running program, so the load has to set it to the live
  // registry.
  EXPECT_EQ(explosives2->owner, &Registry());
  EXPECT_EQ(capture2->stands, std::vector<int32_t>{stand_id});
  EXPECT_EQ(capture2->objects_to_win, 3);
  EXPECT_EQ(capture2->objects_at_start, 1);
  EXPECT_EQ(capture2->pickup_cinematic, CrcStringConst("grab"));
  EXPECT_FLOAT_EQ(capture2->status_timer, 0.75f);
  // The captured message was "<None>", so its bit is clear. The carried message was left at its
  // default, which counts as present.
  EXPECT_EQ(capture2->flags & kCaptureCapturedPresent, 0);
  EXPECT_NE(capture2->flags & kCaptureCarriedPresent, 0);
  EXPECT_EQ(capture2->flags2, kCaptureNoDrop);
  // Twelve steps make 3 seconds, enough for several victory checks. Had a goal come back as 0, its
  // module would have won by the first of them.
  for (int i = 0; i < 12; ++i) Registry().Update(0.25f);
  EXPECT_FALSE(capture2->IsOver());
  EXPECT_FALSE(Trigger("allies_win"));
  EXPECT_FALSE(Trigger("axis_win"));
  EXPECT_EQ(explosives2->won, 0);
}

// A module's list naming an object of another kind (or none) refuses the
// load, naming the module.
TEST_F(MatchModulesTest, ASnapshotListingAnotherKindIsRefused) {
  for (bool capture : {false, true}) {
    Registry().Reset();
    Registry().loading = 0;
    CExplosiveTarget* target = Target("t1");
    CFlagStand* stand = Stand("s1");
    if (capture) {
      CaptureModuleSettings s;
      s.objects_at_start = 0;
      // Configure would have left the target out, so the wrong id is written into the finished
      // list. It names an object that exists, which leaves the kind as the only thing wrong.
      Capture(s, {CrcStringConst("s1")})->stands[0] = target->id;
    } else {
      Explosives({target}, 0, 1)->targets[0] = stand->id;
    }
    CBitBuffer values(8192);
    // Writing succeeds even with the wrong id in the list; the refusal is expected only from the
    // reading pass, 3.
    ASSERT_TRUE(Registry().Serialize(values, 2));
    ASSERT_TRUE(values.SetPosition(0));
    // The registry is emptied first, so the reading pass works on the objects in the buffer and
    // not on those still there from the writing.
    Registry().Reset();
    Registry().loading = 0;
    EXPECT_FALSE(Registry().Serialize(values, 3)) << capture;
  }
}

}  // namespace
