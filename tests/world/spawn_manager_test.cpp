// The spawn manager's rules on small hand-made levels: node rules and
// look-ups, path points, encounter choices and bookkeeping, the surplus and
// the despawn queues, and the manager's snapshot share read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_actor.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kAllies = CrcStringConst("Allies");

class TestActor final : public CAIActor {
 public:
  explicit TestActor(Vector3 at = {0, 0, 0}) : CAIActor(0u), at_(at) {}
  bool IsReady(uint32_t) const override { return true; }
  Vector3 GetPosition() const override { return at_; }
  bool IsDead() const override { return dead_; }
  Vector3 at_;
  bool dead_ = false;
};

// Points run along +x from the origin, so three points at the default spacing lie at x = 0, 1 and
// 2. The path is returned by value; a node keeps just a pointer to its path, so the caller must
// store the result somewhere that outlives the node.
CWaypointPath MakePath(uint32_t name, int points, float spacing = 1.0f) {
  CWaypointPath path;
  path.name_hash = name;
  for (int i = 0; i < points; ++i) {
    CWaypoint point;
    point.position = Vector3{spacing * static_cast<float>(i), 0.0f, 0.0f};
    path.waypoints.push_back(point);
  }
  return path;
}

// The manager is one shared object that holds raw pointers to what the fixture owns. It is reset
// before each test so nothing carries over, and again in TearDown, which runs before the fixture's
// vectors are destroyed, so it lets go of nodes, cores and actors while they still exist.
class SpawnManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSpawnManager::Get().Reset();
    // Path points and candidates are drawn from this generator, so a fixed start state makes the
    // draws repeatable.
    CGameRandom::Get().Generator(CGameRandom::kScripts).SetState(0);
  }
  void TearDown() override { CSpawnManager::Get().Reset(); }

  // The path is made at the origin and then shifted by at. Node and path are held by unique_ptr,
  // so the raw pointers in node->path and in spawn_nodes stay valid when the vectors grow. The
  // node is put in the manager's list directly and marked in use here, since the nearest-node
  // searches pass over one that is not.
  CSpawnNode* AddNode(uint32_t name, int points, Vector3 at = {0, 0, 0}) {
    paths_.push_back(std::make_unique<CWaypointPath>(MakePath(name, points)));
    for (CWaypoint& point : paths_.back()->waypoints) point.position = vec3::Add(point.position, at);
    nodes_.push_back(std::make_unique<CSpawnNode>());
    CSpawnNode* node = nodes_.back().get();
    node->name_hash = name;
    node->path = paths_.back().get();
    node->in_use = true;
    CSpawnManager::Get().spawn_nodes.push_back(node);
    return node;
  }
  // Makes an Axis core with no unit and registers it with the manager. With the defaults a core
  // weighs 1 and has order 0, so counts and weights in the tests below are the same number unless
  // a test sets them apart.
  CCore* AddCore(uint32_t name, uint32_t kind, int32_t weight = 1, int32_t order = 0) {
    cores_.push_back(std::make_unique<CCore>(name, nullptr));
    CCore* core = cores_.back().get();
    core->control_kind = kind;
    core->spawn_weight = weight;
    core->spawn_order = order;
    core->faction = kAxis;
    CSpawnManager::Get().AddCore(core);
    return core;
  }
  // A core whose unit is live (an actor in the manager's list).
  CCore* AddLiveCore(uint32_t name, uint32_t kind) {
    CCore* core = AddCore(name, kind);
    // Nothing is spawned here: the actor link, the in-world state and the entry in live_actors are
    // set by hand, and the three have to agree for the core to count as live.
    actors_.push_back(std::make_unique<TestActor>());
    core->ai_actor = actors_.back().get();
    core->spawn_state = kCoreInWorld;
    CSpawnManager::Get().live_actors.push_back(core->ai_actor);
    return core;
  }

  // Members are destroyed in reverse order of declaration, so actors go before the cores that
  // point at them and nodes before their paths.
  std::vector<std::unique_ptr<CWaypointPath>> paths_;
  std::vector<std::unique_ptr<CSpawnNode>> nodes_;
  std::vector<std::unique_ptr<CCore>> cores_;
  std::vector<std::unique_ptr<TestActor>> actors_;
};

