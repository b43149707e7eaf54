// The member soldier's posse on an empty level: the posse orders each call
// gives, the key of a leader's posse group, following a leader out of the
// member's own group and order and the way back, a posse sent to a point,
// the player's soldier who never follows, and the recruiter's posse order
// that reaches the recruits through the AI manager.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ai/ai_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_ranks.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/npc/recruitment.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

class PosseOrdersTest : public MemberSoldierFixture {
 protected:
  // A live group of script group `name` holding the units.
  static CGroupAI* LiveGroup(const char* name, std::vector<const CCore*> units) {
    CGroup& group = CGroupManager::Get().GetOrCreateGroup(CrcString(0, name));
    group.units = std::move(units);
    return CGroupManager::Get().BuildGroupAI(CrcString(0, name));
  }
  // The member's own order: a named hold with an area-less advance of its
  // own, so that any field the posse changes shows.
  static COrderParams OwnOrder() {
    COrderParams order;
    InitOrderParams(order);
    order.orderName = CrcString(0, "axis_hold");
    order.advance = CrcString(0, "RandomAdvance");
    order.idle = CrcString(0, "Patrol");
    order.path = CrcString(0, "beat");
    order.moveType = order_move::kSlowAdvance;
    return order;
  }
  static void ExpectSameOrder(const COrderParams& got, const COrderParams& want, const char* what) {
    EXPECT_EQ(got.orderName, want.orderName) << what;
    EXPECT_EQ(got.advance, want.advance) << what;
    EXPECT_EQ(got.idle, want.idle) << what;
    EXPECT_EQ(got.path, want.path) << what;
    EXPECT_EQ(got.moveType, want.moveType) << what;
    EXPECT_EQ(got.followedEntity, want.followedEntity) << what;
  }
};

