// The text frames' framed box: its animation towards a target and the
// triangles of its fill and corner brackets.
#include "hud/hud_framed_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<FramedBoxVertex> BuildBox(const float rect[4], float alpha, uint32_t fill, uint32_t border, float thickness,
                                   float cw, float ch) {
  std::vector<FramedBoxVertex> out(kFramedBoxVertices);
  out.resize(static_cast<size_t>(BuildFramedBoxVertices(rect, alpha, fill, border, thickness, cw, ch, out.data())));
  return out;
}

TEST(HUDFramedBoxTest, WhatIsDrawnFollowsTheSizeTheColoursAndTheCorners) {
  struct Case {
    const char* what;
    float rect[4];
    float alpha;
    uint32_t fill, border;
    float thickness, cw, ch;
    size_t vertices;
  };
  const Case cases[] = {
      {"fill and eight arms", {10, 20, 110, 70}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 54},
      {"half a pixel wide", {10, 20, 10.5f, 70}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 0},
      {"half a pixel high", {10, 20, 110, 20.5f}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 0},
      {"corner width 0.5: the fill only", {10, 20, 110, 70}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 0.5f, 6.0f, 6},
      {"thin border: the fill only", {10, 20, 110, 70}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 0.9f, 8.0f, 6.0f, 6},
      {"clear fill: the arms only", {10, 20, 110, 70}, 1.0f, 0x00FFFFFFu, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 48},
      {"box alpha 0: nothing", {10, 20, 110, 70}, 0.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 0},
      {"not a number", {10, 20, __builtin_nanf(""), 70}, 1.0f, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildBox(c.rect, c.alpha, c.fill, c.border, c.thickness, c.cw, c.ch).size(), c.vertices) << c.what;
  }
}

TEST(HUDFramedBoxTest, TheFillAndTheTopLeftBracketSitOnTheCorners) {
  const float rect[4] = {10, 20, 110, 70};
  const std::vector<FramedBoxVertex> v = BuildBox(rect, 0.5f, 0x80102030u, 0xFF405060u, 2.0f, 8.0f, 6.0f);
  ASSERT_EQ(v.size(), 54u);
  // The fill: (x1, y1), (x2, y1), (x2, y2) and (x1, y1), (x2, y2), (x1, y2),
  // its alpha halved by the box's.
  const float fx[6] = {10, 110, 110, 10, 110, 10}, fy[6] = {20, 20, 70, 20, 70, 70};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[static_cast<size_t>(i)].x, fx[i]) << i;
    EXPECT_EQ(v[static_cast<size_t>(i)].y, fy[i]) << i;
    EXPECT_EQ(v[static_cast<size_t>(i)].colour, 0x40102030u) << i;
  }
  // The top-left bracket's arm across: (x1 - h, y1 - h) to (x1 + cw, y1 + h).
  EXPECT_EQ(v[6].x, 9.0f);
  EXPECT_EQ(v[6].y, 19.0f);
  EXPECT_EQ(v[8].x, 18.0f);
  EXPECT_EQ(v[8].y, 21.0f);
  EXPECT_EQ(v[6].colour, 0x7F405060u);
  // Its arm down: (x1 - h, y1 + h) to (x1 + h, y1 + ch).
  EXPECT_EQ(v[12].y, 21.0f);
  EXPECT_EQ(v[14].x, 11.0f);
  EXPECT_EQ(v[14].y, 26.0f);
}

TEST(HUDFramedBoxTest, ArmsLongerThanHalfTheBoxMeetInTheMiddle) {
  const float rect[4] = {0, 0, 40, 20};
  const std::vector<FramedBoxVertex> v = BuildBox(rect, 1.0f, 0, 0xFFFFFFFFu, 2.0f, 100.0f, 100.0f);
  ASSERT_EQ(v.size(), 48u);
  // Top left across ends at x1 + 20, top right across starts at x2 - 20:
  // the top edge is closed. Down arms end at half the height.
  EXPECT_EQ(v[2].x, 20.0f);
  EXPECT_EQ(v[12].x, 20.0f);
  EXPECT_EQ(v[8].y, 10.0f);
}

TEST(HUDFramedBoxTest, TheBoxMovesTowardsItsTargetAndJumpsForNoDuration) {
  HUDFrameBox box;
  const float target[4] = {100, 50, 300, 90};
  SetFramedBoxTarget(box, target, 2.0f);
  EXPECT_EQ(box.rate[0], 50.0f);
  EXPECT_EQ(box.rate[3], 45.0f);
  box.target_alpha = 0.0f;
  box.alpha_rate = 1.0f;
  UpdateFramedBox(box, 1.0f);
  EXPECT_EQ(box.rect[0], 50.0f);
  EXPECT_EQ(box.rect[2], 150.0f);
  EXPECT_EQ(box.alpha, 0.0f);
  UpdateFramedBox(box, 5.0f);  // never past the target
  for (int i = 0; i < 4; ++i) EXPECT_EQ(box.rect[i], target[i]) << i;
  const float elsewhere[4] = {1, 2, 3, 4};
  for (float duration : {0.0f, 0.0001f}) {
    SetFramedBoxTarget(box, elsewhere, duration);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(box.rect[i], elsewhere[i]) << duration;
      EXPECT_EQ(box.rate[i], 0.0f) << duration;
    }
    SetFramedBoxTarget(box, target, duration);
  }
  // Without its resources nothing is drawn.
  EXPECT_EQ(GetTextFrameMaterial(), nullptr);
  EXPECT_FALSE(DrawFramedBox(box, 0x80000000u, 0xFFFFFFFFu, 2.0f, 8.0f, 6.0f));
}

}  // namespace
