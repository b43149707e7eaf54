#include <gtest/gtest.h>

#include <cmath>

#include "ai/nav/nav_test_level.h"
#include "script/npc/group_manager.h"

namespace {

class NavWalkTest : public NavLevelTest {
 protected:
  void TearDown() override {
    CGroupManager::Get().ClearLevel();
    CAIManager::Get().TeardownLevel();
    NavLevelTest::TearDown();
  }
  // The walk from a to b starting in the region at a.
  bool Hits(const Vector4& a, const Vector4& b, CNavCell** hit = nullptr, bool door = false,
            const CCore* requester = nullptr, Vector4* at = nullptr, CList<CNavRegion*>* visited = nullptr) {
    CNavRegion* region = CNavWorld::FindRegionAtPoint(World(), &a, nullptr, 2.0f);
    return World()->TestSegment(&a, &b, hit, door, visited, nullptr, requester, false, at, nullptr, region);
  }
};

TEST_F(NavWalkTest, AWalkPassesOpenPortalsAndStopsAtTheFirstWall) {
  Load(kTwoRooms);
  CNavCell* hit = nullptr;
  Vector4 at{}, normal{};
  CList<CNavRegion*> visited;
  EXPECT_FALSE(Hits(P(5, 0, 5), P(15, 0, 5), &hit, false, nullptr, &at, &visited));
  EXPECT_EQ(hit, nullptr);
  ASSERT_EQ(visited.Count(), 2);
  EXPECT_EQ(visited.Head()->value, Region("East"));
  const Vector4 a = P(5, 0, 5), b = P(25, 0, 5);
  EXPECT_TRUE(World()->TraceSegment(&a, &b, &hit, false, nullptr, nullptr, nullptr, false, &at, &normal,
                                    Region("West")));
  EXPECT_EQ(hit, Cell("East", 1));
  EXPECT_EQ(at.x, 20.0f);
  EXPECT_EQ(at.y, 0.0f);  // the walk runs in the ground plane
  EXPECT_EQ(normal.x, -1.0f);
  // A start outside its region, or no region: no hit.
  const Vector4 outside = P(-5, 0, 5);
  EXPECT_FALSE(World()->TestSegment(&outside, &b, &hit, false, nullptr, nullptr, nullptr, false, nullptr,
                                    nullptr, Region("West")));
  EXPECT_FALSE(
      World()->TestSegment(&a, &b, &hit, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, nullptr));
}

TEST_F(NavWalkTest, EndingOnAPortalDoesNotEnterTheNeighbourAndGrazingACornerPasses) {
  Load(kTwoRooms);
  CList<CNavRegion*> visited;
  EXPECT_FALSE(Hits(P(5, 0, 5), P(10.0005f, 0, 5), nullptr, false, nullptr, nullptr, &visited));
  ASSERT_EQ(visited.Count(), 1);
  EXPECT_EQ(visited.Head()->value, Region("West"));
  // Through the corner at (10, 10): West's top wall has both ends on one
  // side of the line and is passed; East's top wall stops it at the corner.
  CNavCell* hit = nullptr;
  Vector4 at{};
  EXPECT_TRUE(Hits(P(5, 0, 5), P(15, 0, 15), &hit, false, nullptr, &at));
  EXPECT_EQ(hit, Cell("East", 2));
  EXPECT_EQ(at.x, 10.0f);
  EXPECT_EQ(at.z, 10.0f);
}

TEST_F(NavWalkTest, ClosedPortalsStopOnlyTheGroupAndTheDoorOptionReadsDoorsAndMarks) {
  Load(kTwoRooms);
  int member_slot = 0, other_slot = 0;
  const CCore* member = reinterpret_cast<const CCore*>(&member_slot);
  const CCore* other = reinterpret_cast<const CCore*>(&other_slot);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "Guards")).units = {member};
  Cell("West", 1)->SetGroupId(CrcString(0, "Guards"));
  const Vector4 a = P(5, 0, 5), b = P(15, 0, 5);
  CNavCell* hit = nullptr;
  EXPECT_TRUE(Hits(a, b, &hit, false, member));
  EXPECT_EQ(hit, Cell("West", 1));
  EXPECT_FALSE(Hits(a, b, nullptr, false, other));
  EXPECT_FALSE(Hits(a, b));
  Cell("West", 1)->SetGroupId(0);

  struct Case {
    uint16_t flags;
    bool blocks, blocks_with_doors;
  };
  for (const Case& c : {Case{0x0100, true, false}, Case{0x0004, false, true}, Case{0x0001, false, false},
                        Case{0x0105, true, true}, Case{0x0020, false, false}}) {
    Cell("West", 1)->SetCellFlags(c.flags);
    EXPECT_EQ(Hits(a, b), c.blocks) << std::hex << c.flags;
    EXPECT_EQ(Hits(a, b, nullptr, true), c.blocks_with_doors) << std::hex << c.flags;
  }
}

