// The fixed-function vertex format code of a format word describes the same
// vertex the word's data holds: same stride, texture sets at the same places
// and of the same component size.
#include <gtest/gtest.h>

#include "platform/graphics/gl/gl_shader_source.h"
#include "platform/graphics/graphics_device.h"
#include "render/geometry_buffer.h"

namespace {

using platform::DecodeFixedVertexFormat;
using platform::GlFixedLayout;
using platform::kGlFirstTexCoordRegister;

TEST(FixedVertexFormatTest, TheCodeDescribesTheVertexTheFormatWordHolds) {
  // Transformed or plain positions, with and without normal and colours,
  // two- and three-component sets, as floats and as 16-bit fixed point.
  const uint32_t words[] = {0x11,      0x111,      0x1000111, 0x1000110, 0x114,    0x1000114,
                            0x1001211, 0x1003210,  0x3210,    0x1000031, 0x1000010};
  for (uint32_t word : words) {
    const VertexPlaces places = PlacesOf(word);
    const uint32_t code = FixedVertexFormat(word);
    const GlFixedLayout layout = DecodeFixedVertexFormat(code);
    EXPECT_EQ(layout.stride, places.stride) << std::hex << word;
    const bool shorts = (word & 0x1000000u) != 0 && ((word >> 8) & 0xFu) != 0;
    EXPECT_EQ((code & platform::kFixedShortTexCoords) != 0, shorts) << std::hex << word;
    for (uint32_t i = 0; i < 8; ++i) {
      const GlFixedLayout::Input& in = layout.inputs[kGlFirstTexCoordRegister + i];
      if (places.texture[i] < 0) {
        EXPECT_EQ(in.floats, 0u) << std::hex << word << " set " << i;
        continue;
      }
      EXPECT_EQ(in.offset, static_cast<uint32_t>(places.texture[i])) << std::hex << word << " set " << i;
      EXPECT_EQ(in.floats * (in.shorts ? 2 : 4), places.textureSize[i]) << std::hex << word << " set " << i;
      EXPECT_EQ(in.shorts, shorts) << std::hex << word << " set " << i;
    }
  }
}

TEST(FixedVertexFormatTest, SixteenBitCoordinatesOfTheHudQuadsTakeFourBytes) {
  // Screen position (16 bytes), diffuse colour (4) and one set of two
  // 16-bit coordinates (4).
  const uint32_t code = FixedVertexFormat(0x1000111);
  EXPECT_EQ(code, 0x144u | platform::kFixedShortTexCoords);
  const GlFixedLayout layout = DecodeFixedVertexFormat(code);
  EXPECT_EQ(layout.stride, 24u);
  EXPECT_EQ(layout.inputs[kGlFirstTexCoordRegister].offset, 20u);
  EXPECT_TRUE(layout.inputs[kGlFirstTexCoordRegister].shorts);
  // The float form of the same vertex is 4 bytes longer.
  EXPECT_EQ(DecodeFixedVertexFormat(FixedVertexFormat(0x111)).stride, 28u);

  // The generated vertex part reads coordinate set 0 through the fixed-point
  // conversion, which the layout's short flag switches on for this format
  // and leaves off for the float form.
  platform::GlVertexKey key;
  key.vertex_format = code;
  const std::string source = platform::GlVertexSource(key, nullptr);
  EXPECT_NE(source.find("TexIn(6, v6)"), std::string::npos);
  EXPECT_FALSE(DecodeFixedVertexFormat(FixedVertexFormat(0x111)).inputs[kGlFirstTexCoordRegister].shorts);
}

}  // namespace
