// A character's contact with the walls of the regions it names: the pushes
// of the wall table, the corner's second push, portals that let the body
// through, and the answer when nothing is in reach.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/nav/nav_test_level.h"

namespace {

class NavWallContactTest : public NavLevelTest {
 protected:
  bool Contact(const Vector4& at, float radius, Vector4* out, std::initializer_list<const char*> regions,
               CList<Vector3>* used = nullptr) {
    CList<CNavRegion*> list;
    for (const char* name : regions) list.PushBack(Region(name));
    CList<Vector3> own;
    return World()->ResolveWallContact(nullptr, &at, radius, out, list, used != nullptr ? *used : own);
  }
};

TEST_F(NavWallContactTest, TheWallTablePushesInsideAndBackThroughAndLeavesAClearBody) {
  Load(kTwoRooms);
  struct Case {
    const char* what;
    float z;         // distance in front of West's bottom wall (z 0); below 0 behind it
    bool in_reach;   // a cell within radius + 0.2
    float expected;  // z after the contact
  };
  const Case cases[] = {
      {"0.3 in front: pushed 0.2", 0.3f, true, 0.5f},
      {"0.1 behind: pushed back 0.6", -0.1f, true, 0.5f},
      {"0.6 in front: in reach, not pushed", 0.6f, true, 0.6f},
      {"1.0 in front: out of reach", 1.0f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector4 at{5.0f, 0.0f, c.z, 1.0f};
    Vector4 out{at};
    EXPECT_EQ(Contact(at, 0.5f, &out, {"West"}), c.in_reach);
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_NEAR(out.z, c.expected, 1e-6f);
  }
}

TEST_F(NavWallContactTest, InACornerTheSecondPushKeepsClearOfTheFirst) {
  Load(kTwoRooms);
  CList<Vector3> used;
  const Vector4 corner{0.3f, 0.0f, 0.2f, 1.0f};
  Vector4 out{};
  ASSERT_TRUE(Contact(corner, 0.5f, &out, {"West"}, &used));
  EXPECT_NEAR(out.x, 0.5f, 1e-6f);
  EXPECT_NEAR(out.z, 0.5f, 1e-6f);
  ASSERT_EQ(used.Count(), 2);
  // The second push has nothing along the reverse of the first.
  const Vector3 first = used.Head()->value;
  const Vector3 second = used.Tail()->value;
  EXPECT_EQ(first.x * -second.x + first.y * -second.y + first.z * -second.z, 0.0f);
}

TEST_F(NavWallContactTest, AnOpenPortalLetsTheBodyThroughToTheRegionBeyond) {
  Load(kTwoRooms);
  // On West's open side at x 10, 0.2 short of it, both regions named: no
  // push towards either room (the portal blocks nothing).
  const Vector4 at{9.8f, 0.0f, 5.0f, 1.0f};
  Vector4 out{};
  EXPECT_TRUE(Contact(at, 0.5f, &out, {"West", "East"}));
  EXPECT_EQ(out.x, 9.8f);
  EXPECT_EQ(out.z, 5.0f);
}

}  // namespace
