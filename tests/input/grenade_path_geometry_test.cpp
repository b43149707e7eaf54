// The grenade path preview's geometry: counts, the lead-in pieces, the
// colour fraction, the pulse's width and alpha, the quarter brightness of a
// held cursor, and a vertical step without width.
#include <gtest/gtest.h>

#include "input/grenade_path_geometry.h"

namespace {

constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

uint32_t Alpha(uint32_t colour) { return colour >> 24; }
uint32_t Red(uint32_t colour) { return colour >> 16 & 0xFFu; }
uint32_t Blue(uint32_t colour) { return colour & 0xFFu; }

TEST(GrenadePathGeometryTest, CountsFollowThePointsAndShortPathsDrawNothing) {
  const Vector3 points[5] = {{0, 1, 0}, {1, 1.5f, 0}, {2, 1.6f, 0}, {3, 1.2f, 0}, {4, 0, 0}};
  GrenadePathGeometry g;
  for (int32_t count : {0, 1}) {
    BuildGrenadePathGeometry(points, count, kRed, kBlue, true, 1.5f, &g);
    EXPECT_TRUE(g.ribbon.empty()) << count;
    EXPECT_TRUE(g.outline_indices.empty()) << count;
  }
  // Two points: the six lead-in pieces only.
  BuildGrenadePathGeometry(points, 2, kRed, kBlue, true, 1.5f, &g);
  EXPECT_EQ(g.ribbon.size(), 24u);
  EXPECT_EQ(g.outline.size(), 24u);
  EXPECT_EQ(g.ribbon_indices.size(), 36u);
  EXPECT_EQ(g.outline_indices.size(), 48u);
  // Five points: n + 4 segments.
  BuildGrenadePathGeometry(points, 5, kRed, kBlue, true, 1.5f, &g);
  EXPECT_EQ(g.ribbon.size(), 4u * 9u);
  EXPECT_EQ(g.ribbon_indices[6], 4u);
  EXPECT_EQ(g.outline_indices[8], 4u);
}

TEST(GrenadePathGeometryTest, ColoursFadeAlongThePathAndThePulseNarrowsIt) {
  const Vector3 points[4] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
  GrenadePathGeometry g;
  // Phase 1.5: every piece is at full width (w 0.5, half width 0.08).
  BuildGrenadePathGeometry(points, 4, kRed, kBlue, true, 1.5f, &g);
  ASSERT_EQ(g.ribbon.size(), 32u);
  // Lead-in pieces have t 0: pure start colour, outline alpha 127.
  EXPECT_EQ(Red(g.ribbon[0].colour), 255u);
  EXPECT_EQ(Blue(g.ribbon[0].colour), 0u);
  EXPECT_EQ(Alpha(g.outline[0].colour), 127u);
  // The last segment (i = 2) has t = 2/4: half way, never the pure end.
  const GrenadePathVertex& last = g.ribbon[28];
  EXPECT_EQ(Red(last.colour), 127u);
  EXPECT_EQ(Blue(last.colour), 127u);
  EXPECT_EQ(Alpha(g.outline[28].colour), 95u);  // 127 - 63 x 0.5 = 95.5
  // Full-width step: near corners at alpha 127, half width 0.08 across z.
  EXPECT_EQ(Alpha(g.ribbon[30].colour), 127u);
  EXPECT_NEAR(g.ribbon[29].position.z - g.ribbon[28].position.z, 0.16f, 1e-5f);
  // The dash covers three quarters of the step: its far end at x 2.75.
  EXPECT_NEAR(g.ribbon[28].position.x, 2.75f, 1e-5f);
  // The pulse at t = 0.5 leaves the last segment at w 0: transparent and
  // 0.01 wide.
  BuildGrenadePathGeometry(points, 4, kRed, kBlue, true, 0.5f, &g);
  EXPECT_EQ(Alpha(g.ribbon[28].colour), 0u);
  EXPECT_NEAR(g.ribbon[29].position.z - g.ribbon[28].position.z, 0.02f, 1e-5f);
  // Held or parked: a quarter of the brightness, the outline unchanged.
  BuildGrenadePathGeometry(points, 4, kRed, kBlue, false, 1.5f, &g);
  EXPECT_EQ(Red(g.ribbon[0].colour), 63u);
  EXPECT_EQ(Alpha(g.outline[0].colour), 127u);
}

TEST(GrenadePathGeometryTest, AVerticalStepHasNoWidth) {
  const Vector3 points[3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
  GrenadePathGeometry g;
  BuildGrenadePathGeometry(points, 3, kRed, kBlue, true, 1.5f, &g);
  ASSERT_EQ(g.ribbon.size(), 28u);
  for (const GrenadePathVertex& v : g.ribbon) {
    EXPECT_EQ(v.position.x, 0.0f);
    EXPECT_EQ(v.position.z, 0.0f);
  }
}

}  // namespace
