// How a draw's fog meets its blend: a pass added onto the picture fades
// toward black, a multiplying pass carries the fog of the whole pixel, and a
// pass that replaces or mixes fogs toward the fog colour.
#include <gtest/gtest.h>

#include "platform/graphics/gl/gl_graphics_device.h"

namespace {

using platform::GlFogBlend;

TEST(GlFogBlendTest, EachBlendFogsItsOwnWay) {
  struct Case {
    GLenum source, destination, equation;
    GlFogBlend expected;
  };
  const Case cases[] = {
      {GL_ONE, GL_ONE, GL_FUNC_ADD, GlFogBlend::kTowardBlack},
      {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GlFogBlend::kTowardBlack},
      {GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GlFogBlend::kTowardBlack},
      {GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, GlFogBlend::kCarryMultiply},
      {GL_ZERO, GL_SRC_COLOR, GL_FUNC_ADD, GlFogBlend::kCarryMultiply},
      {GL_DST_COLOR, GL_SRC_COLOR, GL_FUNC_ADD, GlFogBlend::kCarryDoubledMultiply},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GlFogBlend::kFogColour},
      {GL_ONE, GL_ZERO, GL_FUNC_ADD, GlFogBlend::kFogColour},
      {GL_DST_COLOR, GL_ONE, GL_FUNC_ADD, GlFogBlend::kFogColour},
      {GL_DST_COLOR, GL_SRC_COLOR, GL_MAX, GlFogBlend::kFogColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.source << " " << c.destination << " " << c.equation);
    EXPECT_EQ(platform::ClassifyFogBlend(c.source, c.destination, c.equation), c.expected);
  }
}

}  // namespace
