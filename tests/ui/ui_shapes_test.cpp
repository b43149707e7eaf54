// Lines and boxes: the doubled focused line, the centred box and its
// blending, and shapes without area.
#include "ui/ui_shapes.h"

#include "render/material_kinds.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "ui/ui_widget_test_support.h"

namespace {

using UIShapesTest = UIWidgetTest;

TEST_F(UIShapesTest, AFocusedLineIsOpaqueAndDoubled) {
  CUILine line;
  line.start = {10.0f, 20.0f, 0.0f};
  line.end = {110.0f, 20.0f, 0.0f};
  line.SetColour(0x40FFFFFFu);
  Matrix44 world = *Mat4Identity();
  world.m[12] = 5.0f;
  UILineSegment segments[2];
  ASSERT_EQ(line.Segments(world, segments), 1);
  EXPECT_EQ(segments[0].colour, 0x40FFFFFFu);
  EXPECT_EQ(segments[0].from.x, 15.0f);
  EXPECT_EQ(segments[0].to.x, 115.0f);
  line.SetFocus(true, 0, 0);
  ASSERT_EQ(line.Segments(world, segments), 2);
  EXPECT_EQ(segments[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(segments[1].from.y, 21.0f);
  EXPECT_EQ(segments[1].to.y, 21.0f);
  CUIDrawContext context;
  fonts_.StartRecording();
  line.DrawSelf(&context, world);
  EXPECT_EQ(fonts_.Draws().size(), 2u);
}

TEST_F(UIShapesTest, ABoxIsCentredAndBlendedByItsAlpha) {
  CUIBox box;
  ASSERT_NE(box.Material(), nullptr);
  Vector3 corners[4];
  EXPECT_FALSE(box.Corners(*Mat4Identity(), corners));
  CUIDrawContext context;
  fonts_.StartRecording();
  box.DrawSelf(&context, *Mat4Identity());
  EXPECT_TRUE(fonts_.Draws().empty());  // size (0, 0, 0): nothing

  box.size = {100.0f, 40.0f, 0.0f};
  Matrix44 world = *Mat4Identity();
  world.m[12] = 320.0f;
  world.m[13] = 60.0f;
  ASSERT_TRUE(box.Corners(world, corners));
  EXPECT_EQ(corners[0].x, 270.0f);
  EXPECT_EQ(corners[0].y, 40.0f);
  EXPECT_EQ(corners[3].x, 370.0f);
  EXPECT_EQ(corners[3].y, 80.0f);
  box.SetColour(0x80000000u);
  box.DrawSelf(&context, world);
  EXPECT_EQ(fonts_.Draws().size(), 1u);
  // Source alpha over inverse source alpha: alpha 0 leaves what lies
  // behind, 0x80 shades it by half.
  const StateBlock* block = box.Material()->stateBlocks[0];
  ASSERT_NE(block, nullptr);
  // The block lists the states that differ from the device's defaults.
  const auto value = [block](uint32_t index) {
    for (const StatePair* pair = block->render; pair != nullptr && pair->index != 0; ++pair)
      if (pair->index == index) return pair->value;
    return RenderStateDefault(index);
  };
  EXPECT_EQ(value(13), 1u);      // blending on
  EXPECT_EQ(value(14), 0x302u);  // source alpha
  EXPECT_EQ(value(15), 0x303u);  // inverse source alpha
  // A copy takes the size.
  CUIBox copy;
  box.CopyTo(&copy);
  EXPECT_EQ(copy.size.x, 100.0f);
}

}  // namespace
