#include "script/npc/group_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "script/npc/group_member_script.h"
#include "script/npc/unit_script_test_support.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

class GroupMembershipTest : public ::testing::Test {
 protected:
  void TearDown() override { CGroupManager::Get().ClearLevel(); }
  // Member units are only compared by address here.
  static const CCore* Unit(const int& slot) { return reinterpret_cast<const CCore*>(&slot); }
  int first_ = 0, second_ = 0, stranger_ = 0;
};

TEST_F(GroupMembershipTest, AUnitIsInAGroupExactlyWhenTheGroupListsIt) {
  CGroupManager& groups = CGroupManager::Get();
  groups.ClearLevel();
  const uint32_t guards = CrcString(0, "Guards");
  CGroupManager::Group& group = groups.GetOrCreateGroup(guards);
  group.units = {Unit(first_), Unit(second_)};

  EXPECT_TRUE(groups.IsUnitInGroup(guards, Unit(first_)));
  EXPECT_TRUE(groups.IsUnitInGroup(guards, Unit(second_)));
  EXPECT_FALSE(groups.IsUnitInGroup(guards, Unit(stranger_)));
  EXPECT_FALSE(groups.IsUnitInGroup(guards, nullptr));
  EXPECT_FALSE(groups.IsUnitInGroup(0, Unit(first_)));
  EXPECT_FALSE(groups.IsUnitInGroup(CrcString(0, "Patrol"), Unit(first_)));

  groups.ClearLevel();
  EXPECT_FALSE(groups.IsUnitInGroup(guards, Unit(first_)));
}

// The level start turns the ids a group record lists into the group's member
// units: in list order, once each, without marking the group changed; an id
// that names no core is skipped and the id list stays for its other readers.
TEST_F(GroupMembershipTest, TheLevelStartResolvesListedIdsIntoMemberUnits) {
  CGroupManager& groups = CGroupManager::Get();
  groups.ClearLevel();
  CSpawnManager& spawns = CSpawnManager::Get();
  std::vector<std::unique_ptr<CCore>> cores;
  for (uint32_t id : {11u, 12u, 13u}) {
    cores.push_back(std::make_unique<CCore>());
    cores.back()->entity_id = id;
    spawns.AddCore(cores.back().get());
  }
  const uint32_t squad = CrcString(0, "Squad");
  const uint32_t guards = CrcString(0, "Guards");
  const uint32_t empty = CrcString(0, "Empty");
  groups.GetOrCreateGroup(squad).members = {12, 99, 11};
  // A unit that joined before the level start is not listed twice.
  ASSERT_TRUE(groups.AddUnitToGroup(squad, cores[0].get()));
  groups.GetOrCreateGroup(squad).changed = 0;
  groups.GetOrCreateGroup(guards).members = {13, 13};
  groups.GetOrCreateGroup(empty);

  groups.ResolveGroupMembers();
  const CGroupManager::Group* resolved = groups.FindGroup(squad);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->units, (std::vector<const CCore*>{cores[0].get(), cores[1].get()}));
  EXPECT_EQ(resolved->members, (std::vector<uint32_t>{12, 99, 11}));
  EXPECT_EQ(resolved->changed, 0);
  EXPECT_EQ(groups.FindGroup(guards)->units, (std::vector<const CCore*>{cores[2].get()}));
  EXPECT_TRUE(groups.FindGroup(empty)->units.empty());
  EXPECT_TRUE(groups.IsUnitInGroup(squad, cores[1].get()));
  EXPECT_FALSE(groups.IsUnitInGroup(squad, cores[2].get()));
  // Resolving again changes nothing.
  groups.ResolveGroupMembers();
  EXPECT_EQ(groups.FindGroup(squad)->units.size(), 2u);

  for (const auto& core : cores) spawns.RemoveCore(core.get());
}

}  // namespace

// --- Live groups, orders and the "GRPD" record ---------------------------------------------

