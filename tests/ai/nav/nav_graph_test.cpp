// Path-graph pools, the A* search, node records, and the region graph built
// from navigation sources.
#include "ai/nav/nav_graph.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/ai_tuning.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "nav_test_level.h"

namespace {

class NavGraphTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    ASSERT_TRUE(CAIGraphPools::Get().CreateForLevel(0));
  }
  void TearDown() override {
    NavLevelTest::TearDown();
    CAIGraphPools::Get().Release();
  }
  // A node on its own point at (x, 0, z).
  static uint16_t MakeNode(CNavGraph& graph, float x, float z) {
    const Vector4 p{x, 0.0f, z, 1.0f};
    const uint16_t id = CNavGraph::NewPointNode(&p, nullptr, &graph.points);
    graph.nodes.PushBack(id);
    return id;
  }
  static std::vector<uint16_t> Ids(CList<uint16_t>& list) {
    std::vector<uint16_t> out;
    for (const uint16_t id : list) out.push_back(id);
    return out;
  }
};

TEST_F(NavGraphTest, APoolHandsOutSlotsUpwardsAndTheFreedOneNext) {
  CNavGraphPool<CNavGraphEdge> pool;
  ASSERT_TRUE(pool.Create(3, 0));
  EXPECT_EQ(pool.Alloc(), 0);
  EXPECT_EQ(pool.Alloc(), 1);
  EXPECT_EQ(pool.Alloc(), 2);
  EXPECT_EQ(pool.Alloc(), kNavNoId);
  EXPECT_EQ(pool.UsedCount(), 3u);  // a full pool changes nothing
  pool.Free(1);
  EXPECT_EQ(pool.Get(1), nullptr);
  EXPECT_EQ(pool.Get(kNavNoId), nullptr);
  EXPECT_EQ(pool.Alloc(), 1);
  pool.Free(7);  // outside the pool: nothing
  EXPECT_EQ(pool.UsedCount(), 3u);
}

TEST_F(NavGraphTest, APoolMadeWhereWrittenMemoryWasFreedStartsWithEverySlotFree) {
  // The in-use marks come from the heap, which hands out a freed block of the
  // same size again: marks left set by the block's last user must not count.
  for (const uint32_t capacity : {600u, 5000u}) {
    void* used = MemAlloc(capacity);
    ASSERT_NE(used, nullptr);
    std::memset(used, 0xFF, capacity);
    MemFree(used);
    CNavGraphPool<CNavGraphEdge> pool;
    ASSERT_TRUE(pool.Create(capacity, 0));
    EXPECT_EQ(pool.UsedCount(), 0u);
    for (uint32_t id = 0; id < capacity; ++id)
      ASSERT_EQ(pool.Get(static_cast<uint16_t>(id)), nullptr) << "capacity " << capacity << ", slot " << id;
    EXPECT_EQ(pool.Alloc(), 0) << "capacity " << capacity;
  }
}

TEST_F(NavGraphTest, TheLevelsCapacitiesComeFromItsTextKey) {
  const CAIGraphPools::Capacities pr = CAIGraphPools::CapacitiesFor(CrcString(0, "levels.PR"));
  EXPECT_EQ(pr.points, 3000u);
  EXPECT_EQ(pr.nodes, 3000u);
  EXPECT_EQ(pr.edges, 30000u);
  const CAIGraphPools::Capacities other = CAIGraphPools::CapacitiesFor(CrcString(0, "levels.outpost"));
  EXPECT_EQ(other.points, 8192u);
  EXPECT_EQ(other.edges, 65535u);
  EXPECT_EQ(CAIGraphPools::Get().points.Word(), 816u);
  EXPECT_EQ(CAIGraphPools::Get().nodes.Word(), 452u);
}

// In a child process whose address space is held at what it already uses,
// no page can be reserved: the pools are refused and the first one is named.
[[noreturn]] void CreatePoolsWithoutAddressSpace() {
  CAIGraphPools::Get().Release();
  // Every page the engine heap needs is taken first.
  CAIGraphPools::Get().CreateForLevel(0);
  CAIGraphPools::Get().Release();
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{};
  limit.rlim_cur = used;
  limit.rlim_max = used;
  if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  const bool created = CAIGraphPools::Get().CreateForLevel(0);
  const char* failed = CAIGraphPools::Get().FailedPool();
  const bool empty = CAIGraphPools::Get().points.Capacity() == 0 &&
                     CAIGraphPools::Get().nodes.Capacity() == 0 && CAIGraphPools::Get().edges.Capacity() == 0;
  std::_Exit(!created && failed != nullptr && std::strcmp(failed, "point") == 0 && empty ? 0 : 1);
}

