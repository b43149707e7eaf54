// The corner a soldier behind a wall fires round: the end when he stands
// within 0.8 of it on both horizontal axes, the start when he stands within
// 0.8 of it, neither otherwise; and the corner-fire position out along the
// wall's side and on past that corner.
#include "ai/actions/segment_probe.h"

#include <gtest/gtest.h>

#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"

namespace {

TEST(CornerFireTest, TheEndTheSoldierStandsAtDecidesTheCorner) {
  // A wall from (-4, 0, 0) to (0, 0, 0): 0.8 from either end is exact in
  // float, so the bounds themselves are tested.
  CNavCell wall;
  wall.SetEnds(Vector3{-4.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
  const struct Case {
    const char* what;
    Vector3 from;
    int end;
  } cases[] = {
      {"on the end", {0.0f, 0.0f, 0.0f}, 1},
      {"exactly 0.8 off the end on both horizontal axes", {0.8f, 0.0f, -0.8f}, 1},
      {"0.8 off the end across, high above it", {0.8f, 5.0f, 0.8f}, 1},
      {"just past 0.8 off the end along x", {0.81f, 0.0f, 0.0f}, -1},
      {"just past 0.8 off the end along z", {0.0f, 0.0f, 0.81f}, -1},
      {"exactly 0.8 from the start", {-4.0f, 0.0f, 0.8f}, 0},
      {"exactly 0.8 above the start", {-4.0f, 0.8f, 0.0f}, 0},
      {"0.8 off the start on both horizontal axes (farther than 0.8)", {-4.8f, 0.0f, 0.8f}, -1},
      {"the middle of the wall", {-2.0f, 0.0f, 0.5f}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AICornerFireEnd(&wall, c.from), c.end) << c.what;
  EXPECT_EQ(AICornerFireEnd(nullptr, Vector3{0.0f, 0.0f, 0.0f}), -1);
}

TEST(CornerFireTest, TheCornerFirePositionLiesOutAlongTheSideAndPastTheCorner) {
  CNavCell wall;
  wall.SetEnds(Vector3{-4.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
  const float out = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float past = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing) * 0.5f;
  // The wall runs along +x; its side points to +z.
  const Vector3 at_end = GetCornerFirePosition(&wall, true);
  EXPECT_FLOAT_EQ(at_end.x, past);
  EXPECT_FLOAT_EQ(at_end.z, out);
  const Vector3 at_start = GetCornerFirePosition(&wall, false);
  EXPECT_FLOAT_EQ(at_start.x, -4.0f - past);
  EXPECT_FLOAT_EQ(at_start.z, out);
  // Standing at neither end there is no corner to fire round.
  Vector3 origin{1.0f, 2.0f, 3.0f};
  EXPECT_FALSE(AICornerFireOrigin(&wall, Vector3{-2.0f, 0.0f, 0.5f}, Vector3{-2.0f, 0.0f, 20.0f}, origin));
  EXPECT_EQ(origin.x, 1.0f);
  // At the end, a target behind the wall's side (its side turned toward
  // the target past the threshold) is refused before the navigation is asked.
  EXPECT_FALSE(AICornerFireOrigin(&wall, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 20.0f}, origin));
  EXPECT_EQ(origin.x, 1.0f);
}

}  // namespace