namespace {

class LiveGroupTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CGroupManager::Get().Reset();
  }
  void TearDown() override {
    CGroupManager::Get().Reset();
    UnitScriptTest::TearDown();
  }
  // A spawned soldier with a group-member script, of the faction, at x.
  CCore* Soldier(const char* name, float x, uint32_t faction = kAxis) {
    CCore* core = AddUnit(name, "CGroupMemberScript");
    core->faction = faction;
    core->GetAIActor()->core = core;
    units_.back()->SetPosition(Vector3{x, 0.0f, 0.0f});
    CSpawnManager::Get().live_actors.push_back(core->GetAIActor());
    return core;
  }
  static COrderParams Order(uint32_t kind, uint32_t target = 0) {
    COrderParams order;
    order.orderKind = kind;
    order.followedEntity = target;
    order.orderName = CrcStringConst("an_order");
    return order;
  }
  void TearDownActors() { CSpawnManager::Get().live_actors.clear(); }
  static constexpr uint32_t kAxis = CrcStringConst("Axis");
  static constexpr uint32_t kAllies = CrcStringConst("Allies");
};

TEST_F(LiveGroupTest, OrdersToAScriptGroupReuseItsLiveGroup) {
  CGroupManager& groups = CGroupManager::Get();
  CCore* a = Soldier("a", 0.0f);
  CCore* b = Soldier("b", 1.0f);
  const uint32_t squad = CrcStringConst("squad");
  CGroup& group = groups.GetOrCreateGroup(squad);
  group.units = {a, b};
  COrderParams first = Order(order_kind::kHold);
  first.path = 11;
  ASSERT_TRUE(groups.GiveOrder(squad, first));
  ASSERT_EQ(groups.groupAIs.size(), 1u);
  CGroupAI* live = groups.FindGroupAI(squad);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->members, (std::vector<uint32_t>{a->entity_id, b->entity_id}));
  EXPECT_EQ(a->group_ai, live);
  EXPECT_EQ(b->order.path, 11u);
  COrderParams second = Order(order_kind::kFollow);
  second.path = 12;
  ASSERT_TRUE(groups.GiveOrder(squad, second));
  EXPECT_EQ(groups.groupAIs.size(), 1u);
  EXPECT_EQ(live->members.size(), 2u);
  EXPECT_EQ(a->order.path, 12u);
  EXPECT_EQ(live->order.orderKind, order_kind::kFollow);
  // An unknown id builds nothing and moves nobody.
  EXPECT_FALSE(groups.GiveOrder(CrcStringConst("nobody"), second));
  EXPECT_EQ(groups.BuildGroupAI(CrcStringConst("nobody")), nullptr);
  EXPECT_EQ(groups.groupAIs.size(), 1u);
  EXPECT_EQ(a->group_ai, live);
  // The unit's side: a kind-7 order takes it out of its group alone.
  ASSERT_TRUE(groups.GiveOrder(0, Order(7, b->entity_id)));
  EXPECT_EQ(b->group_ai, nullptr);
  EXPECT_EQ(live->members, (std::vector<uint32_t>{a->entity_id}));
  EXPECT_EQ(b->order.orderKind, 7u);
  // Kind 6 reaches the live group of the unit it names.
  COrderParams to_group = Order(6, a->entity_id);
  to_group.reserved4 = 99;
  ASSERT_TRUE(groups.GiveOrder(0, to_group));
  EXPECT_EQ(a->order.orderKind, 6u);
  EXPECT_EQ(live->zone, nullptr);
  EXPECT_FALSE(groups.GiveOrder(0, Order(6, b->entity_id)));
  TearDownActors();
}

