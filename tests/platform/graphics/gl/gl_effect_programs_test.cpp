// The effects' programs of the OpenGL backend's library on llvmpipe, each
// driven as its pass draws it: the bloom's blur step and composite, the
// depth fog reading the depth surface as colour through its density table,
// the heat band reading the blur copy where the pattern points, and the
// blob shadow's disc faded by the object colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "golden_image.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/shader_program_ids.h"
#include "scene_2d.h"
#include "scene_3d.h"
#include "software_gl.h"

namespace platform {
namespace {

namespace f = device_format;
namespace ids = shader_program;

class GlEffectProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    D().Clear(kClearColour | kClearDepth | kClearStencil, 0xFF000000u, 1.0f, 0);
    scene::Prepare2D(D());
    D().SetConstantMode(ConstantMode::k192);
    for (uint32_t s = 0; s < 4; ++s) {
      D().SetTextureStageState(s, scene::ts::kMagFilter, 1);
      D().SetTextureStageState(s, scene::ts::kMinFilter, 1);
      D().SetTextureStageState(s, scene::ts::kMipFilter, 0);
      D().SetTextureStageState(s, scene::ts::kAddressU, 3);
      D().SetTextureStageState(s, scene::ts::kAddressV, 3);
    }
    // The screen transform of register 94: scales 1, no offset.
    const float screen[4] = {1, 1, 0, 0};
    D().SetVertexConstants(190, screen, 1);
  }
  void TearDown() override {
    if (!gl_.device) return;
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a pass broke a device rule";
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  static uint32_t At(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
    return pixels[y * width + x];
  }
  void Stages(ResourceHandle t0, ResourceHandle t1 = {}, ResourceHandle t2 = {}) {
    D().SetTexture(0, t0, 0);
    D().SetTexture(1, t1, 0);
    D().SetTexture(2, t2, 0);
    D().SetTexture(3, ResourceHandle{}, 0);
  }
  // A pre-transformed quad with four coordinate sets of three values.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float t[4][3];
  };
  static VertexLayout Layout() {
    VertexLayout layout;
    layout.attributes[0] = {0, AttributeType::kFloat, 4, 0};
    layout.attributes[2] = {0, AttributeType::kColour, 4, 16};
    for (uint8_t k = 0; k < 4; ++k)
      layout.attributes[6 + k] = {0, AttributeType::kFloat, 3, static_cast<uint8_t>(20 + 12 * k)};
    return layout;
  }
  void Draw(uint32_t vertex, uint32_t pixel, const std::vector<Vertex>& quad) {
    definition_.program_id = pixel;
    D().LoadVertexProgram({vertex, 16, 0}, 0);
    D().SelectVertexProgram(0, Layout());
    D().SetPixelShader(&definition_);
    D().DrawVerticesUp(Primitive::kTriangleStrip, 4, quad.data(), sizeof(Vertex));
  }
  // A quad x, y, w, h with every coordinate set spanning (0, 0) to (u, v).
  static std::vector<Vertex> Quad(float x, float y, float w, float h, float u, float v, uint32_t colour) {
    std::vector<Vertex> q(4);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      q[i] = {x + w * corners[i][0], y + h * corners[i][1], 0.0f, 1.0f, colour, {}};
      for (auto& t : q[i].t) {
        t[0] = u * corners[i][0];
        t[1] = v * corners[i][1];
      }
    }
    return q;
  }
  // Reads a target's pixels back through a lock.
  std::vector<uint32_t> Pixels(ResourceHandle target, uint32_t width, uint32_t height) {
    std::vector<uint32_t> out(size_t{width} * height);
    const LockedBox box = D().LockTexture(target, 0, 0, 0);
    if (box.bits != nullptr)
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          std::memcpy(&out[y * width + x], box.bits + size_t{y} * box.row_pitch + x * 4, 4);
    D().UnlockTexture(target, 0, 0);
    return out;
  }

  SoftwareGl gl_;
  PixelDefinition definition_;
};

