// The free-position test and the searches on it over a small navigation
// level: two 10 x 10 rooms side by side.
#include "ai/free_positions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/nav/nav_test_level.h"

namespace {

class FreePositionsTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    Load(kTwoRooms);
  }
  static bool Free(const Vector3& candidate, float clearance) {
    return AIIsPositionFree(Vector3{5.0f, 0.0f, 5.0f}, nullptr, candidate, false, nullptr, nullptr, clearance, false,
                            false, false, 0.0f, true);
  }
};

TEST_F(FreePositionsTest, ACandidateNearTheEdgeOrOffTheDataIsNotFree) {
  struct Case {
    Vector3 candidate;
    float clearance;
    bool free;
  };
  const Case cases[] = {
      {{0.7f, 0.0f, 5.0f}, 0.8f, false},  // 0.7 from the west wall
      {{0.9f, 0.0f, 5.0f}, 0.8f, true},
      {{0.7f, 0.0f, 5.0f}, 0.5f, true},
      {{5.0f, 0.0f, 5.0f}, 100.0f, true},  // the origin itself
      {{30.0f, 0.0f, 5.0f}, 0.0f, false},  // off the navigation data
      {{NAN, 0.0f, 5.0f}, 0.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Free(c.candidate, c.clearance), c.free) << c.candidate.x;
}

TEST_F(FreePositionsTest, RingSearchesNeedAStepThatAdvancesTheRadius) {
  // A free start answers at once; a start by the wall moves in.
  Vector3 start{5.0f, 0.0f, 5.0f};
  EXPECT_TRUE(CAISoldier::FindFreePositionOnRings(start, 2.0f, 0.5f, nullptr, nullptr));
  EXPECT_EQ(start.x, 5.0f);
  Vector3 edge{0.3f, 0.0f, 5.0f};
  ASSERT_TRUE(CAISoldier::FindFreePositionOnRings(edge, 2.0f, 0.5f, nullptr, nullptr));
  EXPECT_GE(edge.x, 0.8f);
  for (float step : {0.0f, -1.0f, NAN, INFINITY}) {
    Vector3 stuck{0.3f, 0.0f, 5.0f};
    EXPECT_FALSE(CAISoldier::FindFreePositionOnRings(stuck, 2.0f, step, nullptr, nullptr)) << step;
    EXPECT_EQ(stuck.x, 0.3f);
  }
  CList<Vector3> group;
  group.PushBack(Vector3{0.3f, 0.0f, 5.0f});
  group.PushBack(Vector3{1.3f, 0.0f, 5.0f});
  EXPECT_FALSE(CAISoldier::FindFreeOffsetForGroup(group, 2.0f, 0.0f, nullptr, nullptr));
  ASSERT_TRUE(CAISoldier::FindFreeOffsetForGroup(group, 2.0f, 0.5f, nullptr, nullptr));
  EXPECT_GE(group.Head()->value.x, 0.8f);
  EXPECT_FLOAT_EQ(group.Tail()->value.x - group.Head()->value.x, 1.0f);
  group.Clear();
}

}  // namespace