TEST_F(PosseOrdersTest, EachCallGivesItsPosseOrder) {
  CMemberSoldier* member = Member("follower", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* lead = Member("leader", Vector3{20.0f, 0.0f, 0.0f});
  CCore* leader = lead->GetUnit();
  const Vector3 point{6.0f, 0.0f, 8.0f};
  struct Case {
    const char* what;
    bool follow;  // FollowUnit, else SetPosseOrder
    const Vector3* point;
    CCore* leader;
    uint32_t idle;
    uint32_t followed;
  } cases[] = {
      {"FollowUnit (leader)", true, nullptr, leader, 0x40FA971Au, leader->entity_id},
      {"SetPosseOrder (point)", false, &point, nullptr, 0xDF10EE67u, 0},
      {"SetPosseOrder (leader)", false, nullptr, leader, 0x40FA971Au, leader->entity_id},
      // The point wins: the leader is not followed.
      {"SetPosseOrder (point, leader)", false, &point, leader, 0xDF10EE67u, 0},
  };
  for (const Case& c : cases) {
    member->GetUnit()->order = OwnOrder();
    EXPECT_FALSE(member->IsPosse()) << c.what;
    if (c.follow)
      member->FollowUnit(c.leader, 0, 0);
    else
      member->SetPosseOrder(c.point, c.leader);
    const COrderParams& order = member->GetUnit()->order;
    EXPECT_TRUE(member->IsPosse()) << c.what;
    EXPECT_EQ(order.orderName, 0x0AE247D4u) << c.what;
    EXPECT_EQ(order.idle, c.idle) << c.what;
    EXPECT_EQ(order.followedEntity, c.followed) << c.what;
    EXPECT_EQ(order.selfPreservation, 0x5EB76DCDu) << c.what;
    EXPECT_EQ(order.advance, 0x5EB76DCDu) << c.what;
    EXPECT_EQ(order.engage, 0x5EB76DCDu) << c.what;
    EXPECT_EQ(order.search, 0xE6DFC26Au) << c.what;
    EXPECT_EQ(order.goalsEnabled, 1) << c.what;
    // Everything else is the defaults: no area, path, locator or idle path.
    EXPECT_EQ(order.hasArea, 0) << c.what;
    EXPECT_EQ(order.path, 0u) << c.what;
    EXPECT_EQ(order.idlePath, 0u) << c.what;
    EXPECT_EQ(order.hostileLocator, 0u) << c.what;
    EXPECT_EQ(order.moveType, order_move::kSprint) << c.what;
    EXPECT_FLOAT_EQ(order.areaHalfExtents.x, 0.0f) << c.what;
    // The goal tree was built from it.
    ASSERT_NE(member->GoalRoot(), nullptr) << c.what;
    if (c.follow) member->FollowUnit(nullptr, 0, 0);
  }
  // Neither a point nor a leader: nothing.
  member->GetUnit()->order = OwnOrder();
  member->SetPosseOrder(nullptr, nullptr);
  ExpectSameOrder(member->GetUnit()->order, OwnOrder(), "neither");
}

TEST_F(PosseOrdersTest, OnlyAnOrderNamedPosseMakesAPosseMember) {
  CMemberSoldier* member = Member("rifleman", Vector3{0.0f, 0.0f, 0.0f});
  struct Case {
    uint32_t name;
    bool posse;
  } cases[] = {{0, false}, {CrcString(0, "Posses"), false}, {CrcString(0, "Follow"), false},
               {CrcString(0, "posse"), true}, {0x0AE247D4u, true}};
  for (const Case& c : cases) {
    member->GetUnit()->order.orderName = c.name;
    EXPECT_EQ(member->IsPosse(), c.posse) << std::hex << c.name;
  }
}

TEST_F(PosseOrdersTest, ThePosseKeyIsHashedOnFromTheLeadersEntityId) {
  struct Case {
    uint32_t seed;
    uint32_t key;
  } cases[] = {{5, 0x8F6ECE8Cu}, {0, 0x89D4D017u}};
  for (const Case& c : cases) EXPECT_EQ(CMemberSoldier::PosseGroupKey(c.seed), c.key) << c.seed;
}

TEST_F(PosseOrdersTest, ThePosseTakesCoverFromAPointBeyondItsDestination) {
  struct Case {
    Vector3 from;
    Vector3 point;
    Vector3 threat;
  } cases[] = {
      {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {15.0f, 1.0f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 4.0f}, {6.0f, 3.0f, 8.0f}},
      // Height does not count: straight above or below gives no direction.
      {{1.0f, 5.0f, 2.0f}, {1.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 2.0f}},
      {{1.0f, -5.0f, 2.0f}, {1.0f, 0.0f, 2.0f}, {1.0f, 1.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    const Vector3 got = CMemberSoldier::PosseCoverThreat(c.from, c.point);
    EXPECT_FLOAT_EQ(got.x, c.threat.x) << c.point.x << "," << c.point.z;
    EXPECT_FLOAT_EQ(got.y, c.threat.y) << c.point.x << "," << c.point.z;
    EXPECT_FLOAT_EQ(got.z, c.threat.z) << c.point.x << "," << c.point.z;
  }
}

TEST_F(PosseOrdersTest, AFollowerLeavesHisGroupForTheLeadersAndComesBackToHisOwnOrder) {
  CMemberSoldier* member = Member("follower", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* first = Member("first", Vector3{20.0f, 0.0f, 0.0f});
  CMemberSoldier* second = Member("second", Vector3{-20.0f, 0.0f, 0.0f});
  CCore* unit = member->GetUnit();
  CGroupAI* own = LiveGroup("axis", {unit});
  CGroupAI* first_group = LiveGroup("lead_one", {first->GetUnit()});
  CGroupAI* second_group = LiveGroup("lead_two", {second->GetUnit()});
  ASSERT_NE(own, nullptr);
  ASSERT_NE(first_group, nullptr);
  ASSERT_NE(second_group, nullptr);
  unit->TakeOrder(OwnOrder());

  member->FollowUnit(first->GetUnit(), 7, 9);
  EXPECT_TRUE(member->IsPosse());
  EXPECT_EQ(member->GetGroupAI(), first_group);
  EXPECT_FALSE(own->HasMember(unit));
  EXPECT_TRUE(first_group->HasMember(unit));
  EXPECT_EQ(member->SavedGroupKey(), own->key);
  // A second leader: the order and group put aside are still his own.
  member->FollowUnit(second->GetUnit(), 0, 0);
  EXPECT_EQ(member->GetGroupAI(), second_group);
  EXPECT_FALSE(first_group->HasMember(unit));
  EXPECT_EQ(unit->order.followedEntity, second->GetUnit()->entity_id);
  ExpectSameOrder(member->SavedOrder(), OwnOrder(), "put aside");
  EXPECT_EQ(member->SavedGroupKey(), own->key);

  member->FollowUnit(nullptr, 0, 0);
  EXPECT_FALSE(member->IsPosse());
  ExpectSameOrder(unit->order, OwnOrder(), "back");
  EXPECT_EQ(member->GetGroupAI(), own);
  EXPECT_TRUE(own->HasMember(unit));
  EXPECT_FALSE(second_group->HasMember(unit));
  EXPECT_FALSE(member->HasSavedOrder());
  // Nothing put aside any more: a further release changes nothing.
  member->FollowUnit(nullptr, 0, 0);
  ExpectSameOrder(unit->order, OwnOrder(), "released twice");
  EXPECT_EQ(member->GetGroupAI(), own);
}

// The order and group put aside travel with the member's saved values: a
// follower loaded from them goes back to his own order and group; a record
// cut short after its flag puts nothing aside, and the load is told.
TEST_F(PosseOrdersTest, AFollowerLoadedFromASaveStillGoesBackToHisOwnOrder) {
  CMemberSoldier* member = Member("follower", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* lead = Member("leader", Vector3{20.0f, 0.0f, 0.0f});
  CMemberSoldier* loaded = Member("loaded", Vector3{0.0f, 0.0f, 5.0f});
  CCore* unit = loaded->GetUnit();
  CGroupAI* own = LiveGroup("axis", {member->GetUnit(), unit});
  CGroupAI* lead_group = LiveGroup("lead_one", {lead->GetUnit()});
  ASSERT_NE(own, nullptr);
  ASSERT_NE(lead_group, nullptr);
  member->GetUnit()->TakeOrder(OwnOrder());
  member->FollowUnit(lead->GetUnit(), 0, 0);
  ASSERT_TRUE(member->HasSavedOrder());
  CBitBuffer saved(4096);
  member->Serialize(saved, 4);
  const uint32_t end = saved.GetPosition();
  // The loaded member stands in the posse as the saved one did.
  unit->TakeOrder(CMemberSoldier::MakePosseOrder(CMemberSoldier::kIdleFollowMode, lead->GetUnit()->entity_id));
  unit->LeaveGroup();
  unit->JoinGroup(lead_group);
  ASSERT_TRUE(saved.SetPosition(0));
  loaded->Serialize(saved, 5);
  EXPECT_FALSE(TakeScriptLoadFault());
  EXPECT_EQ(saved.GetPosition(), end);
  ASSERT_TRUE(loaded->HasSavedOrder());
  ExpectSameOrder(loaded->SavedOrder(), OwnOrder(), "loaded");
  EXPECT_EQ(loaded->SavedGroupKey(), own->key);
  // Written again, the same bits.
  CBitBuffer again(4096);
  loaded->Serialize(again, 4);
  ASSERT_EQ(again.GetPosition(), end);
  for (uint32_t byte = 0; byte < end / 8; ++byte) EXPECT_EQ(again.Data()[byte], saved.Data()[byte]) << byte;
  loaded->FollowUnit(nullptr, 0, 0);
  EXPECT_FALSE(loaded->IsPosse());
  ExpectSameOrder(unit->order, OwnOrder(), "back after the load");
  EXPECT_EQ(loaded->GetGroupAI(), own);
  EXPECT_TRUE(own->HasMember(unit));
  EXPECT_FALSE(lead_group->HasMember(unit));

  // Cut short inside the order: nothing put aside, the load is told, and a
  // release leaves the posse order in force.
  CBitBuffer cut(saved.Data(), (end - 200 + 7) / 8, false);
  loaded->FollowUnit(lead->GetUnit(), 0, 0);
  ASSERT_TRUE(loaded->HasSavedOrder());
  loaded->Serialize(cut, 5);
  EXPECT_TRUE(TakeScriptLoadFault());
  EXPECT_FALSE(loaded->HasSavedOrder());
  loaded->FollowUnit(nullptr, 0, 0);
  EXPECT_TRUE(loaded->IsPosse());
}

TEST_F(PosseOrdersTest, AReleaseWithNothingPutAsideKeepsTheOrderAndTheGroup) {
  CMemberSoldier* member = Member("stayer", Vector3{0.0f, 0.0f, 0.0f});
  CCore* unit = member->GetUnit();
  CGroupAI* own = LiveGroup("axis", {unit});
  ASSERT_NE(own, nullptr);
  unit->TakeOrder(OwnOrder());
  member->FollowUnit(nullptr, 0, 0);
  ExpectSameOrder(unit->order, OwnOrder(), "never followed");
  EXPECT_EQ(member->GetGroupAI(), own);
  // A posse sent to a point replaces the order without putting it aside:
  // a release does not bring an older order back either.
  const Vector3 point{4.0f, 0.0f, 0.0f};
  member->SetPosseOrder(&point, nullptr);
  member->FollowUnit(nullptr, 0, 0);
  EXPECT_TRUE(member->IsPosse());
  EXPECT_EQ(member->GetGroupAI(), own);
}

TEST_F(PosseOrdersTest, ALeaderWithoutAGroupIsFollowedWithoutOneAndNoGroupIsMade) {
  CMemberSoldier* member = Member("follower", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* lead = Member("loner", Vector3{20.0f, 0.0f, 0.0f});
  CCore* unit = member->GetUnit();
  // He has no group of his own either: the way back has key 0.
  unit->TakeOrder(OwnOrder());
  const size_t groups = CGroupManager::Get().groupAIs.size();
  member->FollowUnit(lead->GetUnit(), 0, 0);
  EXPECT_TRUE(member->IsPosse());
  EXPECT_EQ(member->GetGroupAI(), nullptr);
  EXPECT_EQ(lead->GetGroupAI(), nullptr);
  EXPECT_EQ(CGroupManager::Get().groupAIs.size(), groups);
  EXPECT_EQ(CGroupManager::Get().FindGroupAI(CMemberSoldier::PosseGroupKey(lead->GetUnit()->entity_id)), nullptr);
  EXPECT_EQ(member->SavedGroupKey(), 0u);
  member->FollowUnit(nullptr, 0, 0);
  ExpectSameOrder(unit->order, OwnOrder(), "back");
  EXPECT_EQ(member->GetGroupAI(), nullptr);
}

TEST_F(PosseOrdersTest, APosseSentToAPointStopsAndDecidesAgainOnceNotBusy) {
  CMemberSoldier* member = Member("runner", Vector3{0.0f, 0.0f, 0.0f});
  member->UpdateGoal();  // sets the member's triggers up
  member->ArmEnemyClose();
  ASSERT_TRUE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
  const Vector3 point{10.0f, 0.0f, 0.0f};
  member->SetPosseOrder(&point, nullptr);
  EXPECT_TRUE(member->IsPosse());
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kUpdateGoalCallback));
  // Only a leader: the order alone, nothing cancelled or scheduled.
  CScriptManager::Get().CancelEntriesFor(member);
  member->ArmEnemyClose();
  CMemberSoldier* lead = Member("leader", Vector3{20.0f, 0.0f, 0.0f});
  member->SetControlMode(kControlSuspended);  // no decision at the new order
  member->SetPosseOrder(nullptr, lead->GetUnit());
  EXPECT_EQ(member->GetUnit()->order.followedEntity, lead->GetUnit()->entity_id);
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kUpdateGoalCallback));
}

TEST_F(PosseOrdersTest, ThePlayersSoldierNeverJoinsAPosse) {
  CCore* core = AddUnit("squaddie", nullptr);
  core->GetAIActor()->core = core;
  auto* player = static_cast<CMemberPlayer*>(CMemberPlayer::Create());
  player->SetActor(core->GetAIActor());
  core->SetScript(player);
  ASSERT_EQ(player->GetUnit(), core);
  CMemberSoldier* lead = Member("leader", Vector3{20.0f, 0.0f, 0.0f});
  player->GetUnit()->order = OwnOrder();
  const Vector3 point{3.0f, 0.0f, 3.0f};
  player->FollowUnit(lead->GetUnit(), 0, 0);
  player->SetPosseOrder(&point, lead->GetUnit());
  player->SetPosseLeader(lead->GetUnit(), false, 0);
  EXPECT_FALSE(player->IsPosse());
  EXPECT_FALSE(player->HasSavedOrder());
  ExpectSameOrder(core->order, OwnOrder(), "player");
  CScriptManager::Get().CancelEntriesFor(player);
  core->SetScript(nullptr);
  DestroyClassTableObject(player);
}

TEST_F(PosseOrdersTest, TheRecruitersPosseOrderReachesHisRecruits) {
  CMemberSoldier* lead = Member("leader", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* recruit = Member("recruit", Vector3{2.0f, 0.0f, 0.0f});
  CCore* leader = lead->GetUnit();
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "crowd")).AddUnit(recruit->GetUnit());
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "leaders")).AddUnit(leader);
  CRecruitment* recruitment =
      LoadBehaviourRecord<CRecruitment>("[CRecruitmentDescriptor]", "posse", {"Recruiters = leaders", "Posse = crowd"});
  ASSERT_NE(recruitment, nullptr);
  // A saved posse of one: the behaviour's fields, one record, its recruit.
  CBitBuffer share(64);
  recruitment->CBehavior::Serialize(share, 4);
  share.WriteBits(1, 32);
  share.WriteBits(1, 32);
  WriteObjectRef(share, recruit->GetUnit());
  share.WriteBool(false);
  share.SetPosition(0);
  recruitment->Serialize(share, 5);
  ASSERT_FALSE(TakeScriptLoadFault());
  ASSERT_TRUE(CRecruitment::IsUnitRecruited(leader));
  recruit->GetUnit()->order = OwnOrder();
  recruit->SetPosseLeader(leader, false, 0);
  EXPECT_EQ(recruit->GetUnit()->order.followedEntity, leader->entity_id);
  // The posse move order to a point.
  EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(false, leader->GetAIActor()->GetUnit(), true,
                                               Vector3{8.0f, 0.0f, 6.0f}),
            4);
  EXPECT_TRUE(recruit->IsPosse());
  EXPECT_EQ(recruit->GetUnit()->order.idle, CMemberSoldier::kIdleNoneMode);
  EXPECT_EQ(recruitment->Records()[0].has_destination, 1);
  EXPECT_FLOAT_EQ(recruitment->Records()[0].destination.x, 8.0f);
  // A point that is no place in the world is refused: nothing changes.
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(false, leader->GetAIActor()->GetUnit(), true,
                                                 Vector3{1.0f, bad, 2.0f}),
              4);
    EXPECT_FLOAT_EQ(recruitment->Records()[0].destination.x, 8.0f);
    EXPECT_EQ(recruit->GetUnit()->order.idle, CMemberSoldier::kIdleNoneMode);
  }
  // No point and no stay: after the leader again.
  EXPECT_EQ(CAIManager::Get().OnUnitPointOrder(false, leader->GetAIActor()->GetUnit(), false, Vector3{}), 4);
  EXPECT_EQ(recruit->GetUnit()->order.idle, CMemberSoldier::kIdleFollowMode);
  EXPECT_EQ(recruit->GetUnit()->order.followedEntity, leader->entity_id);
  EXPECT_EQ(recruitment->Records()[0].has_destination, 0);
  // Released by the recruitment: his own order again.
  recruit->SetPosseLeader(nullptr, false, 0);
  ExpectSameOrder(recruit->GetUnit()->order, OwnOrder(), "released");
  CScriptManager::Get().CancelEntriesFor(recruit);
  CScriptManager::Get().CancelEntriesFor(lead);
}

}  // namespace