// A blur step over a flat work surface keeps it flat, times the weights'
// sum 259/255; a lone bright texel spreads to its diagonal neighbours.
TEST_F(GlEffectProgramsTest, TheBloomBlurWeighsThreeTapsOfItsOwnSurface) {
  IGraphicsDevice& d = D();
  const ResourceHandle work = scene::MakeTexture(d, f::kLinearA8R8G8B8, 16, 16, [](uint32_t x, uint32_t y) {
    return x == 8 && y == 8 ? 0xFFFFFFFFu : 0x40404040u;
  });
  d.SetRenderTarget(work, ResourceHandle{});
  d.SetViewport(0, 0, 16, 16, 0, 1);
  const float w0[4] = {57 / 255.0f, 57 / 255.0f, 57 / 255.0f, 57 / 255.0f};
  const float w1[4] = {166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 166 / 255.0f};
  const float w2[4] = {36 / 255.0f, 36 / 255.0f, 36 / 255.0f, 36 / 255.0f};
  d.SetPixelConstant(4, w0);
  d.SetPixelConstant(5, w1);
  d.SetPixelConstant(6, w2);
  // Taps one texel and 1.5 texels down the diagonal, and the centre.
  const float taps[4][4] = {{-1, -1, 0, 0}, {0, 0, 0, 0}, {-1.5f, -1.5f, 0, 0}, {0, 0, 0, 0}};
  d.SetVertexConstants(96, &taps[0][0], 4);
  Stages(work, work, work);
  Draw(ids::kBloomBlurVertexProgram, ids::kBloomBlurPixelProgram, Quad(0, 0, 16, 16, 16, 16, 0xFFFFFFFFu));
  const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack), depth = d.GetFrameSurface(FrameBuffer::kDepth);
  d.SetRenderTarget(back, depth);
  d.SetViewport(0, 0, 640, 480, 0, 1);
  d.Release(back);
  d.Release(depth);
  const std::vector<uint32_t> out = Pixels(work, 16, 16);
  // Far from the bright texel: 0x40 x 259/255 in every channel.
  EXPECT_TRUE(Near(At(out, 16, 2, 2), 0xFF414141u, 1)) << std::hex << At(out, 16, 2, 2);
  EXPECT_NEAR(static_cast<int>(At(out, 16, 2, 2) >> 24), 0x41, 1);
  // The texel one down the diagonal from the bright one reads it at 57/255.
  EXPECT_GT(At(out, 16, 9, 9) & 0xFF, 0x60u);
  EXPECT_GT(At(out, 16, 8, 8) & 0xFF, 0xA0u);
  d.Release(work);
}

// The composite adds the blurred colour times its doubled alpha.
TEST_F(GlEffectProgramsTest, TheBloomCompositeAddsTheColourByItsDoubledAlpha) {
  IGraphicsDevice& d = D();
  const ResourceHandle work =
      scene::MakeTexture(d, f::kLinearA8R8G8B8, 4, 4, [](uint32_t, uint32_t) { return 0x40804000u; });
  scene::Quad(d, 0, 0, 640, 480, 0xFF202020u);
  d.SetRenderState(scene::rs::kBlendEnable, 1);
  d.SetRenderState(scene::rs::kSrcBlend, 0x302);
  d.SetRenderState(scene::rs::kDestBlend, 1);
  Stages(work);
  Draw(ids::kBloomVertexProgram, ids::kBloomCompositePixelProgram, Quad(0, 0, 640, 480, 4, 4, 0xFFFFFFFFu));
  d.SetRenderState(scene::rs::kBlendEnable, 0);
  const std::vector<uint32_t> frame = scene::Frame(d);
  // 0x20 + 0x80 x 0.5 and 0x20 + 0x40 x 0.5.
  EXPECT_TRUE(Near(At(frame, 640, 320, 240) | 0xFF000000u, 0xFF604020u, 1)) << std::hex << At(frame, 640, 320, 240);
  d.Release(work);
}

