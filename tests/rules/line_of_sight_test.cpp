// The short-range sighting test on a small navigation: the reach, the sight
// flags of regions, sight-blocking walls and the two position caches.
#include <gtest/gtest.h>

#include <string>

#include "ai/nav/nav_test_level.h"
#include "rules_test_support.h"

namespace {

// A plain yard whose south wall blocks sight, a room of a sight group whose
// south wall blocks sight too, and a region that blocks all sight.
constexpr const char* kSightLevel = R"(
region Yard
  corner 0 0 flags 0x100
  corner 20 0
  corner 20 20
  corner 0 20
end
region Room flags 0x4
  corner 30 0 flags 0x100
  corner 40 0
  corner 40 10
  corner 30 10
end
region Dark flags 0x8
  corner 50 0
  corner 60 0
  corner 60 10
  corner 50 10
end
)";

class LineOfSightTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
    Load(kSightLevel);
  }
  void TearDown() override {
    ResetCombatRules();
    NavLevelTest::TearDown();
  }
  static bool Sees(const Vector4& a, const Vector4& b) {
    return CheckLineOfSight(&a, CSideRelations::Get(), &b);
  }
  static const PointRegionCacheCounters& Counters(int cache) {
    return GetPointRegionCaches().counters[cache];
  }
};

TEST_F(LineOfSightTest, TheReachIs1Point5InHeightAndRangeLdrAcrossBothInclusive) {
  // Points in no region: only the reach decides.
  EXPECT_TRUE(Sees(P(100, 0, 100), P(115, 1.5f, 100)));
  EXPECT_FALSE(Sees(P(100, 0, 100), P(115, 1.500001f, 100)));
  EXPECT_FALSE(Sees(P(100, 0, 100), P(115.001f, 0, 100)));
  EXPECT_TRUE(Sees(P(100, 0, 100), P(110, 0, 100)));
  // The reach is the tuning's.
  CSideRelations::Get().rules.range_ldr = 5.0f;
  EXPECT_FALSE(Sees(P(100, 0, 100), P(110, 0, 100)));
  // Within one plain region, away from its blocking wall.
  CSideRelations::Get().rules.range_ldr = 15.0f;
  EXPECT_TRUE(Sees(P(10, 0, 10), P(10, 0, 18)));
  // One point in a region, the other in none.
  EXPECT_TRUE(Sees(P(10, 0, 10), P(10, 0, 22)));
}

TEST_F(LineOfSightTest, SightGroupsAndSightBlockingRegionsKeepPointsApartWhateverTheDistance) {
  EXPECT_FALSE(Sees(P(19, 0, 5), P(31, 0, 5)));  // yard and room, 12 apart
  EXPECT_FALSE(Sees(P(31, 0, 5), P(19, 0, 5)));
  EXPECT_TRUE(Sees(P(35, 0, 5), P(38, 0, 8)));   // both in the room: its wall is not consulted
  EXPECT_TRUE(Sees(P(35, 0, 1), P(38, 0, 8)));   // 1 from the room's blocking wall
  EXPECT_FALSE(Sees(P(55, 0, 5), P(56, 0, 5)));  // both in the dark region
}

TEST_F(LineOfSightTest, ASightBlockingWallBlocksAPointNearerThan3ToIt) {
  EXPECT_FALSE(Sees(P(10, 0, 2.99f), P(10, 0, 10)));
  EXPECT_TRUE(Sees(P(10, 0, 3.0f), P(10, 0, 10)));
  EXPECT_FALSE(Sees(P(10, 0, 10), P(10, 0, 2.99f)));
  // Nearer to another wall than to the blocking one: no block.
  EXPECT_TRUE(Sees(P(0.5f, 0, 2.0f), P(10, 0, 10)));
}

