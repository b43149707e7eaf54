// The group-order kinds and the unit kinds on an empty level: the order
// records they fill and hand to the group manager, their saved shares, the
// cursor zones of the enter/exit kind, and the script lists of the
// activating and changing kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "input/order_cursors.h"
#include "ai/ai_messages.h"
#include "rules/faction_manager.h"
#include "script/actions/group_order_behaviours.h"
#include "script/actions/unit_behaviours.h"
#include "content/mission_source.h"
#include "rules/side_relations.h"
#include "script/npc/behaviour/custom_order.h"
#include "script/npc/behaviour/group_order_ex.h"
#include "script/npc/group_manager.h"
#include "script/npc/order_behaviours.h"
#include "script/npc/order_params.h"
#include "script/expression.h"
#include "script/manual_trigger.h"
#include "script_test_support.h"

namespace {

// Hash of the same text the records give as "Group = guards", so a lookup by this constant finds
// the group those records address.
constexpr uint32_t kGuards = CrcStringConst("guards");

// The group manager and the command cursor are singletons that outlive a test, so the fixture
// clears both before and after each one; otherwise an order or a zone from one test would show up
// in the next.
class GroupOrderBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CGroupManager::Get().ClearLevel();
    // This makes the script group only. FindGroupAI(kGuards) stays null until an order reaches the
    // group, and the tests below read that null as "no order given yet".
    CGroupManager::Get().GetOrCreateGroup(kGuards);
    CCommandCursor::Get().ResetLevelState();
    // The centre is x, y, z, but "half" gives only the x and z half extents. "half 4 6" is read
    // back below as 4, 3, 6, and the gate's "half 1 1" also has 3 for y, so the height does not
    // come from the text.
    LoadSource(
        "box GPS yard centre 2 0 3 half 4 6\n"
        "box GPS gate centre 9 0 9 half 1 1\n");
  }
  void TearDown() override {
    ScriptCoreTest::TearDown();
    CGroupManager::Get().ClearLevel();
    CCommandCursor::Get().ResetLevelState();
  }
  // Compiles the text and hands only the box chunks to the script manager; chunks with another tag
  // are skipped. The function must return void because ASSERT returns from it alone. A failure
  // here is still fatal within SetUp, so gtest skips the test body.
  static void LoadSource(const std::string& source) {
    std::vector<MissionChunk> chunks;
    std::string error;
    ASSERT_TRUE(CompileMissionSource(source, "orders", &chunks, &error)) << error;
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
  }
  // The live group the orders to the script group build.
  static const CGroupAI& Guards() { return *CGroupManager::Get().FindGroupAI(kGuards); }
  // The three waypoints keep their default values: the orders tested here depend only on whether a
  // path of that name exists.
  static void AddPath(const char* name) {
    CWaypointPath path;
    path.name_hash = CrcString(0, name);
    path.waypoints.resize(3);
    CScriptManager::Get().AddPath(std::move(path));
  }
};