// The depth fog reads the depth word's top two bytes as the density
// table's coordinates: here the table holds its x in every texel, so the
// fog's opacity is the depth's top byte.
TEST_F(GlEffectProgramsTest, TheDepthFogTurnsDepthIntoOpacityThroughItsTable) {
  IGraphicsDevice& d = D();
  const ResourceHandle table =
      scene::MakeTexture(d, f::kA8, 256, 256, [](uint32_t x, uint32_t) { return x << 24; });
  // A depth surface whose left half lies at depth 0.25 and right half at
  // 0.75, stencil 0.
  const ResourceHandle depth = d.CreateTexture({TextureKind::kFlat, 64, 64, 1, 1, f::kLinearD24S8, 0}, nullptr, 0);
  {
    uint8_t* memory = d.ResourceMemory(depth);
    ASSERT_NE(memory, nullptr);
    const uint32_t pitch = static_cast<uint32_t>(d.ResourceBytes(depth) / 64);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        const uint32_t d24 = x < 32 ? 0x3FFFFFu : 0xBFFFFFu;
        const uint32_t word = d24 << 8;
        std::memcpy(memory + size_t{y} * pitch + x * 4, &word, 4);
      }
    d.FlushCpuWrites(memory, d.ResourceBytes(depth));
  }
  scene::Quad(d, 0, 0, 640, 480, 0xFFFFFFFFu);
  scene::AlphaBlend(d, true);
  Stages(depth, table);
  Draw(shader_program::VertexTableProgram(0x20), ids::kDepthFogPixelProgram,
       Quad(0, 0, 300, 300, 64, 64, 0xFF000000u));
  scene::AlphaBlend(d, false);
  const std::vector<uint32_t> frame = scene::Frame(d);
  // Top bytes 0x3F and 0xBF: white less a quarter and three quarters.
  EXPECT_NEAR(static_cast<int>(At(frame, 640, 50, 150) & 0xFF), 255 - 0x3F, 2);
  EXPECT_NEAR(static_cast<int>(At(frame, 640, 250, 150) & 0xFF), 255 - 0xBF, 2);
  EXPECT_EQ(At(frame, 640, 400, 150) & 0xFFFFFFu, 0xFFFFFFu) << "outside the fog's square";
  d.Release(depth);
  d.Release(table);
}