TEST_F(LiveGroupTest, AProximityGroupTakesTheFactionsSpawnedUnitsWithin20) {
  CGroupManager& groups = CGroupManager::Get();
  CCore* centre = Soldier("centre", 0.0f);
  CCore* near = Soldier("near", 19.99f);
  CCore* edge = Soldier("edge", 20.0f);
  CCore* other = Soldier("other", 1.0f, kAllies);
  CCore* away = Soldier("away", 2.0f);
  away->spawn_state = kCoreIdle;
  ASSERT_TRUE(groups.GiveOrder(0, Order(5, centre->entity_id)));
  const uint32_t key = CrcStringConst("_ProxGroup_0");
  EXPECT_EQ(key, 0x5778749Au);
  CGroupAI* live = groups.FindGroupAI(key);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->members, (std::vector<uint32_t>{centre->entity_id, near->entity_id}));
  EXPECT_EQ(live->fireTeam, 0);
  EXPECT_EQ(edge->group_ai, nullptr);
  EXPECT_EQ(other->group_ai, nullptr);
  EXPECT_EQ(groups.proxGroupCounter, 1u);
  // Around a point where nobody stands: no group, but the name is used up.
  EXPECT_EQ(groups.CreateProximityGroup(Vector3{500.0f, 0.0f, 0.0f}, kAxis), nullptr);
  EXPECT_EQ(groups.proxGroupCounter, 2u);
  // A target that is not in the world has no soldier to gather around: no
  // group and no order.
  EXPECT_FALSE(groups.GiveOrder(0, Order(5, away->entity_id)));
  EXPECT_EQ(groups.proxGroupCounter, 2u);
  EXPECT_EQ(away->order.orderKind, order_kind::kHold);
  ASSERT_TRUE(groups.GiveOrder(0, Order(5, edge->entity_id)));
  EXPECT_NE(groups.FindGroupAI(CrcStringConst("_ProxGroup_2")), nullptr);
  EXPECT_EQ(edge->group_ai->key, CrcStringConst("_ProxGroup_2"));
  // The reset empties everything and starts the names again.
  groups.Reset();
  EXPECT_TRUE(groups.groupAIs.empty());
  EXPECT_EQ(groups.proxGroupCounter, 0u);
  EXPECT_EQ(centre->group_ai, nullptr);
  TearDownActors();
}

TEST_F(LiveGroupTest, AFullHistoryKeepsItsOlderRecords) {
  CGroupAI group(1, false);
  std::vector<std::unique_ptr<CCore>> claimers;
  for (uint32_t i = 0; i < 51; ++i) claimers.push_back(std::make_unique<CCore>(100 + i, nullptr));
  for (uint32_t i = 0; i < 50; ++i) group.RecordGoalDestination(claimers[i].get(), Vector3{float(i), 0.0f, 0.0f});
  ASSERT_EQ(group.history.size(), 50u);
  group.RecordGoalDestination(claimers[50].get(), Vector3{99.0f, 0.0f, 0.0f});
  ASSERT_EQ(group.history.size(), 50u);
  EXPECT_EQ(group.history.back().unit, 149u);
  EXPECT_EQ(group.history.back().kind, CGroupAI::kClaimedDestination);
  // A unit's new claim replaces its own earlier one, at the end.
  group.RecordGoalDestination(claimers[3].get(), Vector3{7.0f, 0.0f, 0.0f});
  ASSERT_EQ(group.history.size(), 50u);
  EXPECT_EQ(group.history.back().unit, 103u);
  EXPECT_EQ(group.history.back().point.x, 7.0f);
  EXPECT_EQ(group.history[3].unit, 104u);
  group.RecordGoalDestination(nullptr, Vector3{});
  EXPECT_EQ(group.history.size(), 50u);
}

TEST_F(LiveGroupTest, ScriptGroupsListUnitsAsTheyAreAdded) {
  CGroupManager& groups = CGroupManager::Get();
  CCore* a = Soldier("a", 0.0f);
  CGroup& zero = groups.GetOrCreateGroup(0);
  zero.AddUnit(a);
  EXPECT_FALSE(groups.IsUnitInGroup(a, 0));
  EXPECT_FALSE(groups.IsUnitInGroup(nullptr, 0));
  const uint32_t squad = CrcStringConst("squad");
  CGroup& group = groups.GetOrCreateGroup(squad);
  group.byte = 1;
  group.AddUnit(a);
  group.AddUnit(a);
  group.AddUnit(nullptr);
  EXPECT_EQ(group.units.size(), 2u);
  EXPECT_EQ(group.changed, 1);
  CGroup& again = groups.GetOrCreateGroup(squad);
  EXPECT_EQ(&again, &group);
  EXPECT_EQ(again.byte, 1);
  group.RemoveUnit(a);
  EXPECT_EQ(group.units.size(), 1u);
  EXPECT_TRUE(groups.IsUnitInGroup(a, squad));
  EXPECT_FALSE(group.ContainsUnit(nullptr));
  TearDownActors();
}