// Each row loads a fresh record, enables it and compares the order that arrived at the live group
// with the row's numbers.
TEST_F(GroupOrderBehavioursTest, TheGroupOrderScriptFillsItsRecordAndDisablesItself) {
  AddPath("patrol");
  struct Case {
    std::vector<std::string> params;
    uint32_t kind;
    uint32_t move;
    uint32_t flee;
    uint32_t idle;
    uint32_t path;
    uint32_t idle_path;
    uint8_t emplaced;
  };
  const uint32_t kPatrol = CrcStringConst("patrol");
  const uint32_t kNowhere = CrcStringConst("nowhere");
  // HOLD and a record without an Order key both give kind 0, but only HOLD sets the flee word.
  // "follow" is accepted in lower case. "Crawl" ends at 2, the same as with no MoveType, and
  // UseEmplacedWeapon = 2 gives 0. The Path key has two outcomes: "patrol", a known path, lands in
  // idlePath and sets the idle kind, while "nowhere" stays in path and leaves idle at 0.
  const Case cases[] = {
      {{"Order = HOLD"}, 0, 2, 0xDF10EE67u, 0, 0, 0, 0},
      {{"Order = follow", "MoveType = SlowAdvance"}, 1, 1, 0, 0, 0, 0, 0},
      {{"Order = HOLD_STEAL", "MoveType = SlowEngage", "UseEmplacedWeapon = 1"}, 2, 0, 0, 0, 0, 0, 1},
      {{"MoveType = Crawl", "UseEmplacedWeapon = 2"}, 0, 2, 0, 0, 0, 0, 0},
      {{"Path = patrol"}, 0, 2, 0, kIdleWanderRun, 0, kPatrol, 0},
      {{"Path = nowhere"}, 0, 2, 0, 0, kNowhere, 0, 0},
  };
  // The rows share one group, so each order must overwrite the whole record of the one before: the
  // third row sets useEmplacedWeapon to 1 and the fourth expects 0 again.
  for (const Case& c : cases) {
    std::vector<std::string> params = {"Group = guards"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    auto* order = LoadBehaviourRecord<CGroupOrderScript>("[CGroupOrderScriptDescriptor]", "order", params);
    ASSERT_NE(order, nullptr);
    // No Step() is needed: the order is given inside this call, and the script has switched itself
    // off by the time it returns.
    order->SetEnabled(true);
    EXPECT_FALSE(order->IsEnabled()) << c.params.back();
    // Guards() dereferences the lookup without a check, so this assertion has to come before its
    // first use.
    ASSERT_NE(CGroupManager::Get().FindGroupAI(kGuards), nullptr);
    const COrderParams& given = Guards().order;
    EXPECT_EQ(given.orderKind, c.kind) << c.params.back();
    EXPECT_EQ(given.moveType, c.move) << c.params.back();
    EXPECT_EQ(given.flee, c.flee) << c.params.back();
    EXPECT_EQ(given.idle, c.idle) << c.params.back();
    EXPECT_EQ(given.path, c.path) << c.params.back();
    EXPECT_EQ(given.idlePath, c.idle_path) << c.params.back();
    EXPECT_EQ(given.useEmplacedWeapon, c.emplaced) << c.params.back();
    // The order's name is the hash of the record's own name, not of the value of its Order key.
    EXPECT_EQ(given.orderName, CrcStringConst("order"));
    EXPECT_EQ(given.hasArea, 0);
  }
}

TEST_F(GroupOrderBehavioursTest, AnAreaOfControlBecomesTheRecordsBox) {
  auto* order = LoadBehaviourRecord<CGroupOrderScript>(
      "[CGroupOrderScriptDescriptor]", "hold_yard", {"Group = guards", "Order = HOLD", "AreaOfControl = yard"});
  ASSERT_NE(order, nullptr);
  order->SetEnabled(true);
  const COrderParams& given = Guards().order;
  EXPECT_EQ(given.hasArea, 1);
  // The 4 and 6 are the yard's two written half extents, x and z; the 3 between them is the y
  // value the source text does not give.
  EXPECT_FLOAT_EQ(given.areaHalfExtents.x, 4.0f);
  EXPECT_FLOAT_EQ(given.areaHalfExtents.y, 3.0f);
  EXPECT_FLOAT_EQ(given.areaHalfExtents.z, 6.0f);
  // Row 3 of the matrix holds the translation, so columns 0 and 2 are the x and z of the centre "2
  // 0 3".
  EXPECT_FLOAT_EQ(given.areaTransform.At(3, 0), 2.0f);
  EXPECT_FLOAT_EQ(given.areaTransform.At(3, 2), 3.0f);
  // An area that names no box gives none.
  auto* nowhere = LoadBehaviourRecord<CGroupOrderScript>("[CGroupOrderScriptDescriptor]", "hold_none",
                                                         {"Group = guards", "AreaOfControl = nothing"});
  ASSERT_NE(nowhere, nullptr);
  nowhere->SetEnabled(true);
  // The previous order left hasArea at 1, so the 0 shows that the new order replaces the area too
  // instead of keeping the old one.
  EXPECT_EQ(Guards().order.hasArea, 0);
  EXPECT_EQ(Guards().order.orderName, CrcStringConst("hold_none"));
  // A group that does not exist gets no order.
  EXPECT_FALSE(CGroupManager::Get().AssignUnit(CrcStringConst("nobody"), given));
}

TEST_F(GroupOrderBehavioursTest, TheExtendedOrderGivesItsOrderWhenEnabledOrOnItsTriggerAndDisablesItself) {
  struct Case {
    std::vector<std::string> params;
    bool at_once;
    uint8_t area;
  } cases[] = {
      {{"Group = guards", "UseTrigger = 0", "AreaOfControl = yard"}, true, 1},
      {{"Group = guards", "AreaOfControl = nothing"}, true, 0},
      {{"Group = guards", "UseTrigger = 1", "Trigger = never_set"}, false, 0},
  };
  // The group manager is cleared for every row because a live group is the sign that an order was
  // given; the one made by an earlier row would make the waiting row look as if it had fired.
  for (const Case& c : cases) {
    CGroupManager::Get().ClearLevel();
    CGroupManager::Get().GetOrCreateGroup(kGuards);
    auto* order = LoadBehaviourRecord<CGroupOrderScriptEx>("[CGroupOrderScriptExDescriptor]", "order_ex", c.params);
    ASSERT_NE(order, nullptr);
    order->SetEnabled(true);
    const CGroupAI* live = CGroupManager::Get().FindGroupAI(kGuards);
    // Giving the order and switching off go together: a row given at once has a live group and a
    // disabled script, while the row waiting on "never_set" has no live group and stays enabled. A
    // missing UseTrigger key behaves like 0.
    EXPECT_EQ(live != nullptr, c.at_once) << c.params.back();
    EXPECT_EQ(order->IsEnabled(), !c.at_once) << c.params.back();
    if (live == nullptr) continue;
    EXPECT_EQ(live->order.orderName, CrcStringConst("order_ex"));
    EXPECT_EQ(live->order.hasArea, c.area);
    // The order keeps the record's defaults otherwise.
    EXPECT_EQ(live->order.goalsEnabled, 1);
    // No row has a MoveType key, so this is the extended order's own default.
    EXPECT_EQ(live->order.moveType, order_move::kSprint);
  }
}

// An order given on its list still holds the list's trigger, though nothing
// waits on it any longer; the reference passes carry that very expression
// into a fresh order of the kind, and are all the order saves.
TEST_F(GroupOrderBehavioursTest, AGivenOrderHandsOnItsTriggerThroughTheReferencePassesOnly) {
  AddManual("go");
  auto* order = LoadBehaviourRecord<CGroupOrderScriptEx>("[CGroupOrderScriptExDescriptor]", "waiting",
                                                         {"Group = guards", "UseTrigger = 1", "Trigger = go"});
  ASSERT_NE(order, nullptr);
  order->SetEnabled(true);
  ASSERT_EQ(CGroupManager::Get().FindGroupAI(kGuards), nullptr);
  // Kept only to compare addresses later: the test is about the identity of the expression, not
  // about its value.
  CExpression* held = order->HeldTrigger().Get();
  ASSERT_NE(held, nullptr);
  // Setting the trigger does not have to give the order at once. The test asks only that it is
  // given within the three steps, not in which of them.
  CManualTrigger::SetByName(CrcStringConst("go"), true, 0);
  for (int i = 0; i < 3; ++i) Step();
  ASSERT_NE(CGroupManager::Get().FindGroupAI(kGuards), nullptr);
  EXPECT_FALSE(order->IsEnabled());
  ASSERT_EQ(order->HeldTrigger().Get(), held);
  // Even passes write and the odd pass after each reads it back: 0 with 1, 2 with 3, 4 with 5. The
  // two value passes must leave the buffer at position 0 for this kind.
  for (int pass : {0, 4}) {
    CBitBuffer nothing(64);
    order->Serialize(nothing, pass);
    EXPECT_EQ(nothing.GetPosition(), 0u) << pass;
  }
  CBitBuffer buffer(64);
  order->Serialize(buffer, 2);
  EXPECT_GT(buffer.GetPosition(), 0u);
  // Loaded without a Trigger key, so it holds nothing at first and whatever it holds after pass 3
  // can only have come from the buffer.
  auto* copy = LoadBehaviourRecord<CGroupOrderScriptEx>("[CGroupOrderScriptExDescriptor]", "copy", {"Group = guards"});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->HeldTrigger().Get(), nullptr);
  ASSERT_TRUE(buffer.SetPosition(0));
  copy->Serialize(buffer, 3);
  // The same address, not an equal copy: the saved reference leads back to the expression that is
  // still alive in the level.
  EXPECT_EQ(copy->HeldTrigger().Get(), held);
}