TEST_F(SpawnManagerTest, NodeRulesFollowTheOwnerAndTheHoldWord) {
  // A free node takes either faction and an owned one just its owner, while a hold word of 2
  // refuses even the owner. A node of kNoFaction refuses kNoFaction too, so comparing owner and
  // asker for equality is not enough.
  struct Case {
    uint32_t owner;
    int32_t hold;
    uint32_t asking;
    bool allowed;
  } const cases[] = {
      {kAnyFaction, 0, kAxis, true},       {kAnyFaction, 0, kAllies, true},   {kAnyFaction, 2, kAxis, false},
      {kAxis, 0, kAxis, true},             {kAxis, 0, kAllies, false},        {kNoFaction, 0, kAxis, false},
      {kNoFaction, 0, kNoFaction, false},  {kAxis, 2, kAxis, false},
  };
  for (const Case& c : cases) {
    CSpawnNode node;
    node.owner_faction = c.owner;
    node.state = c.hold;
    EXPECT_EQ(NodeAllowsFaction(&node, c.asking), c.allowed) << std::hex << c.owner << " " << c.hold;
  }
  // With neither node nor unit the answer is a plain refusal.
  EXPECT_FALSE(NodeAllowsUnit(nullptr, nullptr));
}

TEST_F(SpawnManagerTest, TheNearestNodeKeepsTheEarlierOnATieAndHasNoDistanceLimit) {
  CSpawnManager& spawns = CSpawnManager::Get();
  // Two nearer nodes are ruled out for different reasons, the first by its owner and the second by
  // not being in use, so the search has to reach the one 200000 units away.
  CSpawnNode* refused = AddNode(1, 1, {1, 0, 0});
  refused->owner_faction = kNoFaction;
  CSpawnNode* unused = AddNode(2, 1, {1, 0, 0});
  unused->in_use = false;
  CSpawnNode* far = AddNode(3, 1, {200000.0f, 0, 0});
  EXPECT_EQ(spawns.FindNearestSpawnNode({0, 0, 0}, kAxis), far);
  // Both new nodes are 5 units from the origin, one along z and one along x, so just their order
  // in the list decides between them.
  CSpawnNode* first = AddNode(4, 1, {0, 0, 5});
  CSpawnNode* second = AddNode(5, 1, {5, 0, 0});
  EXPECT_EQ(spawns.FindNearestSpawnNode({0, 0, 0}, kAxis), first);
  second->state = CSpawnNode::kHeld;
  first->state = CSpawnNode::kHeld;
  EXPECT_EQ(spawns.FindNearestSpawnNode({0, 0, 0}, kAxis), far);
  // The position search only asks for a node in use.
  Vector3 at{};
  // The node with no faction was refused above but is in use, so its place at x = 1 is a valid
  // answer here.
  ASSERT_TRUE(spawns.FindNearestNodePosition({0, 0, 0}, &at));
  EXPECT_EQ(at.x, 1.0f);
  // Looking a node up by name does not ask whether it is in use.
  EXPECT_EQ(spawns.FindSpawnNode(2), unused);
  EXPECT_EQ(spawns.FindSpawnNode(99), nullptr);
}

TEST_F(SpawnManagerTest, PathPointsByCountAndIndex) {
  // With one point the answer is point 0, with two or three it is point 1 whatever the index.
  // Longer paths keep to their inner points: of five, index 7 is brought down to 3 and index 0 up
  // to 1. In the last case the state steps to 0xBC6EF35F, and that times 3 >> 32 is 2, so point 3
  // is expected.
  struct Case {
    int points;
    int index;
    uint32_t state;
    int expected;
  } const cases[] = {
      {1, -1, 0, 0}, {1, 4, 0, 0}, {2, -1, 0, 1}, {3, 7, 0, 1}, {5, 7, 0, 3}, {5, 0, 0, 1}, {5, 2, 0, 2},
      // Index -1 draws 1 + NextBelow (3) from the scripts' generator: from
      // state 0 the step gives 0x3C6EF35F, and 0x3C6EF35F x 3 >> 32 = 0.
      {5, -1, 0, 1}, {5, -1, 0x80000000u, 1 + static_cast<int>((uint64_t{0x80000000u * 1664525u + 1013904223u} * 3) >> 32)},
  };
  for (const Case& c : cases) {
    const CWaypointPath path = MakePath(7, c.points);
    CSpawnNode node;
    node.path = &path;
    CRandom& random = CGameRandom::Get().Generator(CGameRandom::kScripts);
    random.SetState(c.state);
    const CWaypoint* point = node.PickPathPoint(c.index);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point - path.waypoints.data(), c.expected) << c.points << " points, index " << c.index;
    // A draw is made just when there is a choice to make. An unneeded one would shift later
    // results of the shared generator, so its state is compared as well as the point.
    const bool drew = c.index == -1 && c.points > 3;
    EXPECT_EQ(random.GetState() != c.state, drew);
  }
  // A node that was given no path has no point to offer.
  CSpawnNode empty;
  EXPECT_EQ(empty.PickPathPoint(-1), nullptr);
}

