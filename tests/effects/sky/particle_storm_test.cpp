// The particle storm: its noise volume, animations, screen-quad alphas,
// heading seam, scroll wrap and its settings block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/data_tree.h"
#include "core/time/random.h"
#include "effects/sky/particle_storm.h"

namespace {

// Two generators with the same seed must give the same bytes. The second call leaves out the raw
// volume, so the match also shows that asking for it does not alter the result.
TEST(StormNoiseTest, BuiltFromTheGeneratorAloneAndByteIdenticalTwice) {
  CRandom a(12345), b(12345);
  std::vector<uint8_t> first, second, raw;
  BuildStormNoise(a, &first, &raw);
  BuildStormNoise(b, &second);
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.size(), 262144u);
  // 262,344 draws: the lattice and four per puff.
  CRandom expected(12345);
  // The count is checked by replaying it: 262,144, the volume's size, plus 200, which is four
  // draws for each of 50 puffs. One draw more or less would leave the generator in another state
  // and change what is drawn from it next.
  for (uint32_t i = 0; i < 262344; ++i) expected.NextU32();
  EXPECT_EQ(a.GetState(), expected.GetState());
  EXPECT_LE(*std::max_element(raw.begin(), raw.end()), 212);
  EXPECT_GT(*std::max_element(raw.begin(), raw.end()), 0);
  EXPECT_NE(first, raw) << "the blur changes the volume";
}

// Five seconds are a quarter of the period of 20, where the sine is 1: 0.1 + 0.55 * 0.5 * 1 =
// 0.375. The exact comparison needs the same constant 6.283192 and the same order of operations as
// the function.
TEST(StormAnimationTest, DepthShiftAtFiveSeconds) {
  float timer = 0.0f, value = 0.0f;
  AnimateStormValue(&timer, 20.0f, 0.1f, 0.65f, 5.0f, &value);
  EXPECT_NEAR(value, 0.375f, 5e-4f);
  EXPECT_EQ(value, 0.1f + (0.65f - 0.1f) * 0.5f * std::sin(5.0f / 20.0f * 6.283192f));
}

// With a period this close to 0 the value is left as it was, but the timer still takes the whole
// step and is not wrapped.
TEST(StormAnimationTest, AShortPeriodFreezesTheValueButTheTimerRuns) {
  float timer = 0.0f, value = 0.3f;
  AnimateStormValue(&timer, 0.00001f, 0.1f, 0.65f, 1.0f, &value);
  EXPECT_EQ(value, 0.3f);
  EXPECT_EQ(timer, 1.0f);
}

TEST(StormAnimationTest, TheTimerWrapsOnce) {
  float timer = 19.0f, value = 0.0f;
  // 19 + 2 = 21 is past the period, and one subtraction of 20 leaves 1.
  AnimateStormValue(&timer, 20.0f, 0.1f, 0.65f, 2.0f, &value);
  EXPECT_FLOAT_EQ(timer, 1.0f);
}

// One direction's y component with the two alphas expected for a shift of 48.
struct AlphaCase {
  float axis_y;
  uint8_t top, bottom;
};

class StormAlphaTest : public testing::TestWithParam<AlphaCase> {};

// The shift is a floor, not an addition. At -0.5 the top falls to 128 and the bottom stays at 48;
// at 0.5 the bottom rises to 127; at -1 the top would reach 0 and is held at 48. NaN gives the
// same pair as 0.
TEST_P(StormAlphaTest, TopAndBottomAlphasRaisedToTheShift) {
  uint8_t top = 0, bottom = 0;
  StormGradientAlphas(GetParam().axis_y, 48, &top, &bottom);
  EXPECT_EQ(top, GetParam().top);
  EXPECT_EQ(bottom, GetParam().bottom);
}

INSTANTIATE_TEST_SUITE_P(Axes, StormAlphaTest,
                         testing::Values(AlphaCase{0.0f, 255, 48}, AlphaCase{-0.5f, 128, 48},
                                         AlphaCase{0.5f, 255, 127}, AlphaCase{-1.0f, 48, 48},
                                         AlphaCase{NAN, 255, 48}));