TEST_F(GroupOrderBehavioursTest, ACustomOrderReadsEveryOrderKeyAndKeepsToItsDifficultyGate) {
  auto* order = LoadBehaviourRecord<CCustomOrder>(
      "[CCustomOrderDescriptor]", "custom",
      {"Group = guards", "MoveType = sprint", "Idle = Patrol", "AreaOfControl = gate", "Easy = 0"});
  ASSERT_NE(order, nullptr);
  // The record is filled while loading, so it can be checked before the order is enabled or given.
  EXPECT_EQ(order->Order().moveType, order_move::kSprint);
  EXPECT_EQ(order->Order().idle, CrcStringConst("Patrol"));
  // The difficulty is global state, which is why the test puts it back to 0 at its end.
  CSideRelations::Get().difficulty = 0;
  order->SetEnabled(true);
  for (int i = 0; i < 3; ++i) Step();
  // Scheduled and activated, but no order at the easy level.
  EXPECT_EQ(CGroupManager::Get().FindGroupAI(kGuards), nullptr);
  CSideRelations::Get().difficulty = 1;
  // The gate is asked at activation, not at load: the same object that gave nothing at difficulty
  // 0 gives its order at 1. Calling Activate directly needs no steps.
  order->Activate(true);
  ASSERT_NE(CGroupManager::Get().FindGroupAI(kGuards), nullptr);
  const COrderParams& given = Guards().order;
  EXPECT_EQ(given.orderName, CrcStringConst("custom"));
  EXPECT_EQ(given.hasArea, 1);
  EXPECT_FLOAT_EQ(given.areaHalfExtents.y, 3.0f);
  CSideRelations::Get().difficulty = 0;
}