TEST_F(SpawnManagerTest, AHostileUnitWithinReachBlocksANodeUnlessItIsOutOfAction) {
  CSpawnNode* node = AddNode(1, 3, {0, 0, 0});  // reach 2.0
  CSpawnNode* short_node = AddNode(2, 2, {10, 0, 0});
  // The reach is the path's length, yet a path of two points counts as 0 although its points lie 1
  // apart. Three points at 0, 1 and 2 give 2.0.
  EXPECT_EQ(short_node->PathLength(), 0.0f);
  EXPECT_EQ(node->PathLength(), 2.0f);
  CCore* core = AddCore(10, kCoreControlSoldier);
  // Side 1 of the core matches bit 1 of the actor's hostile_mask set below; that pairing is what
  // makes the actor an enemy of this core.
  core->side = 1;
  // The actor is 1.5 along x and 1.0 up from the first node, within its reach of 2.0, but 8.5
  // along x from the short node.
  actors_.push_back(std::make_unique<TestActor>(Vector3{1.5f, 1.0f, 0.0f}));
  TestActor* hostile = actors_.back().get();
  hostile->threat_list.hostile_mask = 1u << 1;
  CSpawnManager::Get().live_actors.push_back(hostile);
  EXPECT_FALSE(node->AcceptsFaction(core));
  EXPECT_TRUE(short_node->AcceptsFaction(core));
  // Exactly above the short node, within 1.5 in height: blocked too.
  hostile->at_ = Vector3{10.0f, 1.5f, 0.0f};
  EXPECT_FALSE(short_node->AcceptsFaction(core));
  hostile->dead_ = true;
  EXPECT_TRUE(short_node->AcceptsFaction(core));
  hostile->dead_ = false;
  // The unit is alive and in the same place again, so what lifts the block this time is the
  // cleared mask: a unit that is not hostile to the core's side does not count.
  hostile->threat_list.hostile_mask = 0;
  EXPECT_TRUE(short_node->AcceptsFaction(core));
}

TEST_F(SpawnManagerTest, TheSurplusToCullCountsScriptedUnitsOnly) {
  // The surplus is queued plus live units less the limit of 16. With 3 queued and 15 live that is
  // 18 - 16 = 2. Vehicles are left out, so 16 live units and 5 vehicles give 0, not 5.
  struct Case {
    int queued;
    int live;
    int vehicles;
    int expected;
  } const cases[] = {{3, 15, 0, 2}, {1, 15, 0, 0}, {0, 16, 5, 0}, {0, 17, 0, 1}, {2, 16, 3, 2}};
  for (const Case& c : cases) {
    CSpawnManager& spawns = CSpawnManager::Get();
    // The manager is emptied before the vectors, since clearing those destroys the cores and
    // actors its lists still point at from the round before.
    spawns.Reset();
    cores_.clear();
    actors_.clear();
    uint32_t name = 100;
    for (int i = 0; i < c.queued; ++i) spawns.spawn_queue.push_back(AddCore(++name, kCoreControlSoldier));
    // Soldiers and civilians alternate, which shows that both kinds count towards the limit.
    for (int i = 0; i < c.live; ++i) AddLiveCore(++name, i % 2 == 0 ? kCoreControlSoldier : kCoreControlCivilian);
    for (int i = 0; i < c.vehicles; ++i) AddLiveCore(++name, kCoreControlVehicle);
    EXPECT_EQ(spawns.live_limit, 16.0f);
    EXPECT_EQ(spawns.SurplusToCull(), c.expected) << c.queued << " queued, " << c.live << " live";
    spawns.Reset();
  }
}

