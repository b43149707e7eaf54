// Shell volumes: count limits, the shells' positions, alphas and depths,
// the texture offset, the fins' jitter sequence and the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/sky/shell_volume.h"

namespace {

// Checks count clamping, shell placement, texture shifting and fin jitter against hand-worked
// numbers. The two tests that build geometry feed it one unit square lying at y = 0 with its
// normals straight up, so a shell vertex's y shows directly how far it was pushed out. They also
// read the jitter object back after the build, since its state tells how many draws were made.
ShellSourceQuad FlatQuad() {
  ShellSourceQuad quad;
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) {
      quad.position[i][c] = corners[i][c];
      quad.normal[i][c] = c == 1 ? 1.0f : 0.0f;
    }
  return quad;
}

struct CountCase {
  int64_t shells, fins;
  bool accepted;
  int64_t clamped_shells, clamped_fins;
};

class ShellCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(ShellCountTest, RefusedWhenNegativeElseClamped) {
  const CountCase& c = GetParam();
  int64_t shells = c.shells, fins = c.fins;
  ASSERT_EQ(ClampShellCounts(&shells, &fins), c.accepted);
  if (!c.accepted) return;
  EXPECT_EQ(shells, c.clamped_shells);
  EXPECT_EQ(fins, c.clamped_fins);
  // A quad takes four vertices and a fin position four quads, and 16-bit indices can address 65536
  // vertices. Shells are served first: 16000 of them leave 384 quads, room for 96 fins, while
  // 16384 leave room for none.
  EXPECT_LE(4 * (shells + 4 * fins), 65536);
}

INSTANTIATE_TEST_SUITE_P(Counts, ShellCountTest,
                         testing::Values(CountCase{-1, 0, false, 0, 0}, CountCase{4, -2, false, 0, 0},
                                         CountCase{0, 0, true, 1, 0}, CountCase{8, 2, true, 8, 2},
                                         CountCase{16384, 5, true, 16384, 0}, CountCase{100000, 0, true, 16384, 0},
                                         CountCase{16000, 1000, true, 16000, 96}));

TEST(ShellVolumeTest, ShellFourOfEight) {
  ShellVolumeSettings settings;
  settings.shells = 8;
  settings.height = 1.0f;
  settings.base_alpha = 200.0f / 255.0f;
  ShellJitter jitter;
  std::vector<ShellVertex> vertices;
  std::vector<uint16_t> indices;
  ASSERT_TRUE(BuildShellGeometry(FlatQuad(), settings, jitter, &vertices, &indices));
  ASSERT_EQ(vertices.size(), 32u);
  EXPECT_EQ(indices.size(), 48u);
  // With four vertices a shell, vertex 16 starts shell 4. It sits at 4/8 of the height and keeps
  // half of the base alpha of 200.
  const ShellVertex& v = vertices[16];
  EXPECT_FLOAT_EQ(v.position[1], 0.5f);
  EXPECT_EQ(v.colour >> 24, 100u);
  EXPECT_EQ(v.colour & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(v.uv1[2], 0.1f);
  EXPECT_EQ(jitter.State(), 0u) << "no fins, no jitter";
  EXPECT_EQ((std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12)),
            (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
}

TEST(ShellVolumeTest, TheTextureOffsetTestsVOnlyWhenUDoesNotLower) {
  float uv[4][2] = {{0.5f, 0.2f}, {0.6f, 0.3f}, {0.6f, 0.4f}, {0.5f, 0.5f}};
  // Corner 0 has the lowest v, 0.2, but it also lowers u, so its v is passed over and corner 1's
  // 0.3 becomes the offset. That is taken from both coordinates, which leaves corner 0 with a
  // negative v.
  ShiftShellCoordinates(uv);
  EXPECT_FLOAT_EQ(uv[0][0], 0.2f);
  EXPECT_FLOAT_EQ(uv[0][1], 0.2f - 0.3f);
  EXPECT_FLOAT_EQ(uv[3][1], 0.2f);
}

TEST(ShellVolumeTest, FinsDrawEightJittersEachAndTheirAlphas) {
  ShellVolumeSettings settings;
  settings.shells = 2;
  settings.fins = 2;
  settings.height = 1.0f;
  settings.base_alpha = 1.0f;
  settings.tip_alpha = 0.5f;
  ShellJitter jitter;
  std::vector<ShellVertex> vertices;
  std::vector<uint16_t> indices;
  ASSERT_TRUE(BuildShellGeometry(FlatQuad(), settings, jitter, &vertices, &indices));
  EXPECT_EQ(vertices.size(), size_t{4} * (2 + 4 * 2));
  ShellJitter expected;
  float j[8];
  constexpr float kScales[8] = {0.03125f, 0.25f, 0.0625f, 0.125f, 0.03125f, 0.0625f, 0.0625f, 0.03125f};
  for (int i = 0; i < 8; ++i) j[i] = expected.Next() * kScales[i];
  const float w = 0.025f * 2.0f;
  // Fin 0, quad 1: W + J, W + J + j2, W + J, W + j2.
  const ShellVertex* fin = &vertices[8];
  EXPECT_FLOAT_EQ(fin[0].uv1[2], w + j[0]);
  EXPECT_FLOAT_EQ(fin[1].uv1[2], w + j[0] + j[1]);
  EXPECT_FLOAT_EQ(fin[3].uv1[2], w + j[1]);
  // Bottom corners base alpha, top corners tip alpha.
  EXPECT_EQ(fin[0].colour >> 24, 255u);
  // 0.5 x 255 is 127.5, and the fraction is dropped.
  EXPECT_EQ(fin[2].colour >> 24, 127u);
  // The eight values in j were the first fin's draws; these eight stand for the second fin's.
  for (int i = 0; i < 8; ++i) expected.Next();
  EXPECT_EQ(jitter.State(), expected.State()) << "eight draws a fin";
}

}  // namespace