TEST_F(GroupOrderBehavioursTest, TheFixedOrdersReachTheGroupAndSaveTheirShare) {
  struct Case {
    const char* header;
    std::vector<std::string> params;
    uint32_t kind;
    uint32_t move;
    uint32_t idle;
  };
  // The despawn order's Walk key picks the move type, 1 for Walk = 1 and 2 for Walk = 0, while its
  // kind and idle value stay the same.
  const Case cases[] = {
      {"[COrderHoldStrictDescriptor]", {"Group = guards", "Path = patrol"}, order_kind::kHoldStrict, 2, 0},
      {"[COrderDespawnDescriptor]", {"Group = guards", "Walk = 0", "DespawnPath = out"}, 0, 2, kIdleDespawn},
      {"[COrderDespawnDescriptor]", {"Group = guards", "Walk = 1"}, 0, 1, kIdleDespawn},
  };
  for (const Case& c : cases) {
    auto* order = LoadBehaviourRecord<COrderBehavior>(c.header, "fixed", c.params);
    ASSERT_NE(order, nullptr) << c.header;
    order->Activate(true);
    const COrderParams& given = Guards().order;
    EXPECT_EQ(given.orderKind, c.kind) << c.header;
    EXPECT_EQ(given.moveType, c.move) << c.header;
    EXPECT_EQ(given.idle, c.idle) << c.header;
    EXPECT_EQ(given.orderName, CrcStringConst("fixed"));
    // The saved share read into a fresh behaviour of the kind.
    CBitBuffer buffer(64);
    order->Serialize(buffer, 4);
    ASSERT_TRUE(buffer.SetPosition(0));
    // The empty parameter list matters: group, path and move type of the copy can then only come
    // from the saved share.
    auto* copy = LoadBehaviourRecord<COrderBehavior>(c.header, "copy", {});
    ASSERT_NE(copy, nullptr);
    copy->Serialize(buffer, 5);
    EXPECT_EQ(copy->Group(), kGuards) << c.header;
    // Compared with the original and not with a fixed hash, so this checks only that the path
    // survives the round trip.
    EXPECT_EQ(copy->Order().path, order->Order().path) << c.header;
    EXPECT_EQ(copy->Order().moveType, c.move) << c.header;
  }
}

