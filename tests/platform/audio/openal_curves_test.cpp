// Volume curves heard through the OpenAL engine: a cue variable steers its
// cue alone, global variable 0 steers every cue with a curve on it, and the
// levels measured follow the curves' millibels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/loopback_test_support.h"
#include "platform/audio/openal/openal_device.h"

namespace {

constexpr uint32_t kOpenalCurvesTwoD = 1 | 0x20000000u;

class OpenAlCurvesTest : public loopback_test::LoopbackEngineTest {
 protected:
  void SetUp() override {
    LoopbackEngineTest::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<std::string> tone = {"tone", "440", "ms", "1000", "attack", "0", "decay", "0"};
    image_ = loopback_test::BuildBank("curves", {{"plain", 2, 1, sound_bank::kLoops, tone},
                                                 {"hum", 2, 1, sound_bank::kLoops, tone},
                                                 {"layer", 2, 1, sound_bank::kLoops, tone}},
                                      {{"hum", {"distance", "0", "0", "0.5", "-1500", "1", "-10000"}},
                                       {"layer", {"global", "0", "-2000", "1", "0"}}});
    bank_ = device_.CreateSoundBank(image_.data(), static_cast<uint32_t>(image_.size()));
    ASSERT_NE(bank_, 0u);
  }

  uint32_t Play(int index) {
    const uint32_t source = device_.CreateSource(kOpenalCurvesTwoD);
    const uint32_t cue = device_.PrepareCue(bank_, index);
    EXPECT_TRUE(device_.PlayCue(bank_, cue, source));
    return cue;
  }
  // The left channel's level over six game frames, the first two left out.
  double Level() { return LevelOver(6, 2); }
  void StopAll(std::initializer_list<uint32_t> cues) {
    for (uint32_t cue : cues) device_.StopCue(bank_, cue, true);
  }

  std::vector<uint8_t> image_;
  uint32_t bank_ = 0;
};

TEST_F(OpenAlCurvesTest, ACueVariableSteersItsCueAlongTheCurve) {
  const uint32_t plain = Play(0);
  const double full = Level();
  ASSERT_GT(full, 0.05);
  StopAll({plain});
  const uint32_t hum = Play(1);
  // Never set, the variable stands at 0: the curve's first point.
  EXPECT_NEAR(Level() / full, 1.0, 0.02);
  const struct {
    float distance;
    double ratio;
  } cases[] = {{0.25f, 0.4217}, {0.5f, 0.1778}, {0.75f, 0.0013}, {1.0f, 0.0}, {1.5f, 0.0}, {0.0f, 1.0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(device_.SetCueVariable(hum, "distance", c.distance));
    EXPECT_NEAR(Level() / full, c.ratio, 0.01) << c.distance;
  }
  // Another variable's name changes nothing; a cue that is gone refuses.
  ASSERT_TRUE(device_.SetCueVariable(hum, "force", 1.0f));
  EXPECT_NEAR(Level() / full, 1.0, 0.02);
  StopAll({hum});
  EXPECT_FALSE(device_.SetCueVariable(hum, "distance", 0.5f));
}

TEST_F(OpenAlCurvesTest, GlobalVariableZeroSteersTheCuesCurvedOnIt) {
  const uint32_t plain = Play(0);
  const double full = Level();
  ASSERT_GT(full, 0.05);
  StopAll({plain});
  const uint32_t layer = Play(2);
  const struct {
    int32_t value;
    double ratio;
  } cases[] = {{0, 0.1}, {5000, 0.3162}, {10000, 1.0}, {2500, 0.1778}};
  for (const auto& c : cases) {
    ASSERT_TRUE(device_.SetGlobalVariable(0, c.value));
    EXPECT_NEAR(Level() / full, c.ratio, 0.01) << c.value;
  }
  // Other global variables steer nothing here.
  ASSERT_TRUE(device_.SetGlobalVariable(1, 0));
  EXPECT_NEAR(Level() / full, 0.1778, 0.01);
  StopAll({layer});
}

}  // namespace