TEST_F(SpawnManagerTest, EncountersAreVisitedByPriorityThenCreationOrder) {
  CSpawnManager& spawns = CSpawnManager::Get();
  // A lower priority number comes first. Encounters 2 and 3 share priority 1 and keep the order
  // they were made in, and encounter 1, made first but with priority 2, moves to the end.
  for (auto [name, priority] : {std::pair{1u, 2}, std::pair{2u, 1}, std::pair{3u, 1}}) {
    CSpawnEncounterParams p;
    p.name = name;
    p.priority = priority;
    spawns.CreateEncounter(p);
  }
  ASSERT_EQ(spawns.encounters.size(), 3u);
  EXPECT_EQ(spawns.encounters[0]->name, 2u);
  EXPECT_EQ(spawns.encounters[1]->name, 3u);
  EXPECT_EQ(spawns.encounters[2]->name, 1u);
  EXPECT_EQ(spawns.FindEncounter(3), spawns.encounters[1]);
}

TEST_F(SpawnManagerTest, PoolAndLimitChanges) {
  // A pool of -1 means unlimited, so the edges matter. Setting -5 gives -1, and adding to -1 in
  // either direction leaves it there. Taking 3 from a pool of 2 stops at 0, because going on to -1
  // would turn an empty pool into an endless one.
  struct Case {
    int32_t pool;
    int step;  // 0 SetPool, 1 AddToPool
    int32_t n;
    int32_t expected;
  } const cases[] = {{2, 0, -5, -1}, {2, 0, 3, 3}, {2, 1, -3, 0}, {-1, 1, 5, -1}, {-1, 1, -5, -1}, {2, 1, 4, 6}};
  for (const Case& c : cases) {
    CSpawnEncounter e;
    e.pool = c.pool;
    if (c.step == 0) e.SetPool(c.n); else e.AddToPool(c.n);
    EXPECT_EQ(e.pool, c.expected) << c.pool << " " << c.step << " " << c.n;
  }
  CSpawnEncounter e;
  e.min_value = 5;
  // Lowering the most below the least pulls the least down with it, from 5 to 3, so min_value
  // never ends up above max_value here.
  e.SetMaxValue(3);
  EXPECT_EQ(e.min_value, 3);
  // Consumed and given back: an unlimited pool stays unlimited.
  e.pool = 1;
  e.ConsumeSpawn(nullptr);
  EXPECT_EQ(e.pool, 0);
  // A second spawn from an empty pool has to leave it at 0, as one step lower would read as
  // unlimited.
  e.ConsumeSpawn(nullptr);
  EXPECT_EQ(e.pool, 0);
  e.RefundSpawn();
  EXPECT_EQ(e.pool, 1);
  e.pool = -1;
  e.ConsumeSpawn(nullptr);
  e.RefundSpawn();
  EXPECT_EQ(e.pool, -1);
}

TEST_F(SpawnManagerTest, CandidatesTakeTheLowestOrderFirstThenTheWeight) {
  CSpawnEncounter e;
  e.max_value = 4;
  // The argument of CollectCandidates is the weight already in play, and max_value less that is
  // the room left. With 2 in play the heavy member would make 2 + 3 = 5, over the most of 4.
  CCore* heavy = AddCore(1, kCoreControlSoldier, 3, 0);
  CCore* light = AddCore(2, kCoreControlSoldier, 1, 1);
  e.members = {heavy, light};
  // Room 2: the order-0 member is too heavy, and the order-1 one is not looked at.
  EXPECT_TRUE(e.CollectCandidates(2).empty());
  EXPECT_EQ(e.PickCandidate(2), nullptr);
  // Both members fit when nothing is in play, but just those of the lowest order are returned.
  EXPECT_EQ(e.CollectCandidates(0), std::vector<CCore*>{heavy});
  EXPECT_EQ(e.MinOrder(), 0);
  // A lost member comes back only in an Infinite encounter.
  heavy->despawn_count = 1;
  EXPECT_EQ(e.CollectCandidates(0), std::vector<CCore*>{light});
  e.infinite = true;
  EXPECT_EQ(e.CollectCandidates(0), std::vector<CCore*>{heavy});
  // A queued member is no longer available, so no order is left to report, but its weight already
  // counts as spawned: 3 + 1 = 4.
  heavy->spawn_state = kCoreQueued;
  light->spawn_state = kCoreQueued;
  EXPECT_EQ(e.MinOrder(), kNoSpawnOrder);
  EXPECT_EQ(e.SpawnedWeight(), 4);
}