TEST_F(LineOfSightTest, TheCachesAnswerRepeatedQueriesWithoutTheNavigationAndGiveTheSameAnswers) {
  const Vector4 a = P(10, 0, 3.5f), b = P(12, 0, 9);
  ASSERT_NE(PointRegionCacheIndex(&a), PointRegionCacheIndex(&b));
  const bool first = Sees(a, b);
  EXPECT_TRUE(first);
  EXPECT_EQ(Counters(0).misses, 1u);
  EXPECT_EQ(Counters(1).misses, 1u);
  EXPECT_EQ(Counters(0).edge_lookups, 1u);
  EXPECT_EQ(Counters(1).edge_lookups, 1u);
  EXPECT_EQ(Sees(a, b), first);
  EXPECT_EQ(Counters(0).misses, 1u);
  EXPECT_EQ(Counters(1).misses, 1u);
  EXPECT_EQ(Counters(0).edge_lookups, 1u);
  EXPECT_EQ(Counters(0).primary_hits, 1u);
  EXPECT_EQ(Counters(1).primary_hits, 1u);
  EXPECT_EQ(Counters(0).edge_reuses, 1u);
  EXPECT_EQ(Counters(1).edge_reuses, 1u);
  // Swapped, each point finds its entry in the other cache.
  EXPECT_EQ(Sees(b, a), first);
  EXPECT_EQ(Counters(0).secondary_hits, 1u);
  EXPECT_EQ(Counters(1).secondary_hits, 1u);
  EXPECT_EQ(Counters(0).misses, 1u);
  // With the caches off the answers stay and nothing is counted.
  GetPointRegionCaches().enabled = false;
  EXPECT_EQ(Sees(a, b), first);
  EXPECT_EQ(Sees(P(10, 0, 2.99f), P(10, 0, 10)), false);
  EXPECT_EQ(Sees(P(19, 0, 5), P(31, 0, 5)), false);
  EXPECT_EQ(Counters(0).misses, 1u);
}

TEST_F(LineOfSightTest, AResetEmptiesBothCachesSoThatEvenTheOriginMisses) {
  const Vector4 one_two_three = P(1, 2, 3), origin = P(0, 0, 0);
  EXPECT_EQ(PointRegionCacheIndex(&one_two_three), 55u);
  EXPECT_EQ(PointRegionCacheIndex(&origin), 0u);
  Sees(P(5, 0, 5), P(6, 0, 6));
  ResetPointRegionCaches();
  EXPECT_EQ(Counters(0).misses, 0u);
  EXPECT_EQ(GetPointRegionCaches().first[0].region, nullptr);
  EXPECT_EQ(GetPointRegionCaches().first[0].position.x, -3.4028235e38f);
  EXPECT_EQ(GetPointRegionCaches().second[0].position.y, 3.4028235e38f);
  Sees(origin, P(5, 0, 5));
  EXPECT_EQ(Counters(0).misses, 1u);
  EXPECT_EQ(Counters(0).primary_hits, 0u);
}

TEST_F(LineOfSightTest, TwoPointsOfTheSameIndexEachUseOnlyTheirOwnCache) {
  const Vector4 a = P(1, 2, 3);
  const uint32_t index = PointRegionCacheIndex(&a);
  Vector4 b{};
  bool found = false;
  for (int x = 2; x < 40 && !found; ++x)
    for (int z = 2; z < 40 && !found; ++z) {
      b = P(static_cast<float>(x), 0, static_cast<float>(z));
      found = PointRegionCacheIndex(&b) == index;
    }
  ASSERT_TRUE(found);
  Sees(a, b);
  const PointRegionCaches& caches = GetPointRegionCaches();
  EXPECT_EQ(caches.first[index].position.x, a.x);
  EXPECT_EQ(caches.second[index].position.x, b.x);
  EXPECT_EQ(caches.second[index].position.z, b.z);
  // Neither stored its wall: the next call looks both up again.
  EXPECT_EQ(caches.first[index].edge_known, 0);
  EXPECT_EQ(caches.second[index].edge_known, 0);
  Sees(a, b);
  EXPECT_EQ(Counters(0).primary_hits, 1u);
  EXPECT_EQ(Counters(1).primary_hits, 1u);
  EXPECT_EQ(Counters(0).secondary_hits, 0u);
}

}  // namespace
