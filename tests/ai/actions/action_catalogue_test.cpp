/*
 * Checks the catalogue of AI action classes, then the request objects those actions are built
 * from. The table makes an action from the hash of its class name, and the loops run this over the
 * whole of kAIActionClasses, so a class added there is covered without a new test. Serialising is
 * split into passes: 0, 2 and 4 write, 1, 3 and 5 read the same parts back, and the buffer must be
 * rewound in between. Requests are written here with the later pairs alone. Actions made directly
 * by hash are destroyed by hand, while queued ones belong to the table.
 */
#include "ai/actions/action_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/unit_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "world/core.h"

namespace {

using ActionCatalogueTest = AITest;

// Goes through the class list and builds one instance of each entry, so that name, hash and kind
// code are compared with what the live object reports and not just with the list itself.
TEST_F(ActionCatalogueTest, FiftyThreeClassesAreRegisteredUnderTheHashesOfTheirNames) {
  EXPECT_EQ(Table().FactoryCount(), kAIActionClassCount);
  std::map<int, int> kinds;
  for (const AIActionClassInfo& info : kAIActionClasses) {
    SCOPED_TRACE(info.name);
    EXPECT_EQ(info.hash, CrcString(0, info.name));
    CAIAction* action = Table().CreateByHash(info.hash);
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->GetClassName(), info.name);
    EXPECT_EQ(action->GetKindCode(), info.kind_code);
    // Starts at zero because GetTypeHash both returns the class hash and stores it in the variable
    // passed in. The second call gets the variable already filled and must give the same answer.
    uint32_t hash = 0;
    EXPECT_EQ(action->GetTypeHash(hash), info.hash);
    EXPECT_EQ(hash, info.hash);
    EXPECT_EQ(action->GetTypeHash(hash), info.hash);  // the cached value
    EXPECT_TRUE(action->IsFinished());
    ++kinds[action->GetKindCode()];
    CAIActionManager::DestroyAction(action);
  }
  // The counts add up to the number of classes: 30 + 19 + 2 + 1 + 1 = 53. Comparing whole maps
  // also fails on a kind code that is not listed here, so a new class needs its kind's count
  // raised.
  EXPECT_EQ(kinds, (std::map<int, int>{{97, 30}, {96, 19}, {98, 2}, {4, 1}, {0, 1}}));
  // A hash that no class is registered under gives null, which callers have to check before using
  // the result.
  EXPECT_EQ(Table().CreateByHash(CrcStringConst("CAINoSuchAction")), nullptr);
}

TEST_F(ActionCatalogueTest, TypeHashesOfKnownNames) {
  // The hashes are written as literals on purpose: if the hash function changed, the list and
  // CrcString could move together and still agree, but these values would not. Saved streams
  // identify action classes by these numbers.
  const std::pair<const char*, uint32_t> known[] = {
      {"CAITeamMoveFormationAction", 0x05F31D1D}, {"CAISoldierFireAction", 0x9C6E8DE3},
      {"CAITeamPickupAction", 0x8A94973A},        {"CAITeamCASEVACAction", 0xB0607A0D},
      {"CAITeamReloadAction", 0xF9AB3900},        {"CAITeamShuffleAction", 0xFDEF8E12},
      {"CAIBuddyTeamDragAction", 0x74781422},     {"CAISoldierPathAction", 0xEBF9FB9A},
      {"CAISoldierPeekAction", 0x0938B7E9},       {"CAITeamStackAction", 0x4C713B77},
  };
  for (const auto& [name, hash] : known) {
    CAIAction* action = Table().CreateByHash(hash);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_STREQ(action->GetClassName(), name);
    CAIActionManager::DestroyAction(action);
  }
}