// The depth fog against a wall: a wall at depth 0.8 across the picture's
// upper part and a floor running from the wall (0.8) to the picture's
// bottom edge (0.3) drawn into a colour and depth target pair, then the same
// colours on the screen and the fog pass reading the pair's depth as
// colour through a table whose opacity is the word's top byte: the wall
// takes one even share of the pale fog, the floor less toward the viewer.
TEST_F(GlEffectProgramsTest, TheDepthFogLiesOverAWallAndThinsAlongTheFloor) {
  IGraphicsDevice& d = D();
  const ResourceHandle colour =
      d.CreateTexture({TextureKind::kFlat, 640, 480, 1, 1, f::kLinearA8R8G8B8, 0}, nullptr, 0);
  const ResourceHandle depth = d.CreateTexture({TextureKind::kFlat, 640, 480, 1, 1, f::kLinearD24S8, 0}, nullptr, 0);
  const ResourceHandle table =
      scene::MakeTexture(d, f::kA8, 256, 256, [](uint32_t x, uint32_t) { return x << 24; });
  auto wall_and_floor = [&](bool depth_on) {
    d.SetRenderState(scene::rs::kZEnable, depth_on ? 1 : 0);
    d.SetRenderState(scene::rs::kZWrite, depth_on ? 1 : 0);
    d.SetRenderState(scene::rs::kZFunc, 4);
    std::vector<scene::TlVertex> wall = scene::QuadVertices(0, 0, 640, 300, 0xFF906040u);
    std::vector<scene::TlVertex> floor = scene::QuadVertices(0, 300, 640, 180, 0xFF50A050u);
    for (scene::TlVertex& v : wall) v.z = 0.8f;
    for (scene::TlVertex& v : floor) v.z = v.y < 301.0f ? 0.8f : 0.3f;
    d.SetPixelShader(nullptr);
    d.SelectFixedFunction(scene::kTlFormat);
    Stages({});
    for (const auto* q : {&wall, &floor}) d.DrawVerticesUp(Primitive::kTriangleStrip, 4, q->data(), sizeof(scene::TlVertex));
    d.SetRenderState(scene::rs::kZEnable, 0);
    d.SetRenderState(scene::rs::kZWrite, 0);
  };
  d.SetRenderTarget(colour, depth);
  d.SetViewport(0, 0, 640, 480, 0, 1);
  d.Clear(kClearColour | kClearDepth | kClearStencil, 0xFF000000u, 1.0f, 0);
  wall_and_floor(true);
  const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack), frame_depth = d.GetFrameSurface(FrameBuffer::kDepth);
  d.SetRenderTarget(back, frame_depth);
  d.SetViewport(0, 0, 640, 480, 0, 1);
  d.Release(back);
  d.Release(frame_depth);
  wall_and_floor(false);
  // The frame without the fog (shown, so drawn again for the fog's frame).
  const std::vector<uint32_t> plain = scene::Frame(d);
  wall_and_floor(false);
  // The fog pass: the depth surface in texels, the table clamped.
  d.SetTextureStageState(1, scene::ts::kAddressU, 3);
  d.SetTextureStageState(1, scene::ts::kAddressV, 3);
  scene::AlphaBlend(d, true);
  Stages(depth, table);
  Draw(shader_program::VertexTableProgram(0x20), ids::kDepthFogPixelProgram,
       Quad(0, 0, 640, 480, 640, 480, 0xFFC8D0E0u));
  scene::AlphaBlend(d, false);
  Stages({});
  const std::vector<uint32_t> frame = scene::Frame(d);
  // The wall: 0.8 of the fog over 0.2 of the wall, the same everywhere.
  auto mixed = [](uint32_t under, uint32_t fog, float share) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
      const float a = static_cast<float>((under >> shift) & 0xFFu), b = static_cast<float>((fog >> shift) & 0xFFu);
      out |= static_cast<uint32_t>(std::lround(a + (b - a) * share)) << shift;
    }
    return out;
  };
  const uint32_t wall = mixed(0xFF906040u, 0xFFC8D0E0u, 204.0f / 255.0f);
  for (uint32_t x : {10u, 320u, 630u})
    for (uint32_t y : {10u, 150u, 290u})
      EXPECT_TRUE(Near(At(frame, 640, x, y) | 0xFF000000u, wall, 2)) << x << ", " << y << std::hex << " "
                                                                       << At(frame, 640, x, y);
  // The floor: the fog's share (its green is above the floor's) falls
  // from the wall's toward the viewer's 0.3 at the bottom edge.
  auto green = [&](uint32_t y) { return static_cast<int>((At(frame, 640, 320, y) >> 8) & 0xFF); };
  EXPECT_GT(green(305), green(400));
  EXPECT_GT(green(400), green(475));
  EXPECT_TRUE(Near(At(frame, 640, 320, 479) | 0xFF000000u, mixed(0xFF50A050u, 0xFFC8D0E0u, 0.3f), 3))
      << std::hex << At(frame, 640, 320, 479);
  EXPECT_FALSE(Near(At(plain, 640, 320, 150), At(frame, 640, 320, 150), 10)) << "no fog on the wall";
  EXPECT_TRUE(MatchesGolden("effect_depth_fog", frame, 640, 480));
  d.Release(table);
  d.Release(depth);
  d.Release(colour);
}