TEST_F(GroupOrderBehavioursTest, TheGroupAIKindIsACombatBehaviourThatSavesOnlyTheNPCShare) {
  auto* release = LoadBehaviourRecord<CActivateGroupAI>("[CActivateGroupAIDescriptor]", "release",
                                                        {"Unit = guard", "Target = intruder"});
  ASSERT_NE(release, nullptr);
  // The combat base reads "Target".
  EXPECT_NE(dynamic_cast<CNPCCombatBehavior*>(release), nullptr);
  EXPECT_EQ(release->TargetName(), CrcStringConst("intruder"));
  EXPECT_EQ(release->Unit(), CrcStringConst("guard"));
  // In every pass it writes what the NPC behaviour writes, so the combat
  // base's two watch triggers are not part of its share.
  for (int pass : {0, 2, 4}) {
    CBitBuffer own(64), npc(64);
    release->Serialize(own, pass);
    // The qualified name bypasses the virtual call and runs the NPC behaviour's own version on the
    // same object. Separate buffers let the two lengths be compared; the contents are not.
    release->CNPCBehavior::Serialize(npc, pass);
    EXPECT_EQ(own.GetPosition(), npc.GetPosition()) << pass;
  }
  // Without a unit in the world, activating it changes nothing and keeps it
  // waiting for nothing further.
  release->Activate(true);
  EXPECT_EQ(release->UnitCore(), nullptr);
}

TEST_F(GroupOrderBehavioursTest, TheOrderRecordReadsBackWhatItWrote) {
  COrderParams record;
  record.areaTransform.At(0, 0) = 1.0f;
  record.areaTransform.At(1, 1) = 2.0f;
  record.areaTransform.At(2, 2) = 3.0f;
  record.areaTransform.At(3, 0) = 4.0f;
  record.areaHalfExtents = Vector3{4.0f, 3.0f, 6.0f};
  record.orderKind = 4;
  record.idlePath = 0x12345678u;
  record.hasArea = 1;
  // The default is 1, so reading back 0 proves that the flag came from the buffer and not from the
  // constructor.
  record.goalsEnabled = 0;
  CBitBuffer buffer(256);
  record.Serialize(buffer, 0);
  // Sixteen matrix floats (4 x 128 bits), three half extents, sixteen further 32-bit words and
  // three single bits: 512 + 96 + 512 + 3 = 1123 bits. A field added to the record changes this
  // sum.
  EXPECT_EQ(buffer.GetPosition(), 4u * 128u + 3u * 32u + 16u * 32u + 3u);
  ASSERT_TRUE(buffer.SetPosition(0));
  COrderParams back;
  back.Serialize(buffer, 1);
  // Compares all sixteen elements, so those left unset above must survive the trip as well.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(back.areaTransform.m[i], record.areaTransform.m[i]) << i;
  EXPECT_FLOAT_EQ(back.areaHalfExtents.z, 6.0f);
  EXPECT_EQ(back.orderKind, 4u);
  EXPECT_EQ(back.idlePath, 0x12345678u);
  EXPECT_EQ(back.hasArea, 1);
  EXPECT_EQ(back.goalsEnabled, 0);
  const COrderParams fresh;
  EXPECT_EQ(fresh.search, 0xE6DFC26Au);
  EXPECT_EQ(fresh.selfPreservation, 0x5EB76DCDu);
  EXPECT_EQ(fresh.goalsEnabled, 1);
}

TEST_F(GroupOrderBehavioursTest, CursorZonesTakeIdsInTurnAndAReArmedZoneReplacesItsOld) {
  auto* first = LoadBehaviourRecord<CEnterExitBehavior>("[CEnterExitBehaviorDescriptor]", "board_a",
                                                        {"UseCursorBox = 1", "CursorBox = yard", "Vehicle = jeep"});
  auto* second = LoadBehaviourRecord<CEnterExitBehavior>("[CEnterExitBehaviorDescriptor]", "board_b",
                                                         {"UseCursorBox = 1", "CursorBox = gate"});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Activate(true);
  second->Activate(true);
  EXPECT_EQ(first->ZoneId(), 0x10000);
  EXPECT_EQ(second->ZoneId(), 0x10001);
  EXPECT_EQ(CCommandCursor::Get().zones.size(), 2u);
  // Arming again takes the next id, 0x10002, and removes the zone 0x10000, so the count stays at
  // 2. The old id is not handed out again.
  first->Activate(true);
  EXPECT_EQ(first->ZoneId(), 0x10002);
  EXPECT_EQ(CCommandCursor::Get().zones.size(), 2u);
  // An event for the zone naming a team that does not exist leaves it armed.
  UnitEventPayload payload;
  payload.word0 = CrcStringConst("NoSuchTeam");
  // This has to be the id from the second arming; with the stale 0x10000 the zone would stay armed
  // for another reason than the unknown team.
  payload.word5 = 0x10002;
  first->HandleUnitEvent(payload);
  EXPECT_TRUE(first->ZoneArmed());
  // A cursor box that names no box arms nothing.
  auto* none = LoadBehaviourRecord<CEnterExitBehavior>("[CEnterExitBehaviorDescriptor]", "board_c",
                                                       {"UseCursorBox = 1", "CursorBox = nothing"});
  ASSERT_NE(none, nullptr);
  none->Activate(true);
  EXPECT_FALSE(none->ZoneArmed());
  // The level's end takes the zones and starts the ids again.
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(CCommandCursor::Get().zones.size(), 0u);
  EXPECT_EQ(CScriptManager::Get().NextCursorZoneId(), 0x10000);
}