// Tries each listed cast on every class. A cast has to return the action itself for its own class
// and something else for the others, so an override placed in the wrong class shows up as a
// mismatch.
TEST_F(ActionCatalogueTest, EachKindCastAnswersInItsOwnClass) {
  // Each row pairs a class name with a pointer to the member function that should recognise it.
  // AsClearArea has two rows because the soldier class and the team class share that one cast.
  const std::pair<const char*, CAIAction* (CAIAction::*)()> casts[] = {
      {"CAITeamHaltAction", &CAIAction::AsTeamHalt},
      {"CAITeamFireAction", &CAIAction::AsTeamFire},
      {"CAITeamMoveFormationAction", &CAIAction::AsTeamMoveFormation},
      {"CAITeamCoverPortalAction", &CAIAction::AsTeamCoverPortal},
      {"CAITeamCoverWindowAction", &CAIAction::AsTeamCoverWindow},
      {"CAISoldierCoverWindowAction", &CAIAction::AsSoldierCoverWindow},
      {"CAISoldierSelfPreservationAction", &CAIAction::AsSoldierSelfPreservation},
      {"CAISoldierFireAction", &CAIAction::AsSoldierFire},
      {"CAISoldierEndFireAction", &CAIAction::AsSoldierEndFire},
      {"CAISoldierPathAction", &CAIAction::AsSoldierPath},
      {"CAISoldierGrenadeAction", &CAIAction::AsSoldierGrenade},
      {"CAISoldierClearAreaAction", &CAIAction::AsClearArea},
      {"CAITeamClearAreaAction", &CAIAction::AsClearArea},
      {"CAIBuddyTeamMoveAction", &CAIAction::AsBuddyTeamMove},
      {"CAIBuddyTeamDragAction", &CAIAction::AsBuddyTeamDrag},
      {"CAITeamGetLOSAction", &CAIAction::AsTeamGetLOS},
      {"CAIVehiclePointFireAction", &CAIAction::AsVehiclePointFire},
      {"CAIVehiclePathAction", &CAIAction::AsVehiclePath},
      {"CAITeamPickupAction", &CAIAction::AsTeamPickup},
      {"CAISoldierMapAction", &CAIAction::AsSoldierMap},
  };
  for (const AIActionClassInfo& info : kAIActionClasses) {
    CAIAction* action = Table().CreateByHash(info.hash);
    // The self-preservation action answers its cast only from the look state
    // on (or when it watches the exposing threat).
    if (auto* self = dynamic_cast<CAISoldierSelfPreservationAction*>(action)) self->state = 3;
    for (const auto& [name, cast] : casts) {
      // Normally only the row with the action's own name may match. For AsClearArea both rows must
      // match on both classes: the soldier action also answers in the row named after the team
      // action, where the names differ.
      const bool own =
          std::string(name) == info.name ||
          (cast == &CAIAction::AsClearArea && std::string(info.name).find("ClearArea") != std::string::npos);
      EXPECT_EQ((action->*cast)() == action, own) << info.name << " " << name;
    }
    // Of all the classes, the formation move alone holds back a move order.
    EXPECT_EQ(action->BlocksMoveOrder(), std::string(info.name) == "CAITeamMoveFormationAction");
    CAIActionManager::DestroyAction(action);
  }
}

// Writes the action's passes 0, 2 and 4 into a stream and returns its bits.
std::vector<uint8_t> Written(CAIAction& action) {
  // The size is in bytes and leaves ample room, since the loop below reads whole bytes and its
  // last read can go beyond the final written bit.
  CBitBuffer buffer(8192);
  for (int pass : {0, 2, 4}) EXPECT_TRUE(action.Serialize(buffer, pass));
  const uint32_t bits = buffer.GetPosition();
  // Rounds up to whole bytes, so 13 written bits take (13 + 7) / 8 = 2 bytes.
  std::vector<uint8_t> bytes((bits + 7) / 8);
  EXPECT_TRUE(buffer.SetPosition(0));
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(buffer.ReadBits(8));
  // Adds the low byte of the bit count, because length is otherwise lost in the rounding: streams
  // of 13 and 16 bits both fill two bytes and could compare equal without it.
  bytes.push_back(static_cast<uint8_t>(bits & 0xFF));
  return bytes;
}

