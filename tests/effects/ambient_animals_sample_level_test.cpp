// The ambient animals on the sample level "outpost", entered twice in one
// process: its ravens and chickens spawn bound to the level's own models and
// animation sets and play their clips; a soldier killed on the level is
// retired as a corpse that gathers a fly source; and leaving for the front
// end takes every emitter, animal, insect source, material and buzz with the
// level, so the second entry starts from nothing.
#include <gtest/gtest.h>

#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/game_status.h"
#include "app/recording.h"
#include "core/time/game_random.h"
#include "effects/impacts/impact_manager.h"
#include "characters/animation/anim_store.h"
#include "effects/ambient/bird.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/insects.h"

namespace {

class AmbientAnimalsSampleLevelTest : public SeedKeepingTest<SampleLevelLogTest> {
 protected:
  static int32_t FlySources() { return CFly::Kind().ready.Count() + CFly::Kind().cooling.Count(); }
  template <class Insect>
  static void ExpectKindEmpty(const InsectKindState<Insect>& kind) {
    EXPECT_TRUE(kind.live.IsEmpty());
    EXPECT_TRUE(kind.ready.IsEmpty());
    EXPECT_TRUE(kind.cooling.IsEmpty());
    EXPECT_EQ(kind.material, nullptr);
    EXPECT_EQ(kind.sound, nullptr);
    EXPECT_EQ(kind.buzz, nullptr);
  }
};

TEST_F(AmbientAnimalsSampleLevelTest, AnimalsPlayTheLevelsClipsACorpseGathersFliesAndNothingOutlivesTheLevel) {
  StartUp();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first level" : "second level in the same process");
    log_.clear();
    EnterGame("outpost");
    // West of the squad looking east: the ravens' field and the chickens'
    // yard lie behind the camera.
    Console("Camera.Fixed -20 1.5 -6 0 0");
    for (int frame = 0; frame < 150 && (CBirdEmitter::LiveCount(CBirdEmitter::RavenModel()) == 0 ||
                                        CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()) == 0);
         ++frame)
      Frame(33);
    ASSERT_GT(CBirdEmitter::LiveCount(CBirdEmitter::RavenModel()), 0);
    ASSERT_GT(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 0);
    Frame(33);
    int birds = 0;
    for (const CBirdEmitter* emitter : CBirdEmitter::Emitters()) {
      for (const CBird* bird : emitter->Birds()) {
        ++birds;
        ASSERT_NE(bird->GetAnimSet(), nullptr);
        EXPECT_EQ(bird->GetAnimSet()->name_hash, bird->Model());
        EXPECT_NE(bird->ModelRoot(), nullptr);
        EXPECT_NE(bird->CurrentClip(), nullptr);
        EXPECT_GE(bird->BoneCount(), 4);
      }
    }
    EXPECT_GT(birds, 1);
    // A soldier killed: once retired his corpse brings a fly source.
    const int32_t sources = FlySources();
    Console("AI.Health soldier_b 4");
    for (int frame = 0; frame < 400 && Logged("a corpse takes his place") == 0; ++frame) Frame(33);
    ASSERT_GT(Logged("a corpse takes his place"), 0u) << LogText();
    EXPECT_EQ(FlySources(), sources + 1);
    ReturnToShell();
    EXPECT_TRUE(CBirdEmitter::SharedIsEmpty());
    EXPECT_EQ(CBirdEmitter::LiveCount(CBirdEmitter::RavenModel()), 0);
    EXPECT_EQ(CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel()), 0);
    ExpectKindEmpty(CGnat::Kind());
    ExpectKindEmpty(CFly::Kind());
  }
  Quit();
}

// The animals are presentation only: a recorded run of the level, with the
// animals spawning and scattering from a noted impact, replays with the same
// synchronisation value frame for frame when every emitter, animal and
// insect source is taken away at the replay's start.
TEST_F(AmbientAnimalsSampleLevelTest, AReplayWithoutTheAnimalsKeepsTheRecordedSynchronisationValues) {
  constexpr int kFrames = 240;
  StartUp();
  CGameRandom::Get().SetSeed(0x5EED0151u);
  std::vector<uint32_t> runs[2];
  int32_t most_birds[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the recorded run, with the animals" : "its replay, without them");
    EnterGame(run == 0 ? "outpost" : "Default.animals_run.replay");
    if (run == 0) {
      ASSERT_TRUE(CGameStatus::Get().HasRecord());
    } else {
      ASSERT_TRUE(CGameStatus::Get().HasPlayback());
      CImpactManager::Get().first_effects.DeleteWhere([](CEnvironmentEffect* effect) {
        return dynamic_cast<CBirdEmitter*>(effect) != nullptr || dynamic_cast<CGnat*>(effect) != nullptr ||
               dynamic_cast<CFly*>(effect) != nullptr;
      });
      CGnat::Reset();
      CFly::Reset();
      ASSERT_TRUE(CBirdEmitter::Emitters().IsEmpty());
    }
    Console("Camera.Fixed -20 1.5 -6 0 0");
    for (int frame = 1; frame <= kFrames; ++frame) {
      if (frame == 120) Console("Effects.Scare -26 0 -6 impact");
      Frame(33);
      runs[run].push_back(ComputeRecordingSyncValue());
      const int32_t birds = CBirdEmitter::LiveCount(CBirdEmitter::RavenModel()) +
                            CBirdEmitter::LiveCount(CBirdEmitter::ChickenModel());
      if (birds > most_birds[run]) most_birds[run] = birds;
    }
    if (run == 0) {
      ASSERT_TRUE(CGameStatus::Get().SaveRecordingAs(u"animals_run", false));
    }
    ReturnToShell();
  }
  // The recorded run had animals taking part, the replay none.
  EXPECT_GT(most_birds[0], 0);
  EXPECT_EQ(most_birds[1], 0);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << "frame " << i + 1;
  Quit();
}

}  // namespace