TEST_F(GroupOrderBehavioursTest, ScriptListsKeepTheirRepeatsAsTheKeySays) {
  // GenericString and Behavior share one list that drops repeats, so the three "a" leave one
  // entry. NewScript appends every time, and "<None>" adds nothing: seven keys become a, b, b, b.
  auto* change = LoadBehaviourRecord<CChangeBehavior>(
      "[CChangeDescriptor]", "change",
      {"GenericString = a", "GenericString = a", "Behavior = a", "NewScript = b", "NewScript = b",
       "NewScript = <None>", "NewScript = b"});
  ASSERT_NE(change, nullptr);
  std::vector<uint32_t> names;
  // Walking the list from its head checks the order of the names as well as their number.
  for (auto* n = change->Scripts().Head(); n != nullptr; n = n->next) names.push_back(n->value);
  EXPECT_EQ(names, (std::vector<uint32_t>{CrcStringConst("a"), CrcStringConst("b"), CrcStringConst("b"),
                                          CrcStringConst("b")}));
  // The record has no trigger key at all, so this is the default.
  EXPECT_TRUE(change->UsesTrigger());
  // Names that find no script are skipped when drawn.
  EXPECT_FALSE(change->OnChange());

  TestScript* target = NewScript("target", 0);
  auto* activate = LoadBehaviourRecord<CActivateBehaviors>(
      "[CActivateBehaviorsDescriptor]", "wake", {"GenericString = target", "GenericString = target",
                                                 "GenericString = missing"});
  ASSERT_NE(activate, nullptr);
  // The repeated "target" is dropped but "missing" is kept: whether a script of that name exists
  // does not matter while loading.
  EXPECT_EQ(activate->Names().Count(), 2);
  // The name without a script does not stop the activation: "target" is still enabled and the
  // behaviour counts as activated.
  activate->Activate(true);
  EXPECT_TRUE(target->IsEnabled());
  EXPECT_TRUE(activate->IsActivated());
}

TEST_F(GroupOrderBehavioursTest, TheDefaultMoveFollowsActivationAndItsUndo) {
  CFactionManager& factions = CFactionManager::Get();
  factions.Reset();
  const CList<uint32_t> slots;
  const uint32_t teams[kFireTeams] = {};
  CFaction* allies = factions.CreateFaction(CrcStringConst("Allies"), slots, 0, teams, 0, 0, 0, false);
  ASSERT_NE(allies, nullptr);
  auto* tight = LoadBehaviourRecord<CSetDefaultMove>("[CSetDefaultMoveDescriptor]", "tight",
                                                     {"Faction = Allies", "MoveTight = 1"});
  ASSERT_NE(tight, nullptr);
  // Starts at the opposite of what MoveTight = 1 sets, so the change to 0 is visible.
  allies->hot_move_default = 1;
  tight->Activate(true);
  EXPECT_EQ(allies->hot_move_default, 0);
  // The 1 expected after the undo is both the earlier value and the opposite of the one set, so
  // this test does not tell restoring from flipping.
  tight->Activate(false);
  EXPECT_EQ(allies->hot_move_default, 1);
  // The faction manager is a singleton that the fixture does not clear itself, so the test removes
  // its faction here; the allies pointer must not be used after this.
  factions.Reset();
}

}  // namespace