// Round trip for the whole list. The shared fields are checked one by one, while the fields of
// each class are covered by writing the copy out again and comparing the two streams.
TEST_F(ActionCatalogueTest, EveryClassReadsBackWhatItWrote) {
  CAISoldier& soldier = NewSoldier();
  for (const AIActionClassInfo& info : kAIActionClasses) {
    SCOPED_TRACE(info.name);
    CAIAction* original = Table().CreateByHash(info.hash);
    // The shared fields get values that a new action does not have, so a field that was skipped
    // when reading cannot match by accident. The parent and child handles name no real actions;
    // they are compared only as slot and id numbers.
    original->owner_unit = soldier.GetUnit();
    original->id = 7;
    original->flags = kActionActive | kActionStarted | kActionNoCancel;
    original->holders = 2;
    original->parent = CAIActionHandle{9, 40};
    original->children.PushBack(CAIActionHandle{11, 41});
    original->children.PushBack(CAIActionHandle{12, 42});
    CBitBuffer buffer(8192);
    for (int pass : {0, 2, 4}) ASSERT_TRUE(original->Serialize(buffer, pass));
    const uint32_t written = buffer.GetPosition();

    CAIAction* copy = Table().CreateByHash(info.hash);
    ASSERT_TRUE(buffer.SetPosition(0));
    for (int pass : {1, 3, 5}) ASSERT_TRUE(copy->Serialize(buffer, pass));
    // The read must use up exactly the bits that were written. A class that reads one field more
    // or less would shift everything stored after it in a longer stream.
    EXPECT_EQ(buffer.GetPosition(), written);
    EXPECT_EQ(copy->owner_unit, soldier.GetUnit());
    EXPECT_EQ(copy->id, 7u);
    EXPECT_EQ(copy->flags, original->flags);
    EXPECT_EQ(copy->holders, 2);
    EXPECT_EQ(copy->parent, original->parent);
    EXPECT_EQ(copy->GetSyncChecksum(), original->GetSyncChecksum());
    // Catches what the single checks leave out, such as the child list and the class's own fields,
    // without needing expectations per class.
    EXPECT_EQ(Written(*copy), Written(*original));
    CAIActionManager::DestroyAction(original);
    CAIActionManager::DestroyAction(copy);
  }
}

// Fills a target with recognisable values and sends it through a request. The target's object and
// the record's object are different soldiers, so swapping the two references would be noticed.
TEST_F(ActionCatalogueTest, RequestsWithAFilledInTargetReadBackWhatTheySaved) {
  CAISoldier& soldier = NewSoldier();
  TestSoldier other;
  CAITarget goal;
  goal.word_a = 1;
  goal.word_c = 5;
  goal.point = {1, 2, 3};
  goal.kind = 6;
  goal.side = 1;
  goal.object = other.soldier.GetUnit();
  goal.second_point = {4, 5, 6};
  goal.third_point = {7, 8, 9};
  goal.index = 1;
  goal.word_d = 77;  // not saved
  // 0xC00 is the flag value a reset target starts from; the two named bits are added on top of it.
  goal.flags = 0xC00 | kTargetUnderFire | kTargetThirdPoint;
  CAIPositionRecord record;
  record.position = {1, 1, 1};
  record.first = 2.5f;
  record.object = soldier.GetUnit();
  CAITeamCoverWindowActionRequest request(&soldier, goal, record, true, false);
  // The two trailing switches are true and false, so just the first option bit may be set.
  EXPECT_EQ(request.options, CAITeamCoverWindowActionRequest::kOptionA);
  CBitBuffer buffer(4096);
  for (int pass : {2, 4}) ASSERT_TRUE(request.Serialize(buffer, pass));
  CAITeamCoverWindowActionRequest copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {3, 5}) ASSERT_TRUE(copy.Serialize(buffer, pass));
  EXPECT_EQ(copy.goal.word_a, 1u);
  EXPECT_EQ(copy.goal.word_c, 5u);
  EXPECT_EQ(copy.goal.point.z, 3.0f);
  EXPECT_EQ(copy.goal.kind, 6);
  EXPECT_EQ(copy.goal.side, 1);
  EXPECT_EQ(copy.goal.object, other.soldier.GetUnit());
  EXPECT_EQ(copy.goal.third_point.y, 8.0f);
  EXPECT_EQ(copy.goal.index, 1);
  EXPECT_EQ(copy.goal.flags, goal.flags);
  // The copy keeps its initial zero although the source held 77, which shows that the field does
  // not travel.
  EXPECT_EQ(copy.goal.word_d, 0u);
  EXPECT_EQ(copy.record.first, 2.5f);
  EXPECT_EQ(copy.record.object, soldier.GetUnit());
  // The option word is saved: the fire after a load aims and shoots as
  // the order asked.
  EXPECT_EQ(copy.options, CAITeamCoverWindowActionRequest::kOptionA);
}