TEST_F(SpawnManagerTest, PickCandidateOfFiveFromStateZeroTakesTheSecond) {
  CSpawnEncounter e;
  e.max_value = 10;
  // Five equal members all qualify, so the draw alone decides: state 0 steps to 0x3C6EF35F, and
  // that times 5 >> 32 is 1, the second member. The state checked at the end shows that exactly
  // one draw was made.
  for (uint32_t i = 1; i <= 5; ++i) e.members.push_back(AddCore(i, kCoreControlSoldier));
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kScripts);
  random.SetState(0);
  EXPECT_EQ(e.PickCandidate(0), e.members[1]);
  EXPECT_EQ(random.GetState(), 0x3C6EF35Fu);
}

TEST_F(SpawnManagerTest, TheFramePassQueuesOneMemberAtATimeUpToTheLeastThenGrows) {
  CSpawnManager& spawns = CSpawnManager::Get();
  AddNode(CrcStringConst("gate"), 4, {0, 0, 0});
  CSpawnEncounterParams p;
  p.name = 1;
  p.min_value = 2;
  p.max_value = 4;
  p.pool = -1;
  p.nodes = {CrcStringConst("gate")};
  CSpawnEncounter* e = spawns.CreateEncounter(p);
  // The second encounter copies the first, priority included, so creation order puts the first one
  // ahead in each frame.
  CSpawnEncounterParams q = p;
  q.name = 2;
  CSpawnEncounter* other = spawns.CreateEncounter(q);
  // Five members of weight 1 against a most of 4, so an encounter stops at its limit and not
  // because it has run out of members.
  for (uint32_t i = 1; i <= 5; ++i) e->members.push_back(AddCore(10 + i, kCoreControlSoldier));
  for (uint32_t i = 1; i <= 5; ++i) other->members.push_back(AddCore(20 + i, kCoreControlSoldier));
  spawns.ActivateEncounter(1);
  spawns.ActivateEncounter(2);
  ASSERT_TRUE(e->switched_on);
  // One core a frame over all encounters, lowest priority first. With a
  // live limit of 16 and MaxValue 4 the done test always holds (no member
  // fits a weight in play of 16), so the first grows to its most at once;
  // the second then fills to its least without needing a free place.
  EXPECT_TRUE(spawns.AllEncountersDone(0));
  // Frames 1 to 4 take the first encounter from 0 to its most of 4, and frames 5 and 6 take the
  // second to its least of 2. ProcessSpawnQueue is not called in this test, so the queue just
  // grows.
  const size_t expected[] = {1, 2, 3, 4, 5, 6};
  for (size_t frame = 0; frame < 6; ++frame) {
    spawns.UpdateEncounters(0.0f, 0);
    EXPECT_EQ(spawns.spawn_queue.size(), expected[frame]);
  }
  EXPECT_EQ(e->SpawnedWeight(), 4);
  EXPECT_EQ(other->SpawnedWeight(), 2);
  // Growth beyond the least needs a free place the queued cores have not
  // claimed.
  spawns.SetLiveLimit(6);
  spawns.UpdateEncounters(0.0f, 0);
  EXPECT_EQ(spawns.spawn_queue.size(), 6u);
  spawns.SetLiveLimit(16);
  spawns.UpdateEncounters(0.0f, 0);
  EXPECT_EQ(spawns.spawn_queue.size(), 7u);
  // Deactivation gives the queued cores back.
  spawns.DeactivateEncounter(1);
  EXPECT_EQ(spawns.spawn_queue.size(), 3u);
  for (CCore* core : e->members) EXPECT_NE(core->spawn_state, kCoreQueued);
}

