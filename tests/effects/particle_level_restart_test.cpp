// The level's particle effects on every start of a level in one process:
// the placed camp fire's ten-second pre-run and its first frames leave the
// same particles, emitter clocks, random stream and heat pass whether a
// level ran before in the process or not (nothing of a level's effects
// outlives it), with the game stepped by the fixed game step as the
// program's deterministic run does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/game_status.h"
#include "app/level/sample_level_log_test.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_emitter.h"
#include "effects/particles/particle_renderer.h"

namespace {

class ParticleLevelRestartTest : public SampleLevelLogTest {
 protected:
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    previous_fixed_step_ = CGameStatus::Get().fixed_step_run;
    CGameStatus::Get().fixed_step_run = 1;
  }
  void TearDown() override {
    SampleLevelLogTest::TearDown();
    CGameStatus::Get().fixed_step_run = previous_fixed_step_;
  }

  // Every particle of every effect, with its emitter's counters, folded
  // into one value (FNV-1a over the fields' bytes).
  static uint32_t EffectState() {
    uint32_t h = 2166136261u;
    auto mix = [&h](const void* data, size_t bytes) {
      const auto* b = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 16777619u;
    };
    CParticleEffectManager& manager = CParticleEffectManager::Get();
    for (const std::vector<CParticleEffect*>* list : {&manager.Placed(), &manager.Spawned(), &manager.Replicated()}) {
      const size_t effects = list->size();
      mix(&effects, sizeof effects);
      for (const CParticleEffect* effect : *list) {
        for (const CParticleEmitter* root : effect->Emitters()) {
          for (const CParticleEmitter* e = root; e != nullptr; e = e->Child()) {
            const int32_t counters[2] = {e->Count(), e->Limit()};
            mix(counters, sizeof counters);
            mix(&e->clock, sizeof e->clock);
            mix(&e->carry, sizeof e->carry);
            e->ForEachParticle([&](const CParticle& p) {
              mix(&p.sequence, sizeof p.sequence);
              mix(&p.position, sizeof p.position);
              mix(&p.velocity, sizeof p.velocity);
              mix(&p.size, sizeof p.size);
              mix(&p.angle, sizeof p.angle);
              mix(&p.stage, sizeof p.stage);
              mix(p.colour, sizeof p.colour);
              mix(&p.timeLeft, sizeof p.timeLeft);
            });
          }
        }
      }
    }
    return h;
  }
  static int32_t Particles() {
    int32_t n = 0;
    for (const CParticleEffect* effect : CParticleEffectManager::Get().Placed())
      for (const CParticleEmitter* root : effect->Emitters())
        for (const CParticleEmitter* e = root; e != nullptr; e = e->Child()) n += e->Count();
    return n;
  }

  struct FrameState {
    uint32_t effects;
    uint32_t particle_random;
    uint32_t game_step_ms;
    int32_t heat_written;
    bool operator==(const FrameState&) const = default;
  };
  // The outpost's first frames: the state after its entering frame and
  // after each of the next `frames`.
  std::vector<FrameState> PlayOutpost(int frames) {
    EnterGame("outpost");
    std::vector<FrameState> trace;
    const int32_t written = HeatParticlesWritten();
    auto take = [&] {
      trace.push_back({EffectState(), CGameRandom::Get().Generator(CGameRandom::kParticles).GetState(),
                       CClock::GetGameClock().GetLastStep(), HeatParticlesWritten() - written});
    };
    take();
    EXPECT_GT(Particles(), 0) << "the camp fire is placed and pre-run";
    for (int i = 0; i < frames; ++i) {
      Frame(33);
      take();
    }
    ReturnToShell();
    return trace;
  }

  uint8_t previous_fixed_step_ = 0;
};

// The first start of the outpost in the process, a second one right after
// it, and a third after another level ran: the same effect state frame by
// frame. (The first start used to differ: its first game step also counted
// the front end's wait for its background copies.)
TEST_F(ParticleLevelRestartTest, EveryStartOfTheOutpostRunsItsEffectsAlike) {
  StartUp();
  const std::vector<FrameState> first = PlayOutpost(12);
  ASSERT_EQ(first.size(), 13u);
  for (const FrameState& f : first) EXPECT_EQ(f.game_step_ms, CGameStatus::kFixedGameStepMs);
  EXPECT_GT(first.back().heat_written, 0) << "the fire's heat reaches the heat pass";
  EXPECT_NE(first.front().effects, first.back().effects) << "the fire moves";
  const std::vector<FrameState> second = PlayOutpost(12);
  EnterGame("glsynth");
  for (int i = 0; i < 5; ++i) Frame(33);
  ReturnToShell();
  const std::vector<FrameState> third = PlayOutpost(12);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i].effects, first[i].effects) << "frame " << i;
    EXPECT_EQ(second[i].particle_random, first[i].particle_random) << "frame " << i;
    EXPECT_EQ(second[i].heat_written, first[i].heat_written) << "frame " << i;
    EXPECT_TRUE(third[i] == first[i]) << "frame " << i;
  }
  Quit();
}

}  // namespace