TEST(NavGraphPoolDeathTest, ARefusedReservationNamesThePoolAndLeavesThePoolsEmpty) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreatePoolsWithoutAddressSpace(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NavGraphTest, SearchFindsTheCheapestRouteAndKeepsItsTies) {
  CNavGraph graph;
  // a - b - d and a - c - d, both of length 2 (b and c mirror each other).
  const uint16_t a = MakeNode(graph, 0, 0), b = MakeNode(graph, 1, 1), c = MakeNode(graph, 1, -1),
                 d = MakeNode(graph, 2, 0);
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, c));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, b));  // b is first in a's list
  ASSERT_TRUE(CNavGraph::CreateEdgePair(b, d));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(c, d));
  NavSearchContext context;
  CList<uint16_t> out;
  ASSERT_TRUE(CNavGraph::Search(context, &graph, a, d, out, nullptr, nullptr));
  // b entered the open list first at the same f: it is expanded first.
  EXPECT_EQ(Ids(out), (std::vector<uint16_t>{a, b, d}));
  // Start equal to goal: that node alone.
  ASSERT_TRUE(CNavGraph::Search(context, &graph, c, c, out, nullptr, nullptr));
  EXPECT_EQ(Ids(out), (std::vector<uint16_t>{c}));
  EXPECT_TRUE(context.open.IsEmpty());
  EXPECT_TRUE(context.closed.IsEmpty());
}

TEST_F(NavGraphTest, DisabledEdgesAndUndefinedCostsAreRefused) {
  CNavGraph graph;
  const uint16_t a = MakeNode(graph, 0, 0), b = MakeNode(graph, 1, 0), c = MakeNode(graph, 2, 0);
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, b));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(b, c));
  NavSearchContext context;
  CList<uint16_t> out;
  out.PushBack(99);
  // The edge b -> c, and its twin with it.
  const uint16_t bc = CNavGraph::Node(b)->edges.Head()->value;
  CNavGraph::SetEdgeDisabled(bc, true);
  EXPECT_FALSE(CNavGraph::NodeHasOpenEdge(c));
  EXPECT_FALSE(CNavGraph::Search(context, &graph, a, c, out, nullptr, &CNavWorld::DefaultEdgeFilter));
  EXPECT_FALSE(CNavGraph::Search(context, &graph, c, a, out, nullptr, &CNavWorld::DefaultEdgeFilter));
  EXPECT_EQ(Ids(out), (std::vector<uint16_t>{99}));  // left as it was
  CNavGraph::SetEdgeDisabled(bc, false);
  EXPECT_TRUE(CNavGraph::Search(context, &graph, a, c, out, nullptr, &CNavWorld::DefaultEdgeFilter));
  // A cost that is not a number or below 0 refuses the step (and so the
  // search ends).
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
    static float cost;
    cost = bad;
    auto weird = [](uint16_t, uint16_t, uint16_t, void*) { return cost; };
    EXPECT_FALSE(CNavGraph::Search(context, &graph, a, c, out, weird, nullptr)) << bad;
  }
}

TEST_F(NavGraphTest, AClosedNodeReachedCheaperOpensAgain) {
  CNavGraph graph;
  // x is closed after being reached from s at 10 (its estimate is 0, y's is
  // 20 and the goal's own 30), then reached through y at 2: it opens again
  // and the route runs through y.
  const uint16_t s = MakeNode(graph, 0, 0), x = MakeNode(graph, 1, 0), y = MakeNode(graph, 0, 1),
                 g = MakeNode(graph, 3, 0);
  ASSERT_TRUE(CNavGraph::CreateEdgePair(s, x));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(s, y));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(y, x));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(x, g));
  struct Costs {
    uint16_t s, x, y, g;
  };
  static Costs ids;
  ids = Costs{s, x, y, g};
  // Steps: s-x 10, s-y 1, y-x 1, x-g 1.
  auto cost = [](uint16_t from, uint16_t to, uint16_t, void*) -> float {
    if (from == ids.g) return to == ids.y ? 20.0f : (to == ids.g ? 30.0f : 0.0f);
    if ((from == ids.s && to == ids.x) || (from == ids.x && to == ids.s)) return 10.0f;
    return 1.0f;
  };
  NavSearchContext context;
  CList<uint16_t> out;
  ASSERT_TRUE(CNavGraph::Search(context, &graph, s, g, out, cost, nullptr));
  EXPECT_EQ(Ids(out), (std::vector<uint16_t>{s, y, x, g}));
  EXPECT_EQ(CNavGraph::Node(g)->g, 3.0f);
}

TEST_F(NavGraphTest, FreeingNodesTakesTheirEdgesOffTheNeighbours) {
  CNavGraph graph;
  const uint16_t a = MakeNode(graph, 0, 0), b = MakeNode(graph, 1, 0);
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, b));
  EXPECT_EQ(CAIGraphPools::Get().edges.UsedCount(), 2u);
  CList<uint16_t> gone;
  gone.PushBack(a);
  graph.nodes.Remove(a);
  CNavGraph::FreeNodes(gone);
  EXPECT_EQ(CNavGraph::Node(a), nullptr);
  EXPECT_TRUE(CNavGraph::Node(b)->edges.IsEmpty());
  EXPECT_EQ(CAIGraphPools::Get().edges.UsedCount(), 0u);
  CNavGraph::Destroy(&graph);
  EXPECT_EQ(CAIGraphPools::Get().nodes.UsedCount(), 0u);
  EXPECT_EQ(CAIGraphPools::Get().points.UsedCount(), 0u);
}