TEST_F(SpawnManagerTest, AQueuedCoreWithoutANodeIsGivenBack) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnEncounterParams p;
  p.name = 1;
  p.max_value = 3;
  p.pool = 1;
  p.nodes = {CrcStringConst("missing")};
  CSpawnEncounter* e = spawns.CreateEncounter(p);
  CCore* core = AddCore(5, kCoreControlSoldier);
  // The delay is used up by the two steps below: after 4 seconds the core still waits, and the
  // further 1 second makes it due. Just then is its node looked for, and the encounter's one node
  // name matches nothing.
  core->spawn_delay = 5.0f;
  e->members = {core};
  spawns.QueueCore(core);
  // The spawn is paid for here, taking the pool from 1 to 0, so that the return to 1 at the end
  // shows the refund made when the core goes back to idle.
  e->ConsumeSpawn(core);
  EXPECT_EQ(e->pool, 0);
  spawns.ProcessSpawnQueue(4.0f);
  EXPECT_EQ(core->spawn_state, kCoreQueued);
  spawns.ProcessSpawnQueue(1.0f);
  EXPECT_EQ(core->spawn_state, kCoreIdle);
  EXPECT_TRUE(spawns.spawn_queue.empty());
  EXPECT_EQ(e->pool, 1);
}

TEST_F(SpawnManagerTest, DespawnQueuesHoldACoreOnce) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* core = AddLiveCore(1, kCoreControlVehicle);
  spawns.DespawnCore(core);
  spawns.DespawnCore(core);
  EXPECT_EQ(spawns.despawn_now.size(), 1u);
  // A core already due to go at once is not put in the delayed queue as well; otherwise it would
  // be taken out twice.
  spawns.DespawnCoreDelayed(core, true);
  EXPECT_TRUE(spawns.despawn_delayed.empty());
  spawns.DespawnCore(nullptr);
  // A core with no unit in the world has nothing to remove, so the request is ignored.
  CCore* idle = AddCore(2, kCoreControlSoldier);
  spawns.DespawnCore(idle);
  EXPECT_EQ(spawns.despawn_now.size(), 1u);
  // A lost vehicle keeps its timer in the delayed queue.
  spawns.death_delay = 30.0f;
  CCore* lost = AddLiveCore(3, kCoreControlVehicle);
  // The core's own 2 seconds must survive the call. Had death_delay replaced them, the core would
  // still be waiting after the two one-second updates below.
  lost->spawn_timer = 2.0f;
  spawns.DespawnCoreDelayed(lost, true);
  EXPECT_EQ(lost->spawn_timer, 2.0f);
  // The first update empties the immediate queue and takes 1 second off the delayed core, leaving
  // just the lost vehicle's actor live. The second uses up its timer and releases it.
  spawns.UpdateDespawns(1.0f);
  EXPECT_TRUE(spawns.despawn_now.empty());
  EXPECT_EQ(spawns.despawn_delayed.size(), 1u);
  EXPECT_EQ(spawns.live_actors.size(), 1u);
  spawns.UpdateDespawns(1.0f);
  EXPECT_TRUE(spawns.despawn_delayed.empty());
  EXPECT_TRUE(spawns.live_actors.empty());
  EXPECT_EQ(lost->despawn_count, 1u);
}

// A core taken back (a corpse retired, a body blown apart, a casualty
// carried off) goes to the delayed queue once, whatever the callers; only a
// core of the manager's own list is taken, and its unit is released once
// its timer has run out.
TEST_F(SpawnManagerTest, ACoreTakenBackIsQueuedOnceAndReleasedAfterItsTimer) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* core = AddLiveCore(1, kCoreControlVehicle);
  core->spawn_timer = 1.5f;
  spawns.AddCoreWithDelay(core, 1);
  spawns.AddCoreWithDelay(core, 0);
  ASSERT_EQ(spawns.despawn_delayed.size(), 1u);
  EXPECT_EQ(spawns.despawn_delayed[0], core);
  // This counts the accepted calls, not the entries in the queue: two calls for the same core give
  // 2 while the queue holds it once.
  EXPECT_EQ(spawns.delayed_cores, 2u);
  // Nothing for no core, nor for a core the manager does not hold.
  spawns.AddCoreWithDelay(nullptr, 1);
  TestActor stranger_actor;
  // Built directly and not through AddCore, so the manager's list does not have it, although it
  // does have an actor.
  CCore stranger(7, &stranger_actor);
  spawns.AddCoreWithDelay(&stranger, 1);
  EXPECT_EQ(spawns.despawn_delayed.size(), 1u);
  EXPECT_EQ(spawns.delayed_cores, 2u);
  // 0.5 of the 1.5 seconds is left after this step, so the unit is still live; the next step runs
  // the timer out.
  spawns.UpdateDespawns(1.0f);
  EXPECT_EQ(spawns.live_actors.size(), 1u);
  spawns.UpdateDespawns(1.0f);
  EXPECT_TRUE(spawns.despawn_delayed.empty());
  EXPECT_TRUE(spawns.live_actors.empty());
  EXPECT_EQ(core->despawn_count, 1u);
}