TEST_F(NavWalkTest, AWideWalkTestsBothEdgesOfItsCorridor) {
  Load(kDoorway);
  const Vector4 a = P(5, 0, 5), b = P(15, 0, 5);
  CNavCell* hit = nullptr;
  EXPECT_FALSE(World()->TestWideSegment(&a, 0.0f, &hit, nullptr, &b));
  EXPECT_FALSE(World()->TestWideSegment(&a, 1.8f, &hit, nullptr, &b));
  EXPECT_TRUE(World()->TestWideSegment(&a, 2.2f, &hit, nullptr, &b));
  EXPECT_TRUE(hit == Cell("A", 1) || hit == Cell("A", 3));
  const Vector4 low = P(5, 0, 2), low_end = P(15, 0, 2);
  EXPECT_TRUE(World()->TestWideSegment(&low, 0.0f, &hit, nullptr, &low_end));
  EXPECT_EQ(hit, Cell("A", 1));
}

TEST_F(NavWalkTest, ACycleOfPortalsInADamagedFileEndsTheWalk) {
  // Three copies of one square, each leading on to the next across its east
  // side: a walk east would go round for ever.
  NavCellFile file;
  for (int r = 0; r < 3; ++r) {
    NavRegionRecord region;
    region.name = "Loop" + std::to_string(r);
    region.cells = {{-1, 0, 0, 0, 0, 10, 0},
                    {static_cast<int16_t>((r + 1) % 3), 0, 0, 10, 0, 10, 10},
                    {-1, 0, 0, 10, 10, 0, 10},
                    {-1, 0, 0, 0, 10, 0, 0}};
    file.regions.push_back(region);
  }
  ASSERT_EQ(LoadBytes(WriteCellFile(file)), CNavWorld::kLoaded);
  const Vector4 a = P(5, 0, 5), b = P(15, 0, 5);
  EXPECT_FALSE(World()->TestSegment(&a, &b, nullptr, false, nullptr, nullptr, nullptr, false, nullptr,
                                    nullptr, World()->LevelRegionAt(0)));
}