TEST_F(LiveGroupTest, AMembersOwnTeamIsNamedAfterItsScript) {
  CCore* alpha = Soldier("Alpha", 0.0f);
  const auto* member = alpha->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->GetFireTeamKey(), 0x8078FE8Eu);
  EXPECT_EQ(member->GetFireTeamKey(), CrcStringConst("Alpha_FT"));
  // In a fire-team group's live group the key is the group's.
  CGroupManager& groups = CGroupManager::Get();
  const uint32_t team = CrcStringConst("fireteam");
  CGroup& group = groups.GetOrCreateGroup(team);
  group.byte = 1;
  group.units = {alpha};
  ASSERT_NE(groups.BuildGroupAI(team), nullptr);
  EXPECT_EQ(member->GetFireTeamKey(), team);
  // In a group that is not a fire team, the member keeps his own team.
  const uint32_t plain = CrcStringConst("plain");
  groups.GetOrCreateGroup(plain).units = {alpha};
  ASSERT_NE(groups.BuildGroupAI(plain), nullptr);
  EXPECT_EQ(member->GetFireTeamKey(), 0x8078FE8Eu);
  // Without a unit the member answers the default order.
  COrderParams order;
  order.orderKind = 5;
  alpha->order.orderKind = 2;
  EXPECT_EQ(member->GetOrder(order).orderKind, 2u);
  TearDownActors();
}

TEST_F(LiveGroupTest, AHostileTurretAimedAtThePointMakesItUnsafe) {
  CCore* gunner = Soldier("Gunner", 0.0f);
  const CGroupMemberScript* member = gunner->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  // A tank of side 1 with its turret at (10, 0, 0); the point lies 5 m
  // along +x from it, so the direction to it is exactly (1, 0, 0) and the
  // dot product is the first component of the turret's first row.
  CVehicle vehicle;
  CAIVehicle driver;
  driver.SetUnit(&vehicle);
  driver.side = 1;
  CCore tank(CrcStringConst("tank"), &driver);
  driver.core = &tank;
  tank.spawn_state = CCore::kSpawned;
  CSpawnManager::Get().AddCore(&tank);
  VornObject turret;
  turret.Local().At(3, 0) = 10.0f;
  const Vector3 point{15.0f, 0.0f, 0.0f};
  CAIActor* actor = gunner->GetAIActor();
  // No threat: safe.
  EXPECT_TRUE(member->IsSafeFromVehicleAim(point));
  CAIThreatEntry entry;
  entry.owner_id = gunner->entity_id;
  entry.target_id = tank.entity_id;
  entry.value = 1.0f;
  actor->threat_list.Add(entry);
  struct Case {
    float aim_x;
    bool hostile;
    bool has_turret;
    bool safe;
  } cases[] = {
      {0.93f, true, true, false},    // exactly the threshold: unsafe
      {1.0f, true, true, false},     // straight at it
      {0.9299f, true, true, true},   // just off
      {-1.0f, true, true, true},     // turned away
      {1.0f, false, true, true},     // a vehicle that is not hostile
      {1.0f, true, false, true},     // a vehicle without a turret
  };
  for (const Case& c : cases) {
    turret.Local().At(0, 0) = c.aim_x;
    turret.Local().At(0, 1) = 0.5f;
    vehicle.turret_node = c.has_turret ? &turret : nullptr;
    actor->threat_list.hostile_mask = c.hostile ? 1u << 1 : 0u;
    EXPECT_EQ(member->IsSafeFromVehicleAim(point), c.safe) << c.aim_x << " " << c.hostile << " " << c.has_turret;
  }
  vehicle.turret_node = nullptr;
  CSpawnManager::Get().RemoveCore(&tank);
  TearDownActors();
}