TEST_F(SpawnManagerTest, CullingLeavesPriorityZeroAndTheLeastAlone) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnEncounterParams p;
  p.name = 1;
  p.min_value = 1;
  CSpawnEncounter* e = spawns.CreateEncounter(p);
  CCore* a = AddLiveCore(1, kCoreControlSoldier);
  // The live core is tied to the encounter from both sides, by the encounter's name here and by
  // the member list below.
  a->spawning_encounter = 1;
  e->members = {a};
  spawns.CullSurplus(5);
  EXPECT_TRUE(spawns.despawn_now.empty());
  // With priority 1 the encounter may be culled, so now its least protects it: its one member
  // weighs 1, and removing it would leave 0 against a min_value of 1.
  e->priority = 1;
  spawns.CullSurplus(5);
  // Without it the encounter would fall below its least.
  EXPECT_TRUE(spawns.despawn_now.empty());
}

TEST_F(SpawnManagerTest, AVehicleCoreIsNotSpawnedAtAWaypoint) {
  CCore* jeep = AddCore(1, kCoreControlVehicle);
  CWaypoint start;
  // The refusal leaves no trace: the core is still idle and no actor was added to the live list.
  EXPECT_FALSE(CSpawnManager::Get().SpawnCore(jeep, start, &start, false, false));
  EXPECT_EQ(jeep->spawn_state, kCoreIdle);
  EXPECT_TRUE(CSpawnManager::Get().live_actors.empty());
}

TEST_F(SpawnManagerTest, APlayersSpawnRequestMustNameACandidateANodeOfTheEncounterAndTheSendersSlot) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnNode* gate = AddNode(CrcStringConst("gate"), 2);
  CSpawnNode* other = AddNode(CrcStringConst("other"), 2);
  CSpawnEncounterParams p;
  p.name = 1;
  p.max_value = 1;
  p.nodes = {gate->name_hash};
  CSpawnEncounter* e = spawns.CreateEncounter(p);
  CCore* member = AddCore(1, kCoreControlSoldier);
  CCore* stranger = AddCore(2, kCoreControlSoldier);
  e->members = {member};
  spawns.ActivateEncounter(1);
  const std::vector<uint32_t> sender_slots = {CrcStringConst("AxisSlot")};
  // Each case breaks one condition: a core that is no member, a node the encounter does not list,
  // and a slot list while the member was given no slot. The first two pass no slot list, which
  // keeps that check out of them.
  struct Case {
    CCore* core;
    CSpawnNode* node;
    const std::vector<uint32_t>* slots;
  } const refused[] = {{stranger, gate, nullptr}, {member, other, nullptr}, {member, gate, &sender_slots}};
  for (const Case& c : refused) {
    EXPECT_FALSE(spawns.SpawnFromEncounterAt(c.core, e, c.node, -1, c.slots));
    EXPECT_EQ(c.core->spawn_state, kCoreIdle);
    // A refused request must cost nothing, so the pool and the encounter's timer are compared with
    // their starting values for each case.
    EXPECT_EQ(e->pool, -1);
    EXPECT_EQ(e->timer, 0.0f);
  }
}