TEST(StormHeadingTest, QuadrantsAndTheSeam) {
  int32_t quadrant = -1;
  EXPECT_FLOAT_EQ(StormHeading(1.0f, 0.0f, &quadrant), 0.0f);
  EXPECT_EQ(quadrant, 0);
  EXPECT_FLOAT_EQ(StormHeading(-1.0f, 0.0f, &quadrant), 3.14159265f);
  EXPECT_EQ(quadrant, 1);
  StormHeading(-0.6f, -0.8f, &quadrant);
  EXPECT_EQ(quadrant, 2);
  StormHeading(0.6f, -0.8f, &quadrant);
  EXPECT_EQ(quadrant, 3);
  // NaN fits none of the four quadrants, since comparisons with it are false, and gets the fifth
  // value 4. Code that uses the quadrant as an index must allow for it.
  StormHeading(NAN, NAN, &quadrant);
  EXPECT_EQ(quadrant, 4);
  // A turn of 0.02 across 0 / 2 pi scrolls by the small turn.
  const float c = std::cos(0.02f);
  // The plain difference is 6.263185, nearly a full turn; less 2 pi it is -0.02. The third
  // argument is the cosine of the turn.
  EXPECT_NEAR(StormHeadingDelta(6.273185f, 0.01f, c), -0.02f, 1e-4f);
  EXPECT_NEAR(StormHeadingDelta(0.01f, 6.273185f, c), 0.02f, 1e-4f);
  // Both headings lie on the same side of the seam, so the plain difference stands.
  EXPECT_FLOAT_EQ(StormHeadingDelta(1.2f, 1.0f, 1.0f), 0.2f);
}

TEST(StormScrollTest, PastSixtyFourOnceAndNegativeKept) {
  EXPECT_NEAR(WrapStormScroll(63.9f + 0.2f), 0.1f, 1e-4f);
  EXPECT_EQ(WrapStormScroll(-70.0f), -70.0f);
  // A single 64 is taken off: 200 becomes 136, not 8. One step of the scroll must therefore stay
  // below 64 for the result to do so.
  EXPECT_EQ(WrapStormScroll(200.0f), 136.0f);
}

// Reads one block's text through the storm's key handler.
void ReadBlock(CParticleStorm& storm, const std::string& text) {
  CPTree tree;
  ASSERT_TRUE(tree.LoadFromMemory("level.sky", reinterpret_cast<const uint8_t*>(text.data()),
                                  static_cast<uint32_t>(text.size())));
  // NextScope moves a cursor on with each call, so the walk starts from reset cursors. The first
  // scope under the root is the block, and its children are the settings.
  tree.Root()->ResetCursors();
  CPTreeScope* block = tree.NextScope(tree.Root());
  ASSERT_NE(block, nullptr);
  for (CPTreeScope* entry = tree.NextScope(block); entry != nullptr; entry = tree.NextScope(block))
    storm.ReadSetting(tree, entry);
}

// The factor is 1 / 255 rounded slightly up. The way back truncates, so a product just below a
// whole number would lose one; the loop checks this for each byte value.
TEST(StormSettingsTest, ColoursRoundTripEveryByte) {
  for (int i = 0; i < 256; ++i) {
    const float stored = static_cast<float>(i) * 0.003921569f;
    EXPECT_EQ(static_cast<int>(stored * 255.0f), i) << i;
  }
}

TEST(StormSettingsTest, KeysBoundsAndTheWriterText) {
  // The storm keeps a level's block until another one changes it: start
  // from the defaults.
  CParticleStorm& storm = CParticleStorm::Get();
  storm.RestoreDefaults();
  // The pair (0.6, 0.2) has its first bound above its second. Neither value is taken, so the
  // defaults are saved here for comparison.
  const float kept_bounds[2] = {storm.depth_bounds[0], storm.depth_bounds[1]};
  ReadBlock(storm,
            "ParticleStormInfo()\n{\n\tcolor0(255, 128, 0, 255);\n\tdepthBounds(0.6, 0.2);\n"
            "\tverticalShift(304);\n\tvelocity(0.0, 0.0, 2.0);\n}\n");
  EXPECT_EQ(storm.color0[0], 255.0f * 0.003921569f);
  EXPECT_EQ(storm.color0[1], 128.0f * 0.003921569f);
  EXPECT_EQ(storm.depth_bounds[0], kept_bounds[0]);
  EXPECT_EQ(storm.depth_bounds[1], kept_bounds[1]);
  EXPECT_EQ(storm.vertical_shift, 48) << "304 keeps its low 8 bits";
  // The velocity (0, 0, 2) has length 2; the direction kept from it has length 1.
  EXPECT_EQ(storm.wind_direction[2], 1.0f);
  const std::string text = storm.WriteSettings();
  EXPECT_NE(text.find("\tcolor0(255, 128, 0, 255);\n"), std::string::npos) << text;
  // rfind from position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(text.rfind("ParticleStormInfo()\n{\n\tenable(0);\n\tdepthScale(", 0), 0u) << text;
  // The block did not set color1: the writer prints settings that still have their defaults too.
  EXPECT_NE(text.find("\tcolor1(0, 0, 49, 255);\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tanimDensity(0);\n}\n\n"), std::string::npos) << text;
  // The storm is a singleton, so the next test would otherwise start from these values.
  storm.RestoreDefaults();
}

}  // namespace
