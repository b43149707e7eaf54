// The navigation world's obstacle query of the character movers against the
// outlines of loose props, and its low-wall query.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/nav/nav_test_level.h"
#include "ai/nav/nav_world.h"
#include "rules/side_relations.h"

namespace {

// A 2 x 2 box from (0, 0) to (2, 2), wound counter-clockwise.
NavObstacleOutline Box() {
  NavObstacleOutline outline;
  const Vector3 c[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  for (int i = 0; i < 4; ++i) outline.edges.push_back(NavObstacleEdge{c[i], c[(i + 1) % 4]});
  return outline;
}

TEST(NavObstacleAvoidanceTest, APointInsideOrNearAnOutlineIsPushedToTheRadiusOutsideIt) {
  const std::vector<NavObstacleOutline> outlines{Box()};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    Vector3 at;
    bool moved;
    Vector3 expected;
  } cases[] = {
      // Inside, nearest the west edge: out through it to 0.3 beyond.
      {"inside near the west edge", {0.4f, 0, 1.0f}, true, {-0.3f, 0, 1.0f}},
      {"inside near the north edge", {1.0f, 0, 1.9f}, true, {1.0f, 0, 2.3f}},
      // Outside within the radius: stepped away to the radius.
      {"0.1 east of the east edge", {2.1f, 0, 1.0f}, true, {2.3f, 0, 1.0f}},
      {"near the south-east corner", {2.1f, 0, -0.1f}, true, {2.0f + 0.3f / std::sqrt(2.0f), 0, -0.3f / std::sqrt(2.0f)}},
      // Far enough, or on the radius: unchanged.
      {"0.3 west", {-0.3f, 0, 1.0f}, false, {-0.3f, 0, 1.0f}},
      {"far away", {10.0f, 0, 10.0f}, false, {10.0f, 0, 10.0f}},
      {"not finite", {nan, 0, 1.0f}, false, {nan, 0, 1.0f}},
  };
  for (const auto& c : cases) {
    const Vector4 point{c.at.x, c.at.y, c.at.z, 1.0f};
    Vector4 out{};
    bool hit = false;
    EXPECT_EQ(CNavWorld::AvoidObstacles(CNavWorld::Get(), &point, 0.3f, &out, outlines, &hit), c.moved) << c.name;
    EXPECT_EQ(hit, c.moved) << c.name;
    if (!c.moved) continue;
    EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.name;
    EXPECT_NEAR(out.z, c.expected.z, 1e-4f) << c.name;
    EXPECT_EQ(out.y, c.at.y) << c.name;
  }
  // No outlines, or an empty one: nothing moves.
  const Vector4 inside{1, 0, 1, 1};
  Vector4 out{};
  EXPECT_FALSE(CNavWorld::AvoidObstacles(CNavWorld::Get(), &inside, 0.3f, &out, {}, nullptr));
  EXPECT_FALSE(CNavWorld::AvoidObstacles(CNavWorld::Get(), &inside, 0.3f, &out, {NavObstacleOutline{}}, nullptr));
  EXPECT_FALSE(CNavWorld::AvoidObstacles(CNavWorld::Get(), nullptr, 0.3f, &out, outlines, nullptr));
}

TEST(NavObstacleAvoidanceTest, EachOutlineIsVisitedOnceInOrder) {
  // Two boxes side by side with a gap of 0.4: leaving the first eastwards
  // lands within reach of the second, which pushes the point back west.
  NavObstacleOutline second = Box();
  for (NavObstacleEdge& edge : second.edges) {
    edge.a.x += 2.4f;
    edge.b.x += 2.4f;
  }
  const std::vector<NavObstacleOutline> outlines{Box(), second};
  const Vector4 point{1.9f, 0, 1.0f, 1.0f};
  Vector4 out{};
  ASSERT_TRUE(CNavWorld::AvoidObstacles(CNavWorld::Get(), &point, 0.3f, &out, outlines, nullptr));
  EXPECT_NEAR(out.x, 2.1f, 1e-4f);
}

class NavLowWallTest : public NavLevelTest {};

// A room whose south wall is a low wall (flag bit 6, height 0.5) and whose
// east wall is a middle-height one (height 5).
constexpr const char* kLowWallRoom = R"(
region Room
  corner 0 0 flags 0x40 height 0.5
  corner 10 0 flags 0x40 height 5
  corner 10 10
  corner 0 10
end
)";

TEST_F(NavLowWallTest, APointNearerThanTheProximityThresholdToALowWallIsNearIt) {
  Load(kLowWallRoom);
  CSideRelations::Get().rules.cover_proximitythreshold = 1.0f;
  const struct {
    Vector4 at;
    bool near;
    bool mid_height;
  } cases[] = {
      {{5, 0, 0.5f, 1}, true, false},   // 0.5 from the low south wall
      {{5, 0, 1.5f, 1}, false, false},  // 1.5 from it: beyond the threshold
      {{9.5f, 0, 5, 1}, true, true},    // 0.5 from the east wall (height 5)
      {{5, 0, 9.5f, 1}, false, false},  // beside the plain north wall
  };
  for (const auto& c : cases) {
    bool mid = !c.mid_height;
    EXPECT_EQ(CNavWorld::IsNearLowWall(World(), &c.at, &mid), c.near) << c.at.x << " " << c.at.z;
    EXPECT_EQ(mid, c.mid_height) << c.at.x << " " << c.at.z;
  }
  const Vector4 outside{50, 0, 50, 1};
  EXPECT_FALSE(CNavWorld::IsNearLowWall(World(), &outside, nullptr));
}

}  // namespace