TEST_F(NavWalkTest, WallCellsNearAPointAndPushingABodyOutOfThem) {
  Load(kTwoRooms);
  CList<CNavCell*> near;
  const Vector4 corner = P(0.3f, 0, 0.2f);
  ASSERT_TRUE(World()->FindWallCellsNear(nullptr, &corner, 0.5f, near));
  EXPECT_EQ(near.Count(), 2);
  EXPECT_NE(near.Find(Cell("West", 0)), nullptr);
  EXPECT_NE(near.Find(Cell("West", 3)), nullptr);
  CList<CNavCell*> none;
  const Vector4 middle = P(5, 0, 5), outside = P(-50, 0, -50), high = P(5, 3, 0.1f);
  EXPECT_FALSE(World()->FindWallCellsNear(nullptr, &middle, 0.5f, none));
  EXPECT_FALSE(World()->FindWallCellsNear(nullptr, &outside, 0.5f, none));
  EXPECT_FALSE(World()->FindWallCellsNear(Region("West"), &high, 0.5f, none));  // 3 above the floor

  // 0.3 in front of a wall with radius 0.5: 0.2 along the inward normal.
  Vector4 out{};
  const Vector4 in_front = P(5, 0, 0.3f);
  ASSERT_TRUE(World()->PushOutOfWalls(&in_front, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  EXPECT_EQ(out.x, 5.0f);
  EXPECT_NEAR(out.z, 0.5f, 1e-6f);
  // 0.1 behind it: through to 0.5 in front; 0.6 in front: left alone.
  const Vector4 behind = P(5, 0, -0.1f), clear = P(5, 0, 0.6f);
  EXPECT_FALSE(World()->PushOutOfWalls(&behind, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  ASSERT_TRUE(World()->PushOutOfWalls(&behind, 0.5f, &out, Region("West"), nullptr, false, nullptr, false));
  EXPECT_NEAR(out.z, 0.5f, 1e-6f);
  ASSERT_TRUE(World()->PushOutOfWalls(&clear, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  EXPECT_EQ(out.z, 0.6f);
  // In a corner the second push keeps clear of the first: both walls end up
  // the radius away, and the constraints say which way each pushed.
  CList<Vector3> constraints;
  ASSERT_TRUE(World()->PushOutOfWalls(&corner, 0.5f, &out, nullptr, &constraints, false, nullptr, false));
  EXPECT_NEAR(out.x, 0.5f, 1e-6f);
  EXPECT_NEAR(out.z, 0.5f, 1e-6f);
  ASSERT_EQ(constraints.Count(), 2);
  EXPECT_EQ(constraints.Head()->value.z, -1.0f);
  EXPECT_EQ(constraints.Tail()->value.x, -1.0f);
  // Off the end of a wall on its open side: straight away from the end, in
  // the ground plane, to the radius.
  Load(
      "region Big\ncorner 0 0\ncorner 10 0\ncorner 20 0\ncorner 20 10\ncorner 0 10\nend\n"
      "region Below\ncorner 10 -10\ncorner 20 -10\ncorner 20 0\ncorner 10 0\nend\n");
  const Vector4 past_end = P(10.3f, 0, 0.2f);
  ASSERT_TRUE(World()->PushOutOfWalls(&past_end, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  EXPECT_NEAR(std::sqrt((out.x - 10.0f) * (out.x - 10.0f) + out.z * out.z), 0.5f, 1e-5f);
  EXPECT_NEAR((out.z) / (out.x - 10.0f), 0.2f / 0.3f, 1e-4f);
  EXPECT_EQ(out.y, 0.0f);
}

TEST_F(NavWalkTest, PortalsPushOnlyWhenClosedToTheRequesterOrBarred) {
  Load(kTwoRooms);
  Vector4 out{};
  const Vector4 at_portal = P(9.8f, 0, 5);
  ASSERT_TRUE(World()->PushOutOfWalls(&at_portal, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  EXPECT_EQ(out.x, 9.8f);
  int slot = 0;
  const CCore* member = reinterpret_cast<const CCore*>(&slot);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "Guards")).units = {member};
  Cell("West", 1)->SetGroupId(CrcString(0, "Guards"));
  ASSERT_TRUE(World()->PushOutOfWalls(&at_portal, 0.5f, &out, nullptr, nullptr, false, member, false));
  EXPECT_NEAR(out.x, 9.5f, 1e-5f);
  Cell("West", 1)->SetGroupId(0);
  // A barrier (bit 3 without a passage bit) pushes only with the switch on.
  Cell("West", 1)->SetCellFlags(nav_cell_flag::kBarrier);
  ASSERT_TRUE(World()->PushOutOfWalls(&at_portal, 0.5f, &out, nullptr, nullptr, false, nullptr, false));
  EXPECT_EQ(out.x, 9.8f);
  ASSERT_TRUE(World()->PushOutOfWalls(&at_portal, 0.5f, &out, nullptr, nullptr, false, nullptr, true));
  EXPECT_NEAR(out.x, 9.5f, 1e-5f);
}

TEST_F(NavWalkTest, RegionClaims) {
  Load(kTwoRooms);
  CAITeam& alpha = *CAIManager::Get().CreateTeam(0, CrcString(0, "Alpha"), 0, 0, nullptr);
  CAITeam& bravo = *CAIManager::Get().CreateTeam(0, CrcString(0, "Bravo"), 0, 0, nullptr);
  const CNavRegion* west = Region("West");
  EXPECT_EQ(World()->GetRegionTeam(west), nullptr);
  EXPECT_TRUE(World()->SetRegionTeam(west, &alpha));
  EXPECT_EQ(World()->GetRegionTeam(west), &alpha);
  EXPECT_FALSE(World()->SetRegionTeam(west, &bravo));  // held by another team
  EXPECT_EQ(World()->GetRegionTeam(west), &alpha);
  EXPECT_TRUE(World()->Reserve(west, &alpha));  // the holder again: nothing changes
  EXPECT_EQ(World()->RegionValues().Count(), 1);
  EXPECT_TRUE(World()->SetRegionTeam(west, nullptr));
  EXPECT_EQ(World()->GetRegionTeam(west), nullptr);
  EXPECT_EQ(World()->RegionValues().Count(), 0);
  EXPECT_TRUE(World()->SetRegionTeam(west, nullptr));

  // A claim whose team is gone names no team: a new claim replaces it.
  EXPECT_TRUE(World()->SetRegionTeam(west, &alpha));
  CAIManager::Get().DestroyTeam(&alpha);
  EXPECT_EQ(World()->GetRegionTeam(west), nullptr);
  EXPECT_TRUE(World()->SetRegionTeam(west, &bravo));
  EXPECT_EQ(World()->GetRegionTeam(west), &bravo);
  EXPECT_EQ(World()->RegionValues().Find(west->GetId())->value, CrcString(0, "Bravo"));
}

}  // namespace