// The live group's walks: the group target is the later qualifying member's,
// every member with a member script must stand in the order's area, and an
// empty group is in no area.
TEST_F(LiveGroupTest, TheGroupsTargetAndAreaComeFromItsMembersInOrder) {
  CGroupManager& groups = CGroupManager::Get();
  CCore* asker = Soldier("asker", 0.0f);
  CCore* first = Soldier("first", 1.0f);
  CCore* later = Soldier("later", 2.0f);
  CGameObject* later_body = units_.back().get();
  CCore* near_foe = Soldier("near_foe", 30.0f, kAllies);
  CCore* far_foe = Soldier("far_foe", 40.0f, kAllies);
  const uint32_t squad = CrcStringConst("targets");
  groups.GetOrCreateGroup(squad).units = {asker, first, later};
  COrderParams order = Order(order_kind::kHold);
  order.hasArea = 1;
  for (int i = 0; i < 3; ++i) order.areaTransform.At(i, i) = 1.0f;
  order.areaHalfExtents = Vector3{5.0f, 5.0f, 5.0f};
  ASSERT_TRUE(groups.GiveOrder(squad, order));
  CGroupAI* live = groups.FindGroupAI(squad);
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->AllMembersInOrderArea());
  EXPECT_EQ(live->FindGroupTarget(asker), nullptr);
  const auto aim = [](CCore* from, CCore* at, float lost, uint32_t flags) {
    CAIThreatEntry entry;
    entry.owner_id = from->entity_id;
    entry.target_id = at->entity_id;
    entry.value = 1.0f;
    entry.lost_timer = lost;
    entry.flags = flags;
    from->GetAIActor()->threat_list.Clear();
    from->GetAIActor()->threat_list.Add(entry);
  };
  const struct Case {
    const char* what;
    float later_lost;
    uint32_t later_flags;
    const CCore* target;
  } cases[] = {
      {"both know a target: the later member's", 0.0f, 0u, far_foe},
      {"the later one lost sight of his: the first's", 0.5f, 0u, near_foe},
      {"the later one's entry is flagged: the first's", 0.0f, 1u, near_foe},
  };
  for (const Case& c : cases) {
    aim(first, near_foe, 0.0f, 0u);
    aim(later, far_foe, c.later_lost, c.later_flags);
    EXPECT_EQ(live->FindGroupTarget(asker), c.target->GetAIActor()) << c.what;
  }
  // A member out of the area puts the group out of it.
  later_body->SetPosition(Vector3{9.0f, 0.0f, 0.0f});
  EXPECT_FALSE(live->AllMembersInOrderArea());
  EXPECT_FALSE(CGroupAI(7, false).AllMembersInOrderArea());
  for (CCore* core : {first, later}) core->GetAIActor()->threat_list.Clear();
  TearDownActors();
}

// A group whose first member is a vehicle: no commanding team, and its live
// group is never built; the vehicle takes the group's id instead.
TEST_F(LiveGroupTest, AGroupLedByAVehicleHasNoTeamAndNoLiveGroup) {
  CGroupManager& groups = CGroupManager::Get();
  CVehicle vehicle;
  CAIVehicle driver;
  driver.SetUnit(&vehicle);
  CCore tank(CrcStringConst("tank"), &driver);
  driver.core = &tank;
  tank.spawn_state = CCore::kSpawned;
  CSpawnManager::Get().AddCore(&tank);
  CCore* rider = Soldier("rider", 0.0f);
  const uint32_t armour = CrcStringConst("armour");
  CGroup& group = groups.GetOrCreateGroup(armour);
  group.byte = 1;
  group.units = {&tank, rider};
  EXPECT_EQ(groups.GetGroupTeam(armour), nullptr);
  EXPECT_EQ(groups.BuildGroupAI(armour), nullptr);
  EXPECT_EQ(vehicle.group_id, armour);
  EXPECT_EQ(groups.FindGroupAI(armour), nullptr);
  EXPECT_EQ(rider->group_ai, nullptr);
  EXPECT_FALSE(groups.GiveOrder(armour, Order(order_kind::kHold)));
  EXPECT_EQ(groups.GetGroupTeam(CrcStringConst("no_such_group")), nullptr);
  CSpawnManager::Get().RemoveCore(&tank);
  TearDownActors();
}