// The heat band reads the blur copy at its screen place moved by the
// pattern: a pattern of mid grey (no displacement) copies the blur texture
// as it is; a pattern of full red moves the read right by the strength.
TEST_F(GlEffectProgramsTest, TheHeatBandReadsTheBlurCopyWhereThePatternPoints) {
  IGraphicsDevice& d = D();
  const ResourceHandle blur = scene::MakeTexture(d, f::kLinearA8R8G8B8, 256, 256, [](uint32_t x, uint32_t) {
    return x < 128 ? 0xFF0000FFu : 0xFFFF0000u;
  });
  for (uint32_t pattern_red : {0x80u, 0xFFu}) {
    const ResourceHandle heat = scene::MakeTexture(d, f::kLinearX8R8G8B8, 4, 4, [&](uint32_t, uint32_t) {
      return 0xFF000000u | pattern_red << 16 | 0x80u << 8;
    });
    Stages(heat, {}, blur);
    // Sets 1 and 2 as the band's strip gives them: (g, 0, x in blur
    // texels) and (0, g, y in blur texels), g = 40 texels.
    std::vector<Vertex> quad = Quad(0, 0, 256, 256, 4, 4, 0xFFFFFFFFu);
    for (Vertex& v : quad) {
      const float x = v.x, y = v.y;
      v.t[1][0] = 40.0f;
      v.t[1][1] = 0.0f;
      v.t[1][2] = x;
      v.t[2][0] = 0.0f;
      v.t[2][1] = 40.0f;
      v.t[2][2] = y;
    }
    Draw(ids::kHeatShimmerVertexProgram, ids::kHeatScreenPixelProgram, quad);
    const std::vector<uint32_t> frame = scene::Frame(d);
    // Left of the blur texture's edge by 20 texels: blue unmoved, red when
    // the pattern moves the read 40 texels right.
    const uint32_t pixel = At(frame, 640, 108, 100) | 0xFF000000u;
    EXPECT_TRUE(Near(pixel, pattern_red == 0x80u ? 0xFF0000FFu : 0xFFFF0000u, 2)) << std::hex << pixel;
    // The moved band: its edge 40 texels left of the blur texture's.
    if (pattern_red == 0xFFu) {
      EXPECT_TRUE(MatchesGolden("effect_heat", frame, 640, 480));
    }
    d.Release(heat);
  }
  d.Release(blur);
}

// A blob shadow: the unit quad scaled by 2 (4 x 4 world units) at alpha 0.5
// darkens the floor under it by half, nothing beside it.
TEST_F(GlEffectProgramsTest, ABlobShadowDarkensFourByFourUnitsAtItsAlpha) {
  IGraphicsDevice& d = D();
  scene::Quad(d, 0, 0, 640, 480, 0xFFFFFFFFu);
  using namespace scene3d;
  SetCamera(d, {0.0f, 10.0f, -0.001f}, {0, 0, 0});
  SetObjectColour(d, 1, 1, 1, 0.5f);
  StageMatrix(d, 0, Scale(2, 1, 2));
  struct BlobVertex {
    float p[3];
    uint32_t colour;
    int16_t uv[2];
  };
  const BlobVertex quad[4] = {{{-1, 0, 1}, 0xFF000000u, {0, 0}},
                              {{1, 0, 1}, 0xFF000000u, {2047, 0}},
                              {{-1, 0, -1}, 0xFF000000u, {0, 2047}},
                              {{1, 0, -1}, 0xFF000000u, {2047, 2047}}};
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 12};
  layout.attributes[6] = {0, AttributeType::kShort, 2, 16};
  definition_.program_id = shader_program::PixelTableProgram(0x0F);
  d.LoadVertexProgram({ids::kBlobShadowVertexProgram, 16, 0}, 0);
  d.SelectVertexProgram(0, layout);
  d.SetPixelShader(&definition_);
  const ResourceHandle white =
      scene::MakeTexture(d, f::kA8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
  Stages(white);
  scene::AlphaBlend(d, true);
  d.DrawVerticesUp(Primitive::kTriangleStrip, 4, quad, sizeof(BlobVertex));
  scene::AlphaBlend(d, false);
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(Near(At(frame, 640, 320, 240) | 0xFF000000u, 0xFF808080u, 2)) << std::hex << At(frame, 640, 320, 240);
  // 2 units from the centre at 10 away: tan(30 deg) x 10 = 5.77 units to
  // the picture's top edge, so the disc reaches 240 x 2 / 5.77 = 83 pixels.
  EXPECT_TRUE(Near(At(frame, 640, 320, 240 - 75) | 0xFF000000u, 0xFF808080u, 2));
  EXPECT_EQ(At(frame, 640, 320, 240 - 95) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_TRUE(MatchesGolden("effect_blob_shadow", frame, 640, 480));
  d.Release(white);
}

}  // namespace
}  // namespace platform
