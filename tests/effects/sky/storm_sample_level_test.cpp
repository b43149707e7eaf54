// The particle storm on the program's own path, in one process: the console's
// Sky.Storm blows it over "range" with the material and noise volume made
// against this start's renderer, and gives the renderer its stored
// depth-write and cull back when it stops; "glsynth", whose sky source has no
// storm block, stops a storm the level before left on. The range, the front end,
// the range again and a restart keep the one noise volume, drawn once, and
// leave the front end's engine heap as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/level/sample_level_log_test.h"
#include "core/memory/memory_manager.h"
#include "effects/sky/particle_storm.h"
#include "render/renderer.h"

namespace {

struct EngineHeapUse {
  size_t blocks = 0;
  size_t bytes = 0;
  bool operator==(const EngineHeapUse&) const = default;
};

EngineHeapUse CurrentEngineHeapUse() {
  CMemoryManager& memory = CMemoryManager::Get();
  return {memory.EngineHeap().BlocksInUse(), memory.EngineHeap().BytesInUse()};
}

class StormSampleLevelTest : public SampleLevelLogTest {
 protected:
  // The renderer's stored depth-write and cull values.
  static std::pair<uint32_t, uint32_t> StoredDepthWriteAndCull() {
    const CRenderer* renderer = GetRenderer();
    return {renderer->States().lastDepthWrite, renderer->States().lastCull};
  }
};

TEST_F(StormSampleLevelTest, TheConsolesStormBlowsOverTheRangeAndALevelWithoutAStormBlockStopsIt) {
  StartUp();
  CParticleStorm& storm = CParticleStorm::Get();
  EXPECT_TRUE(storm.HasNoiseVolume()) << "made against this start's renderer";
  EnterGame("range");
  Frame();
  EXPECT_FALSE(storm.Enabled()) << "the range's block says enable(0)";

  // On: the stored values go to 0 while the storm holds them; it is drawn.
  GetRenderer()->SetStoredDepthWriteAndCull(1, 0x900);
  EXPECT_NE(Console("Sky.Storm on").find("storm on"), std::string::npos) << LogText();
  EXPECT_TRUE(storm.Enabled());
  EXPECT_EQ(StoredDepthWriteAndCull(), std::make_pair(0u, 0u));
  const uint32_t draws = storm.draws;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(storm.draws, draws + 3) << "one storm layer a drawn frame";
  // Off: the values it kept come back.
  GetRenderer()->SetStoredDepthWriteAndCull(0, 0);
  Console("Sky.Storm off");
  EXPECT_FALSE(storm.Enabled());
  EXPECT_EQ(StoredDepthWriteAndCull(), std::make_pair(1u, 0x900u));

  // Left on, the storm does not blow over the next level: glsynth's source
  // has no storm block, and the data tool gave its "level.sky" the storm's
  // default block, enable(0).
  Console("Sky.Storm on");
  ASSERT_TRUE(storm.Enabled());
  EnterGame("glsynth");
  Frame();
  EXPECT_FALSE(storm.Enabled());
  const uint32_t draws_on_glsynth = storm.draws;
  Frame();
  EXPECT_EQ(storm.draws, draws_on_glsynth) << "no storm is drawn over glsynth";
  ReturnToShell();
  Quit();
}

TEST_F(StormSampleLevelTest, TheRangeTheFrontEndTheRangeAndARestartKeepTheOneNoiseVolume) {
  StartUp();
  CParticleStorm& storm = CParticleStorm::Get();
  const CRenderSurface* volume = storm.NoiseVolume();
  ASSERT_NE(volume, nullptr);
  EnterGame("range");
  Frame();
  Console("Sky.Storm on");
  ASSERT_TRUE(storm.Enabled()) << LogText();
  const uint32_t builds = storm.noise_builds;
  EXPECT_GE(builds, 1u);
  for (int i = 0; i < 5; ++i) Frame();
  ReturnToShell();
  const EngineHeapUse shell = CurrentEngineHeapUse();
  EXPECT_EQ(storm.NoiseVolume(), volume) << "the volume is the run's, not the level's";

  EnterGame("range");
  Frame();
  Console("Sky.Storm on");
  for (int i = 0; i < 5; ++i) Frame();
  CAppStateManager::Get().RequestRestart();
  Frame();
  EXPECT_FALSE(storm.Enabled()) << "the restarted range reads its block's enable(0) again";
  Console("Sky.Storm on");
  EXPECT_TRUE(storm.Enabled());
  const uint32_t draws = storm.draws;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(storm.draws, draws + 5);
  EXPECT_EQ(storm.noise_builds, builds) << "the noise is drawn once a run";
  EXPECT_EQ(storm.NoiseVolume(), volume);
  EXPECT_TRUE(storm.HasNoiseVolume());
  ReturnToShell();
  EXPECT_EQ(CurrentEngineHeapUse(), shell) << "nothing of the levels or the storm stays in the engine heap";
  EXPECT_EQ(storm.NoiseVolume(), volume);
  Quit();
}

}  // namespace
