// The renderer's state caches across changes of application state on the
// program's own path: the resident default block made at start-up survives
// Game, Shell, Game; the transient caches a level fills are freed before
// each heap reset and filled again by the next level.
#include <gtest/gtest.h>

#include "app/level/sample_level_driver.h"
#include "render/debug/debug_overlay.h"
#include "render/renderer.h"
#include "render/state_cache.h"

namespace {

using StateCacheLifetimeTest = SampleLevelDriverTest;

struct Counts {
  int32_t blocks, render, stage;
};

Counts Cached(bool transient) {
  return {StateCacheCount(StateCacheKind::kBlock, transient),
          StateCacheCount(StateCacheKind::kRender, transient),
          StateCacheCount(StateCacheKind::kStage, transient)};
}

TEST_F(StateCacheLifetimeTest, GameShellGameKeepsTheResidentDefaultBlockAndRebuildsTheTransientCaches) {
  StartUp();
  CRenderer* renderer = GetRenderer();
  ASSERT_NE(renderer, nullptr);
  const StateBlock* defaults = renderer->DefaultBlock();
  ASSERT_NE(defaults, nullptr);
  const Counts resident = Cached(false);
  EXPECT_GT(resident.blocks, 0);

  int32_t transientInGame = -1;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EnterGame("outpost");
    // The level's debug shapes draw with materials of their own, whose
    // states are the level's.
    DebugDrawSegment({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, false);
    for (int i = 0; i < 5; ++i) Frame(33);
    EXPECT_TRUE(renderer->StateCachesTransient());
    const Counts level = Cached(true);
    EXPECT_GT(level.blocks, 0);
    if (round == 0) {
      transientInGame = level.blocks;
    } else {
      EXPECT_EQ(level.blocks, transientInGame);  // the same level fills them alike
    }
    ReturnToShell();
    EXPECT_EQ(renderer->DefaultBlock(), defaults);
    EXPECT_EQ(Cached(false).blocks, resident.blocks);
    EXPECT_EQ(Cached(false).render, resident.render);
    EXPECT_EQ(Cached(false).stage, resident.stage);
  }
  Quit();
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

}  // namespace