TEST_F(NavGraphTest, ANodeRecordTakes176BitsWithTwoEdgesAndReadsBack) {
  CNavGraph graph;
  const uint16_t a = MakeNode(graph, 0, 0), b = MakeNode(graph, 1, 0), c = MakeNode(graph, 2, 0);
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, b));
  ASSERT_TRUE(CNavGraph::CreateEdgePair(a, c));
  CNavGraph::Node(a)->g = 1.5f;
  CNavGraph::Node(a)->parent = c;
  CBitBuffer stream(256);
  CNavGraph::WriteNode(stream, a);
  EXPECT_EQ(stream.GetPosition(), 176u);
  const uint16_t copy = MakeNode(graph, 5, 5);
  stream.SetPosition(0);
  ASSERT_TRUE(CNavGraph::ReadNode(stream, copy));
  EXPECT_EQ(Ids(CNavGraph::Node(copy)->edges), Ids(CNavGraph::Node(a)->edges));
  EXPECT_EQ(CNavGraph::Node(copy)->g, 1.5f);
  EXPECT_EQ(CNavGraph::Node(copy)->parent, c);
  // An edge count the stream cannot hold is refused, the node unchanged.
  CBitBuffer damaged(64);
  damaged.WriteBits(0xFFFF, 16);
  damaged.SetPosition(0);
  const uint16_t other = MakeNode(graph, 6, 6);
  EXPECT_FALSE(CNavGraph::ReadNode(damaged, other));
  EXPECT_TRUE(CNavGraph::Node(other)->edges.IsEmpty());
}

// A portal 2.3 long between two rooms, and one 2.5 long (3 x the spacing of
// 0.8 lies between them).
constexpr const char* kPortals = R"(
region West
  corner 0 0
  corner 10 0 wall
  corner 10 4
  corner 10 6.3 wall
  corner 10 10
  corner 0 10
end
region East
  corner 10 0
  corner 20 0
  corner 20 10
  corner 10 10 wall
  corner 10 6.3
  corner 10 4 wall
end
)";

TEST_F(NavGraphTest, AShortPortalGetsOneNodeALongOneThree) {
  ASSERT_EQ(CAITuning::Get().Float(kAITuningFormationLineFormationSpacing), 0.8f);
  for (const float top : {6.3f, 6.5f}) {
    std::string source = kPortals;
    if (top != 6.3f)
      for (size_t at = source.find("6.3"); at != std::string::npos; at = source.find("6.3"))
        source.replace(at, 3, "6.5");
    Load(source);
    const size_t expected = top == 6.3f ? 1 : 3;
    EXPECT_EQ(static_cast<size_t>(Region("West")->GetOwnNodes().Count()), expected) << top;
    EXPECT_EQ(static_cast<size_t>(Region("East")->GetOwnNodes().Count()), expected) << top;
    if (expected == 1) {
      // The middle of the portal, pushed inward by the spacing.
      const CNavGraphPoint* point = CNavGraph::NodePoint(Region("West")->GetOwnNodes().Head()->value);
      EXPECT_FLOAT_EQ(point->position.x, 9.2f);
      EXPECT_FLOAT_EQ(point->position.z, 5.15f);
      EXPECT_NE(point->twin, kNavNoId);  // paired across the portal
    }
    CNavWorld::Reset(World());
    CAIGraphPools::Get().CreateForLevel(0);
  }
}

TEST_F(NavGraphTest, ACornerNodeLiesPointSevenFromBothWalls) {
  // A long portal along the whole side of two square rooms: its corners are
  // right angles.
  Load(kTwoRooms);
  CNavGraph* graph = World()->RegionGraph();
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(Region("West")->GetOwnNodes().Count(), 3);
  const CNavGraphPoint* corner = CNavGraph::NodePoint(Region("West")->GetOwnNodes().Head()->value);
  // Corner A of West's portal is (10, 10) or (10, 0): either lies 0.98995
  // from its vertex along the bisector.
  const float dz = corner->position.z < 5.0f ? corner->position.z : 10.0f - corner->position.z;
  const float from_vertex = std::sqrt((10.0f - corner->position.x) * (10.0f - corner->position.x) + dz * dz);
  EXPECT_NEAR(from_vertex, 0.98995f, 1e-5f);
  EXPECT_NEAR(10.0f - corner->position.x, 0.7f, 1e-5f);
  // Twins across the portal and edges in both rooms.
  for (const uint16_t id : Region("West")->GetOwnNodes()) {
    EXPECT_NE(CNavGraph::NodePoint(id)->twin, kNavNoId);
    EXPECT_TRUE(CNavGraph::NodeHasOpenEdge(id));
  }
}

}  // namespace
