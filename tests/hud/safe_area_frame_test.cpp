// The title-safe frame's rectangle and flag, and the flood fill's ring that
// drops what does not fit.
#include <gtest/gtest.h>

#include "hud/region_flood_fill.h"
#include "hud/safe_area_frame.h"

namespace {

TEST(SafeAreaFrameTest, TheRectangleLiesSevenAndAHalfPercentInRoundedInwards) {
  struct Case {
    float width, height;
    SafeAreaRect rect;
  };
  // The inset is 7.5 % of each dimension, and a fractional edge moves towards the centre. For 641
  // by 481 the insets are 48.075 and 36.075, so left and top go up to 49 and 37, while right
  // 592.925 and bottom 444.925 go down to 592 and 444.
  const Case cases[] = {
      {640.0f, 480.0f, {48.0f, 36.0f, 592.0f, 444.0f}},
      {1280.0f, 720.0f, {96.0f, 54.0f, 1184.0f, 666.0f}},
      {1920.0f, 1080.0f, {144.0f, 81.0f, 1776.0f, 999.0f}},
      {641.0f, 481.0f, {49.0f, 37.0f, 592.0f, 444.0f}},
  };
  for (const Case& c : cases) {
    const SafeAreaRect r = ComputeSafeArea(c.width, c.height);
    EXPECT_EQ(r.left, c.rect.left) << c.width;
    EXPECT_EQ(r.top, c.rect.top) << c.height;
    EXPECT_EQ(r.right, c.rect.right) << c.width;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.height;
  }
  EXPECT_FALSE(IsSafeAreaFrameShown());
  // Clear, nothing is drawn.
  EXPECT_FALSE(DrawSafeAreaFrame(nullptr));
  // The flag outlives the test body, so it is cleared again below.
  SetSafeAreaFrameShown(true);
  EXPECT_TRUE(IsSafeAreaFrameShown());
  SetSafeAreaFrameShown(false);
}

TEST(RegionFloodFillTest, AFullRingDropsTheRegionsThatDoNotFit) {
  CRegionFloodFill fill;
  // The last three pushes find the ring full; null regions take slots too.
  for (int i = 0; i < CRegionFloodFill::kQueue + 3; ++i) fill.Push(nullptr);
  EXPECT_EQ(fill.Queued(), CRegionFloodFill::kQueue);
  EXPECT_EQ(fill.Dropped(), 3);
  // One pop frees one slot, so the next push fits and the drop count stays at 3.
  fill.Pop();
  fill.Push(nullptr);
  EXPECT_EQ(fill.Queued(), CRegionFloodFill::kQueue);
  EXPECT_EQ(fill.Dropped(), 3);
  EXPECT_FALSE(CRegionFloodFill::HoldsGate(nullptr));
}

}  // namespace
