// Lightning and thunder: the strike interval from the particle generator,
// nothing while the step is 0, ground strikes lighting the level (32 lights
// at most) and thunders kept half a second apart.
#include <gtest/gtest.h>

#include <vector>

#include "core/time/game_random.h"
#include "effects/sky/sky.h"
#include "render/level_render.h"

namespace {

// Drives the sky singleton by hand with fixed steps and reads back its counters, its thunder slots
// and the level's dynamic lights. Strikes draw from the shared particle generator, so the fixture
// seeds it for each test and puts the old state back afterwards. A strike can add a light to the
// level render, which then ages it in its own update, while queued thunders count down separately
// in UpdateThunder.
class SkyLightningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CGameRandom::Get().Generator(CGameRandom::kParticles).GetState();
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(12345);
    CSky::Get().Reset();
    // A timer at zero makes the first strike due on the first update with a non-zero step.
    CSky::Get().strike_timer = 0.0f;
    // The counters run for the program: a level's storm before this test
    // has counted its strikes already.
    CSky::Get().strikes = 0;
    CSky::Get().ground_strikes_fired = 0;
    CLevelRender::Get().ClearLights();
  }
  void TearDown() override {
    CSky::Get().Reset();
    CLevelRender::Get().ClearLights();
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(saved_);
  }
  uint32_t saved_ = 0;
};

TEST_F(SkyLightningTest, StrikesComeWithinAQuarterOfTheIntervalAndNotWhileTheStepIsZero) {
  CSky& sky = CSky::Get();
  sky.lightning_enabled = 1;
  sky.strike_interval = 2.0f;
  constexpr float kStep = 0.01f;
  std::vector<float> times;
  float t = 0.0f;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t before = sky.strikes;
    sky.UpdateLightning(kStep);
    t += kStep;
    if (sky.strikes != before) times.push_back(t);
  }
  // 3000 steps of 0.01 make 30 seconds; even at the longest gap of about 2.5 that leaves room for
  // 11 strikes.
  ASSERT_GE(times.size(), 10u);
  for (size_t i = 1; i < times.size(); ++i) {
    // A quarter of 2.0 is 0.5, hence 1.5 to 2.5; two steps of slack cover the sampling at whole
    // steps and the rounding in t.
    EXPECT_GE(times[i] - times[i - 1], 1.5f - 2 * kStep) << i;
    EXPECT_LE(times[i] - times[i - 1], 2.5f + 2 * kStep) << i;
  }
  const uint32_t strikes = sky.strikes;
  const float timer = sky.strike_timer;
  const uint32_t state = CGameRandom::Get().Generator(CGameRandom::kParticles).GetState();
  // Exact equality is meant here: a zero step must neither move the timer nor use up a random
  // number.
  for (int i = 0; i < 500; ++i) sky.UpdateLightning(0.0f);
  EXPECT_EQ(sky.strikes, strikes);
  EXPECT_EQ(sky.strike_timer, timer);
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kParticles).GetState(), state);
}

TEST_F(SkyLightningTest, EachStrikeDrawsSevenOrElevenTimes) {
  CSky& sky = CSky::Get();
  sky.lightning_enabled = 1;
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  // Counts draws by replay: a second generator starts from the state before the strike and steps
  // until its state matches. 99 means no match within 20 steps.
  auto draws_of_one_strike = [&] {
    sky.strike_timer = 0.0f;
    const uint32_t start = random.GetState();
    sky.Strike(0.01f);
    CRandom counter(start);
    for (uint32_t n = 0; n < 20; ++n) {
      if (counter.GetState() == random.GetState()) return n;
      counter.NextU32();
    }
    return 99u;
  };
  EXPECT_EQ(draws_of_one_strike(), 7u);
  SkyStrike ground;
  ground.range = 4.0f;
  ground.duration = 0.5f;
  ASSERT_TRUE(sky.AddRealtimeLight(ground));
  // One ground strike in the list costs four draws more, 7 + 4 = 11.
  EXPECT_EQ(draws_of_one_strike(), 11u);
  EXPECT_EQ(sky.ground_strikes_fired, 1u) << "a single ground strike fires at every strike";
}

TEST_F(SkyLightningTest, GroundStrikesLightTheLevelUntilTheirTimeIsOver) {
  CLevelRender& level = CLevelRender::Get();
  CSky& sky = CSky::Get();
  sky.lightning_enabled = 1;
  SkyStrike ground;
  ground.colour[0] = 0.5f;
  ground.position[1] = 7.0f;
  ground.range = 12.0f;
  ground.duration = 0.25f;
  ASSERT_TRUE(sky.AddRealtimeLight(ground));
  sky.UpdateLightning(0.01f);
  ASSERT_EQ(level.DynamicLights().size(), 1u);
  const DynamicLight& light = *level.DynamicLights()[0];
  EXPECT_EQ(light.Radius(), 12.0f);
  EXPECT_EQ(light.lifetime, 0.25f);
  EXPECT_EQ(light.record.position[1], 7.0f);
  EXPECT_EQ(light.record.colour[0], 0.5f);
  EXPECT_EQ(light.flags, 0x000E0001u) << "timed, without owner, lighting entries and geometry";
  // 0.2 of the 0.25 seconds leaves about 0.05, which the next update uses up.
  level.UpdateDynamicLights(0.2f);
  EXPECT_EQ(level.DynamicLights().size(), 1u);
  level.UpdateDynamicLights(0.05f);
  EXPECT_TRUE(level.DynamicLights().empty()) << "its quarter second is over";
}

TEST_F(SkyLightningTest, ThundersSoundAfterTheirDelayAndHalfASecondApart) {
  CSky& sky = CSky::Get();
  const float at[3] = {1, 2, 3};
  sky.QueueThunder(0x1234, 0.3f, at);
  sky.QueueThunder(0x1234, 0.5f, at);
  sky.QueueThunder(0x1234, -1.0f, at);  // never
  std::vector<float> sounded;
  float t = 0.0f;
  for (int i = 0; i < 200; ++i) {
    const uint32_t before = sky.thunders_due;
    sky.UpdateThunder(0.01f);
    t += 0.01f;
    if (sky.thunders_due != before) sounded.push_back(t);
  }
  ASSERT_EQ(sounded.size(), 2u);
  EXPECT_NEAR(sounded[0], 0.31f, 0.015f);
  // By its own delay the second would follow after 0.2 seconds, so a gap of 0.5 shows it was held
  // back.
  EXPECT_GE(sounded[1] - sounded[0], 0.5f);
  // A negative time marks a slot with nothing left to sound.
  for (const CSky::ThunderSlot& slot : sky.thunder_slots) EXPECT_LT(slot.time_left, 0.0f);
}

}  // namespace