TEST_F(ActionCatalogueTest, AnEvacuationRequestKeepsItsTargetAndDropIdAndRefusesAShortRead) {
  CAISoldier& soldier = NewSoldier();
  CAITarget goal;
  goal.point = {-10, 0, -2};
  goal.flags |= kTargetCasevac;
  // The id has four different bytes and its top bit set, so a read that is too narrow or puts the
  // bytes in another order gives a different number.
  CAITeamCASEVACActionRequest request(&soldier, goal, 0xA5C3E1F7u);
  EXPECT_FALSE(request.local);
  CBitBuffer buffer(4096);
  for (int pass : {2, 4}) ASSERT_TRUE(request.Serialize(buffer, pass));
  const uint32_t bits = buffer.GetPosition();
  CAITeamCASEVACActionRequest copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {3, 5}) ASSERT_TRUE(copy.Serialize(buffer, pass));
  EXPECT_EQ(copy.drop_id, 0xA5C3E1F7u);
  EXPECT_EQ(copy.target.point.x, -10.0f);
  EXPECT_EQ(copy.target.flags, goal.flags);
  // Cut short inside the drop id: the read is refused.
  std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + bits / 8 - 1);
  CBitBuffer cut(bytes.data(), bytes.size(), false);
  CAITeamCASEVACActionRequest short_copy;
  // The references of pass 3 lie before the cut and still read. Only pass 5 runs out of data, and
  // it must report this by returning false instead of keeping a partial id.
  EXPECT_TRUE(short_copy.Serialize(cut, 3));
  EXPECT_FALSE(short_copy.Serialize(cut, 5));
  // A local target makes a local request.
  goal.flags |= kTargetLocal;
  EXPECT_TRUE(CAITeamCASEVACActionRequest(&soldier, goal, 1).local);
}

// The fields are first given values that differ from the fixed ones, so that Reset has to write
// them. Note that the fixed values are not all zero: word_b becomes 1, kind 2, index -1 and flags
// 0xC00.
TEST_F(ActionCatalogueTest, ATargetResetsToItsFixedValues) {
  CAITarget target;
  target.word_a = 3;
  target.kind = 7;
  target.index = 0;
  target.flags = 0xFFFFFFFF;
  CAIActionHandle slot;
  // Reset drops the pointer to the slot.
  target.handle_slot = &slot;
  target.Reset();
  EXPECT_EQ(target.word_a, 0u);
  EXPECT_EQ(target.word_b, 1u);
  EXPECT_EQ(target.kind, 2);
  EXPECT_EQ(target.index, -1);
  EXPECT_EQ(target.flags, 0xC00u);
  EXPECT_EQ(target.handle_slot, nullptr);
  EXPECT_EQ(target.object, nullptr);
}

// Queues four requests in a fixed order and reads from the handles which kind of slot each got.
// The order matters, since every local action takes the next free slot.
TEST_F(ActionCatalogueTest, RequestsForALocalTargetBecomeLocalActions) {
  CAITeam* team = CAIManager::Get().CreateTeam(0, CrcStringConst("Alpha"), 0, 0, nullptr);
  ASSERT_NE(team, nullptr);
  // The move plans its formation for a team with a leading soldier.
  CAISoldier& leader = NewSoldier();
  leader.fire_team_slot = 4;
  team->AddMember(&leader, true);
  CAITarget goal;
  goal.flags |= kTargetLocal;
  CAITeamCoverWindowActionRequest window(team, goal, CAIPositionRecord{}, false, false);
  CAIBuddyTeamMoveActionRequest move(team, goal, 0, false, true, 0.0f, true);
  CAIBuddyTeamSwapActionRequest swap(team, 0, 0, goal);
  CAITeamPreBoundActionRequest bound(team, -1, goal);
  // Local actions share id 1 and differ by slot. Here the slots run 0, 1, then 2 for the formation
  // plan and 3 for the swap, which fills all four local slots. The pre-bound action is
  // synchronised and so gets slot 4 with id 2, the first of each outside the local range.
  EXPECT_EQ(CAITeamCoverWindowAction::Queue(window), (CAIActionHandle{0, 1}));
  EXPECT_EQ(CAIBuddyTeamMoveAction::Queue(move), (CAIActionHandle{1, 1}));
  // The move's plan of its formation took the next local slot.
  EXPECT_EQ(CAIBuddyTeamSwapAction::Queue(swap), (CAIActionHandle{3, 1}));
  // The pre-bound request leaves the local flag to its caller.
  EXPECT_EQ(CAITeamPreBoundAction::Queue(bound), (CAIActionHandle{4, 2}));
  // A team as owner is recorded as a team handle, and the unit reference stays null.
  EXPECT_EQ(window.owner_team, CActorHandle::FromActor(team));
  EXPECT_EQ(window.owner_unit, nullptr);
}