// Without a target a move counts as the highest risk, beyond any courage;
// with one, courage equal to the risk is enough.
TEST_F(LiveGroupTest, AMoveIsWithinGutsOnlyOnceTheMemberHasATarget) {
  CCore* brave = Soldier("Brave", 0.0f);
  CCore* foe = Soldier("Foe", 10.0f, kAllies);
  const CGroupMemberScript* member = brave->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  const Vector3 point{3.0f, 0.0f, 0.0f};
  CAIActor* actor = brave->GetAIActor();
  EXPECT_EQ(actor->GetMoveRisk(point), CAIActor::kMoveRiskWithoutTarget);
  EXPECT_FALSE(member->IsMoveWithinGuts(point));
  EXPECT_FALSE(member->CheckPoint(point, 0x04u));
  EXPECT_TRUE(member->CheckPoint(point, 0x08u));
  CAIThreatEntry entry;
  entry.owner_id = brave->entity_id;
  entry.target_id = foe->entity_id;
  entry.value = 1.0f;
  actor->threat_list.Add(entry);
  ASSERT_NE(actor->threat_list.GetPrimaryTargetAny(), nullptr);
  EXPECT_EQ(actor->GetMoveRisk(point), member->GetGuts());
  EXPECT_TRUE(member->IsMoveWithinGuts(point));
  EXPECT_TRUE(member->CheckPoint(point, 0x04u));
  actor->threat_list.Clear();
  TearDownActors();
}

TEST_F(LiveGroupTest, AnotherMembersClaimBlocksAPointOnlyWithinItsRadiusAndAge) {
  CGroupManager& groups = CGroupManager::Get();
  CCore* me = Soldier("me", 0.0f);
  CCore* other = Soldier("other", 50.0f);
  const uint32_t squad = CrcStringConst("claims");
  groups.GetOrCreateGroup(squad).units = {me, other};
  CGroupAI* live = groups.BuildGroupAI(squad);
  ASSERT_NE(live, nullptr);
  const CGroupMemberScript* member = me->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  auto* walker = static_cast<CAISoldier*>(other->GetAIActor()->AsSoldier());
  ASSERT_NE(walker, nullptr);
  // At x = 0 a claim 0.9 along x lies exactly 0.9 away in float.
  const Vector3 point{0.0f, 0.0f, 10.0f};
  // No claim, no enemy: free; no test of the mask 0 or of the bit without
  // a test holds anything back.
  EXPECT_TRUE(member->IsDestinationFree(point));
  EXPECT_TRUE(member->CheckPoint(point, 0u));
  EXPECT_TRUE(member->CheckPoint(point, 0x08u));
  const float now = CClock::GetGameClock().GetTotalSeconds();
  struct Case {
    const char* what;
    float dx;
    float age;
    bool mine;
    bool walking;
    bool free;
  } cases[] = {
      {"a fresh claim on the point", 0.0f, 0.0f, false, false, false},
      {"a fresh claim 0.89 away", 0.89f, 0.5f, false, false, false},
      {"a claim exactly 0.9 away", 0.9f, 0.0f, false, false, true},
      {"a claim exactly a second old", 0.0f, 1.0f, false, false, true},
      {"a second-old claim of a soldier on his way", 0.0f, 1.0f, false, true, false},
      {"my own fresh claim", 0.0f, 0.0f, true, false, true},
  };
  for (const Case& c : cases) {
    live->history.clear();
    CGroupAI::HistoryRecord record;
    record.point = Vector3{point.x + c.dx, point.y, point.z};
    record.kind = CGroupAI::kClaimedDestination;
    record.time = now - c.age;
    record.unit = c.mine ? me->entity_id : other->entity_id;
    live->history.push_back(record);
    if (c.walking)
      walker->flag_a |= kSoldierBusy;
    else
      walker->flag_a &= ~uint32_t{kSoldierBusy};
    EXPECT_EQ(member->IsDestinationFree(point), c.free) << c.what;
    EXPECT_EQ(member->CheckPoint(point, 0x02u), c.free) << c.what;
  }
  TearDownActors();
}

