/*
 * Adds, removes and clears wall bodies in the shared physics manager, checking the list and its
 * order after each step. As the manager outlives a test, the level is shut down before and after.
 */
#include <gtest/gtest.h>

#include "physics/physics_manager.h"

namespace {

class WallBodyTest : public ::testing::Test {
 protected:
  void TearDown() override { CPhysicsManager::Get().ShutdownLevel(); }
};

TEST_F(WallBodyTest, BodiesAreKeptByIdUntilRemovedOrTheLevelEnds) {
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.ShutdownLevel();
  const Vector4 a{1, 2, 3, 1}, b{4, 5, 6, 1};
  physics.AddWallBody(&a, &b, 7);
  physics.AddWallBody(&b, &a, 9);
  ASSERT_EQ(physics.WallBodies().size(), 2u);
  EXPECT_EQ(physics.WallBodies()[0].id, 7u);
  EXPECT_EQ(physics.WallBodies()[0].a.x, 1.0f);
  EXPECT_EQ(physics.WallBodies()[0].b.z, 6.0f);

  // An unknown id must leave both entries, so removal goes by id, not position.
  physics.RemoveWallBody(8);  // none under that id: nothing happens
  EXPECT_EQ(physics.WallBodies().size(), 2u);
  physics.RemoveWallBody(7);
  ASSERT_EQ(physics.WallBodies().size(), 1u);
  EXPECT_EQ(physics.WallBodies()[0].id, 9u);

  physics.ShutdownLevel();
  EXPECT_TRUE(physics.WallBodies().empty());
}

}  // namespace