// Optional values are passed as pointers: null leaves the default value and a clear bit, while a
// pointer copies the value and sets the bit. A reader can thus tell a given zero from no value.
TEST_F(ActionCatalogueTest, OptionalRequestValuesSetTheirBitsOnlyWhenGiven) {
  CAISoldier& soldier = NewSoldier();
  const CAITeamTakeCoverActionRequest without(&soldier, nullptr, false, false);
  EXPECT_EQ(without.point.x, 0.0f);
  EXPECT_EQ(without.options & CAITeamTakeCoverActionRequest::kPointGiven, 0u);
  const Vector3 point{3, 4, 5};
  const CAITeamTakeCoverActionRequest with(&soldier, &point, true, true);
  EXPECT_EQ(with.point.y, 4.0f);
  // The given point and the two true switches set one bit each, 1 + 2 + 4 = 7.
  EXPECT_EQ(with.options, 0x7u);

  AIPointList points;
  points.PushBack(AIPoint{1, 2, 3});
  // The request must own a copy of the point list. The caller's list is then extended and its
  // first point changed to 99, and the request has to keep one point with x = 1.
  const CAISoldierMoveActionRequest move(&soldier, Vector3{0, 0, 1}, points, 3, 2, nullptr, 0);
  EXPECT_TRUE(move.wait_for.IsNone());
  points.PushBack(AIPoint{4, 5, 6});
  points.Head()->value.x = 99;
  ASSERT_EQ(move.points.Count(), 1);
  EXPECT_EQ(move.points.Head()->value.x, 1.0f);
  CAISoldierMoveActionRequest copy;
  copy = move;
  // Assigning a request to itself must not empty the list before copying from it; the single point
  // has to survive.
  copy = copy;
  EXPECT_EQ(copy.points.Count(), 1);
  EXPECT_EQ(copy.locomotion, 3);

  const float five = 5.0f;
  const CAIVehiclePointFireActionRequest fire(&soldier, Vector3{}, 0x1FF, 2, nullptr, &five, true, false);
  CBitBuffer buffer(1024);
  // Serialize serves both reading and writing and is therefore not const, so the const request
  // needs a cast even though pass 4 only writes.
  ASSERT_TRUE(const_cast<CAIVehiclePointFireActionRequest&>(fire).Serialize(buffer, 4));
  CAIVehiclePointFireActionRequest read;
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(read.Serialize(buffer, 5));
  // 0x1FF & 0xFF = 0xFF: the ninth bit is lost on the way.
  EXPECT_EQ(read.value1, 0xFFu);  // value 1 travels in its low byte
  EXPECT_TRUE(read.float5_given);
  EXPECT_EQ(read.float5, 5.0f);
}

// Threat entries live in the shooter's list and can vanish while a request is waiting. The request
// therefore has to look the entry up each time and remember the actor separately.
TEST_F(ActionCatalogueTest, ASmartFireRequestKeepsItsTargetActorNotTheThreatEntry) {
  CAISoldier& shooter = NewSoldier();
  CAISoldier& enemy = NewSoldier();
  CCore enemy_core(0x454E454Du, &enemy);
  enemy.core = &enemy_core;
  CAIThreatEntry entry;
  // The entry refers to the enemy by its core's entity id, so the core must be attached to the
  // enemy before the request is built.
  entry.target_id = enemy_core.entity_id;
  // Add returns a reference to the entry inside the list, not to the local variable, and
  // FindThreat must give this same address.
  CAIThreatEntry& threat = shooter.threat_list.Add(entry);
  CAISoldierSmartFireActionRequest request(&shooter, Vector3{1, 0, 0}, 0, nullptr, 0, 0, 0, &threat, 0);
  EXPECT_EQ(request.FindThreat(), &threat);
  // The list empties: the request holds no pointer into it.
  shooter.threat_list.Clear();
  EXPECT_EQ(request.FindThreat(), nullptr);
  EXPECT_EQ(request.ThreatActor(), &enemy);
  // A newly added entry for the same target is found again without touching the request.
  CAIThreatEntry& again = shooter.threat_list.Add(entry);
  EXPECT_EQ(request.FindThreat(), &again);
}

}  // namespace
