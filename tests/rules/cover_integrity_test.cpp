// How whole a structure is for its cover: a hundredth of
// (hit points x 100 - maximum + 1) / maximum in whole numbers.
#include "rules/cover_integrity.h"

#include <gtest/gtest.h>

#include "world/game_object.h"

namespace {

TEST(CoverIntegrityTest, TheFractionFollowsTheHitPointsInWholeHundredths) {
  struct Case {
    int hit_points;
    int maximum;
    float fraction;
  };
  const Case cases[] = {
      {100, 100, 0.99f},  // whole: the "- maximum + 1" leaves 99
      {60, 100, 0.59f},   {40, 100, 0.39f}, {1, 100, 0.0f}, {0, 100, 0.0f},
      {-1, 100, 0.99f},   // cannot be damaged: counts as whole
      {1, 1, 1.0f},       {150, 300, 0.49f},
      {5, 0, 1.0f},       // no maximum: nothing to divide by, whole
  };
  for (const Case& c : cases) {
    CGameObject structure;
    structure.max_hit_points = static_cast<int16_t>(c.maximum);
    structure.hit_points = static_cast<int16_t>(c.hit_points);
    EXPECT_FLOAT_EQ(CoverIntegrityFraction(structure), c.fraction) << c.hit_points << " of " << c.maximum;
  }
}

}  // namespace