TEST_F(SpawnManagerTest, TheSnapshotShareReadsBackWhatItWrote) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CSpawnNode* gate = AddNode(CrcStringConst("gate"), 3);
  gate->state = 2;
  gate->reserves = -1;
  gate->attrition_delay = 2.5f;
  gate->score_zone = true;
  CCore* a = AddCore(CrcStringConst("a"), kCoreControlSoldier);
  CCore* b = AddCore(CrcStringConst("b"), kCoreControlSoldier);
  CSpawnEncounterParams p;
  p.name = CrcStringConst("wave");
  p.group = CrcStringConst("group");
  p.min_value = 1;
  p.max_value = 3;
  p.pool = 4;
  p.delay = 1.5f;
  p.priority = 2;
  p.nodes = {gate->name_hash};
  CSpawnEncounter* e = spawns.CreateEncounter(p);
  e->members = {a, b};
  spawns.ActivateEncounter(p.name);
  e->timer = 0.75f;
  // The queues are filled directly, one core in each, so that a mix-up between them on reading
  // would show.
  spawns.spawn_queue = {a};
  spawns.despawn_delayed = {b};
  spawns.SetLiveLimit(9);
  spawns.replacements_made = 1;
  spawns.Roster().level_id = 7;
  spawns.Roster().lost = {CrcStringConst("a")};
  spawns.Roster().pairs = {{1, 2}, {3, 4}};
  spawns.Roster().mask = 0x81;

  std::vector<uint8_t> bytes(4096);
  {
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    // Even passes write and odd passes read. The three reading passes further down run in the same
    // order over the same bytes, so each one finds its share where the matching writing pass left
    // it.
    for (int pass = 0; pass <= 4; pass += 2) spawns.Serialize(stream, pass);
  }
  // A fresh state of the same level.
  for (CSpawnEncounter* encounter : spawns.encounters) delete encounter;
  spawns.encounters.clear();
  spawns.spawn_queue.clear();
  spawns.despawn_delayed.clear();
  spawns.SetLiveLimit(16);
  // Each value is moved away from what was saved, so a field that reading skips would fail its
  // check below instead of passing on its old value.
  spawns.replacements_made = 0;
  spawns.Roster().Reset();
  gate->Reset();
  {
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    for (int pass = 1; pass <= 5; pass += 2) spawns.Serialize(stream, pass);
  }
  EXPECT_EQ(gate->state, 2);
  EXPECT_EQ(gate->reserves, -1);
  EXPECT_EQ(gate->attrition_delay, 2.5f);
  EXPECT_TRUE(gate->score_zone);
  EXPECT_TRUE(gate->in_use);
  EXPECT_EQ(spawns.GetLiveLimit(), 9);
  EXPECT_EQ(spawns.replacements_made, 1);
  EXPECT_EQ(spawns.spawn_queue, std::vector<CCore*>{a});
  EXPECT_EQ(spawns.despawn_delayed, std::vector<CCore*>{b});
  ASSERT_EQ(spawns.encounters.size(), 1u);
  const CSpawnEncounter* read = spawns.encounters[0];
  EXPECT_EQ(read->name, p.name);
  EXPECT_EQ(read->group, p.group);
  EXPECT_EQ(read->pool, 4);
  EXPECT_EQ(read->max_value, 3);
  EXPECT_EQ(read->min_value, 1);
  EXPECT_EQ(read->priority, 2);
  EXPECT_EQ(read->timer, 0.75f);
  EXPECT_TRUE(read->activated);
  EXPECT_TRUE(read->switched_on);
  // Both members are found again in their saved order, although the encounter itself is a new
  // object.
  EXPECT_EQ(read->members, (std::vector<CCore*>{a, b}));
  EXPECT_EQ(spawns.Roster().level_id, 7u);
  EXPECT_EQ(spawns.Roster().lost, std::vector<uint32_t>{CrcStringConst("a")});
  EXPECT_EQ(spawns.Roster().pairs.size(), 2u);
  EXPECT_EQ(spawns.Roster().mask, 0x81);
}

TEST_F(SpawnManagerTest, SavedQueuesSkipNamesWithoutACoreAndCountsPastTheEnd) {
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* a = AddCore(CrcStringConst("a"), kCoreControlSoldier);
  std::vector<uint8_t> bytes(256);
  {
    CBitBuffer stream(bytes.data(), bytes.size(), false);
    // The words are laid down by hand in the order pass 3 reads them: a count for each list,
    // followed by that many core names.
    stream.WriteBits(0, 32);  // live actors
    stream.WriteBits(0, 32);  // despawn now
    stream.WriteBits(2, 32);  // delayed: a name of no core, then a
    stream.WriteBits(0xDEADBEEF, 32);
    stream.WriteBits(a->entity_id, 32);
    // The 256 bytes hold 64 words and this is the sixth, so at most 58 could follow. Reading has
    // to end with the buffer and not with the count, and the zeros left there name no core.
    stream.WriteBits(0x7FFFFFFF, 32);  // spawn queue: a count past the end
  }
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  // Just this one reading pass is run, because the stream holds nothing for the other two.
  spawns.Serialize(stream, 3);
  EXPECT_EQ(spawns.despawn_delayed, std::vector<CCore*>{a});
  EXPECT_TRUE(spawns.spawn_queue.empty());
}

}  // namespace