// A placement within 0.1 of the member horizontally (0.1 itself included)
// is only turned to; a farther one he walks to. Either way he is spawning
// until OnSpawn.
TEST_F(LiveGroupTest, SpawnAtWalksOnlyToAPlacementFartherThanATenth) {
  const struct Case {
    const char* name;
    float x;
    bool walks;
  } cases[] = {
      {"on_the_spot", 0.0f, false},
      {"a_tenth_away", 0.1f, false},
      {"just_past_a_tenth", 0.11f, true},
      {"three_away", 3.0f, true},
  };
  for (const Case& c : cases) {
    CCore* core = Soldier(c.name, 0.0f);
    CGroupMemberScript* member = core->GetGroupMemberScript();
    ASSERT_NE(member, nullptr);
    ASSERT_FALSE(core->GetAIActor()->HasLiveAction()) << c.name;
    // Height does not count.
    member->SpawnAt(Vector3{c.x, 5.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, false);
    EXPECT_TRUE(member->IsSpawning()) << c.name;
    EXPECT_EQ(core->GetAIActor()->HasLiveAction(), c.walks) << c.name;
  }
  CAIManager::Get().TeardownLevel();
  TearDownActors();
}

// The member's flags through his cycles, step by step as the state table
// has them: bound, despawned, spawning and the spawn node.
TEST_F(LiveGroupTest, TheSpawnDespawnAndCaptureCyclesMoveTheFlagsAsTheirTableSays) {
  CCore* core = Soldier("cycler", 0.0f);
  CGroupMemberScript* member = core->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  member->SetEnabled(true);
  ASSERT_TRUE(member->IsMemberEnabled());
  CSpawnNode node;
  node.name_hash = CrcStringConst("cycle_node");
  CWaypointPath path;
  for (const float x : {6.0f, 4.0f}) {
    CWaypoint point;
    point.position = Vector3{x, 0.0f, 0.0f};
    path.waypoints.push_back(point);
  }
  node.SetPath(path);
  CSpawnNode bare;
  bare.SetPath(CWaypointPath{});
  struct Flags {
    bool bound;
    bool despawned;
    bool spawning;
    const CSpawnNode* node;
    bool operator==(const Flags&) const = default;
  };
  const auto flags = [&] {
    return Flags{member->IsLeaving(), member->IsDespawned(), member->IsSpawning(), member->SpawnNode()};
  };
  const struct Step {
    const char* what;
    std::function<void()> run;
    Flags after;
  } steps[] = {
      {"constructed", [] {}, {false, false, false, nullptr}},
      {"SpawnAt", [&] { member->SpawnAt(Vector3{3.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f}, false); },
       {false, false, true, nullptr}},
      {"OnSpawn", [&] { member->OnSpawn(); }, {false, false, false, nullptr}},
      {"DespawnAtNode, a node without points", [&] { member->DespawnAtNode(&bare); }, {false, false, false, nullptr}},
      {"DespawnAtNode, no node", [&] { member->DespawnAtNode(nullptr); }, {false, false, false, nullptr}},
      {"DespawnAtNode", [&] { member->DespawnAtNode(&node); }, {true, false, false, &node}},
      {"OnPreDespawn", [&] { member->OnPreDespawn(); }, {true, true, false, &node}},
      {"a second despawn is refused", [&] { member->DespawnAtNode(&bare); }, {true, true, false, &node}},
      {"OnDoneScoring", [&] { member->OnDoneScoring(); }, {false, false, true, nullptr}},
      {"OnSpawn again", [&] { member->OnSpawn(); }, {false, false, false, nullptr}},
      {"StartCapture, no node", [&] { member->StartCapture(nullptr); }, {false, false, false, nullptr}},
      {"StartCapture, a node without points", [&] { member->StartCapture(&bare); }, {false, false, false, nullptr}},
      {"StartCapture", [&] { member->StartCapture(&node); }, {true, true, false, &node}},
      {"OnCaptureNode", [&] { member->OnCaptureNode(); }, {false, true, false, &node}},
      {"OnDoneCapturing", [&] { member->OnDoneCapturing(); }, {false, false, true, nullptr}},
      {"Kill", [&] { member->Kill(); }, {false, false, true, nullptr}},
      {"OnPreDespawn once killed", [&] { member->OnPreDespawn(); }, {false, false, false, nullptr}},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(flags(), step.after) << step.what;
  }
  // Killed: his script no longer runs, and he is no longer sent anywhere.
  EXPECT_FALSE(member->IsEnabled());
  member->DespawnAtNode(&node);
  EXPECT_EQ(member->SpawnNode(), nullptr);
  // The walks the steps queued and the squad his spawn made go with the
  // level's AI, as at a level's end.
  CAIManager::Get().TeardownLevel();
  TearDownActors();
}

TEST(GroupRecordTest, GroupRecordsReadAsFarAsTheyHold) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool whole;
    bool made;
    uint8_t fire_team;
    std::vector<uint32_t> members;
  };
  auto record = [](uint32_t id, uint8_t fire, int32_t count, std::vector<uint32_t> ids) {
    std::vector<uint8_t> p;
    auto word = [&p](uint32_t w) {
      for (int i = 0; i < 4; ++i) p.push_back(uint8_t(w >> (8 * i)));
    };
    word(id);
    p.insert(p.end(), {fire, 9, 9, 9});
    word(uint32_t(count));
    for (uint32_t m : ids) word(m);
    return p;
  };
  const std::vector<Case> cases = {
      {"two members", record(5, 1, 2, {10, 11}), true, true, 1, {10, 11}},
      {"any byte is a fire team", record(5, 0x40, 0, {}), true, true, 1, {}},
      {"negative count", record(5, 0, -3, {10}), true, true, 0, {}},
      {"count cut to the record", record(5, 0, 5, {10, 11}), false, true, 0, {10, 11}},
      {"under 12 bytes", {5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    CGroupManager& groups = CGroupManager::Get();
    groups.Reset();
    std::string why;
    EXPECT_EQ(groups.ReadGroupChunk(c.payload.data(), uint32_t(c.payload.size()), &why), c.whole) << c.what;
    if (!c.whole) {
      EXPECT_NE(why.find("\"GRPD\""), std::string::npos) << why;
    }
    const CGroup* group = groups.FindGroup(5);
    ASSERT_EQ(group != nullptr, c.made) << c.what;
    if (group == nullptr) continue;
    EXPECT_EQ(group->byte, c.fire_team) << c.what;
    EXPECT_EQ(group->members, c.members) << c.what;
  }
  CGroupManager::Get().Reset();
}

TEST(GroupSnapshotShareTest, CountsThatTheBitsCannotHoldAreRefused) {
  CGroupManager& groups = CGroupManager::Get();
  groups.Reset();
  CBitBuffer buffer(64);
  buffer.WriteBits(0xFFFFFFFFu, 32);
  buffer.SetPosition(0);
  EXPECT_FALSE(groups.Serialize(buffer, 1));
  EXPECT_TRUE(groups.groupAIs.empty());
  // Live groups are made again from their keys; a script group of the key
  // gives its fire-team flag.
  groups.GetOrCreateGroup(7).byte = 1;
  CBitBuffer keys(64);
  keys.WriteBits(2, 32);
  keys.WriteBits(7, 32);
  keys.WriteBits(8, 32);
  keys.SetPosition(0);
  ASSERT_TRUE(groups.Serialize(keys, 1));
  ASSERT_EQ(groups.groupAIs.size(), 2u);
  EXPECT_EQ(groups.groupAIs[0]->fireTeam, 1);
  EXPECT_EQ(groups.groupAIs[1]->fireTeam, 0);
  // A live group's member count past the bits left refuses pass 3.
  CBitBuffer members(64);
  members.WriteBits(0, 32);
  members.WriteBits(0xFFFFFFF0u, 32);
  members.SetPosition(0);
  EXPECT_FALSE(groups.groupAIs[0]->Serialize(members, 3));
  groups.Reset();
}

}  // namespace
