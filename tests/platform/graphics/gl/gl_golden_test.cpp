// Golden images of the OpenGL backend: 2-D scenes built here through the
// device interface, on llvmpipe, each compared with its PNG under goldens/,
// with sampled pixels checked besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "golden_image.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/gl/gl_compile.h"
#include "platform/graphics/shader_program_ids.h"
#include "platform/graphics/swizzle.h"
#include "scene_2d.h"
#include "software_gl.h"

namespace platform {
namespace {

using namespace scene;
namespace f = device_format;

class GlGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    Prepare2D(D());
    D().Clear(kClearColour | kClearDepth | kClearStencil, 0xFF000000u, 1.0f, 0);
  }
  void TearDown() override {
    if (gl_.device) {
      EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a scene broke a device rule";
    }
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  // The pixel's colour (its alpha byte is not shown, so it reads as opaque).
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) {
    return frame[y * 640 + x] | 0xFF000000u;
  }

  SoftwareGl gl_;
};

TEST_F(GlGoldenTest, Clears) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF203040u, 1.0f, 0);
  const struct {
    uint32_t x, y, w, h, flags, colour;
  } clears[] = {
      {20, 20, 180, 120, kClearColour, 0xFFFF0000u},
      {220, 20, 180, 120, kClearRed, 0xFFFF0000u},
      {420, 20, 180, 120, kClearGreen, 0xFF00FF00u},
      {20, 160, 180, 120, kClearBlue, 0xFF0000FFu},
      {220, 160, 180, 120, kClearGreen | kClearBlue, 0xFFFFFFFFu},
      {420, 160, 180, 120, kClearAlpha, 0x00FFFFFFu},
      {20, 300, 580, 20, kClearColour, 0xFFFFFF00u},
      {300, 340, 1, 100, kClearColour, 0xFFFFFFFFu},
  };
  for (const auto& c : clears) {
    d.SetViewport(c.x, c.y, c.w, c.h, 0.0f, 1.0f);
    d.Clear(c.flags, c.colour, 1.0f, 0);
  }
  d.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 0, 0), 0xFF203040u);
  EXPECT_EQ(At(frame, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(At(frame, 300, 100), 0xFFFF3040u);
  EXPECT_EQ(At(frame, 500, 100), 0xFF20FF40u);
  EXPECT_EQ(At(frame, 100, 200), 0xFF2030FFu);
  EXPECT_EQ(At(frame, 300, 200), 0xFF20FFFFu);
  EXPECT_EQ(At(frame, 300, 439), 0xFFFFFFFFu);
  EXPECT_EQ(At(frame, 301, 439), 0xFF203040u);
  EXPECT_TRUE(MatchesGolden("clears", frame, 640, 480));
}

TEST_F(GlGoldenTest, VertexColouredQuads) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF101010u, 1.0f, 0);
  // A gradient quad: each corner its own colour.
  const TlVertex gradient[4] = {{40, 40, 0, 1, 0xFFFF0000u, 0, 0},
                                {280, 40, 0, 1, 0xFF00FF00u, 0, 0},
                                {40, 200, 0, 1, 0xFF0000FFu, 0, 0},
                                {280, 200, 0, 1, 0xFFFFFFFFu, 0, 0}};
  d.DrawVerticesUp(Primitive::kTriangleStrip, 4, gradient, sizeof(TlVertex));
  // A fan, a list and a quad list.
  const TlVertex fan[5] = {{460, 120, 0, 1, 0xFFFFFFFFu, 0, 0},
                           {460, 40, 0, 1, 0xFFFF0000u, 0, 0},
                           {540, 120, 0, 1, 0xFF00FF00u, 0, 0},
                           {460, 200, 0, 1, 0xFF0000FFu, 0, 0},
                           {380, 120, 0, 1, 0xFFFFFF00u, 0, 0}};
  d.DrawVerticesUp(Primitive::kTriangleFan, 5, fan, sizeof(TlVertex));
  const TlVertex list[6] = {{40, 260, 0, 1, 0xFFFF8000u, 0, 0},  {200, 260, 0, 1, 0xFFFF8000u, 0, 0},
                            {40, 440, 0, 1, 0xFF0080FFu, 0, 0},  {240, 440, 0, 1, 0xFF00FF80u, 0, 0},
                            {240, 280, 0, 1, 0xFF00FF80u, 0, 0}, {80, 440, 0, 1, 0xFF8000FFu, 0, 0}};
  d.DrawVerticesUp(Primitive::kTriangleList, 6, list, sizeof(TlVertex));
  std::vector<TlVertex> quads;
  for (int i = 0; i < 3; ++i) {
    const float x = 320.0f + 100.0f * i;
    const uint32_t c = 0xFF000000u | (0x40u << (8 * i));
    for (const TlVertex& v : QuadVertices(x, 280, 80, 140, c)) quads.push_back(v);
    std::swap(quads[quads.size() - 1], quads[quads.size() - 2]);  // corners in order round the quad
  }
  d.DrawVerticesUp(Primitive::kQuadList, static_cast<uint32_t>(quads.size()), quads.data(), sizeof(TlVertex));
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_TRUE(Near(At(frame, 40, 40), 0xFFFF0000u, 3));
  EXPECT_TRUE(Near(At(frame, 279, 199), 0xFFFFFFFFu, 3));
  EXPECT_EQ(At(frame, 360, 350), 0xFF000040u);
  EXPECT_EQ(At(frame, 460, 350), 0xFF004000u);
  EXPECT_EQ(At(frame, 39, 39), 0xFF101010u);
  EXPECT_TRUE(MatchesGolden("vertex_colours", frame, 640, 480));
}

// The texel pattern of the format scene: red across, green down, blue in a
// checker, alpha rising along the diagonal.
uint32_t Pattern(uint32_t x, uint32_t y) {
  const uint32_t a = std::min(255u, 64 + (x + y) * 7), r = x * 17, g = y * 17, b = ((x ^ y) & 4) ? 255 : 40;
  return a << 24 | r << 16 | g << 8 | b;
}

uint16_t Rgb565(uint32_t argb) {
  return static_cast<uint16_t>(((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 |
                               ((argb >> 3) & 0x1F));
}

// 16 x 16 texels of DXT1, DXT3 or DXT5: each block blends two colours of the
// pattern across its columns; DXT3 and DXT5 blocks carry alpha falling down
// their rows.
std::vector<uint8_t> DxtTexels(uint32_t format) {
  std::vector<uint8_t> bytes;
  auto put16 = [&](uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  };
  for (uint32_t by = 0; by < 4; ++by)
    for (uint32_t bx = 0; bx < 4; ++bx) {
      if (format == f::kDxt3) {
        for (int row = 0; row < 4; ++row) put16(static_cast<uint16_t>(0x1111 * (15 - row * 4)));
      } else if (format == f::kDxt5) {
        bytes.push_back(255);
        bytes.push_back(static_cast<uint8_t>(bx * 40));
        // 3-bit indices, 16 texels: rows 0..3 use index 0, 2, 4, 1.
        uint64_t bits = 0;
        const uint64_t row_index[4] = {0, 2, 4, 1};
        for (int t = 0; t < 16; ++t) bits |= row_index[t / 4] << (3 * t);
        for (int i = 0; i < 6; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
      }
      uint16_t c0 = Rgb565(Pattern(bx * 4, by * 4) | 0x00C00000u),
               c1 = Rgb565(Pattern(bx * 4 + 3, by * 4 + 3));
      if (c0 <= c1) std::swap(c0, c1);
      if (format == f::kDxt1 && bx == 3 && by == 3) std::swap(c0, c1);  // three colours and transparent black
      put16(c0);
      put16(c1);
      for (int row = 0; row < 4; ++row) bytes.push_back(0xE4);  // columns take indices 0, 1, 2, 3
    }
  return bytes;
}

// The font palette: index i is alpha ((i >> 6) & 3) x 85, red (i & 3) x 85,
// green ((i >> 2) & 3) x 85, blue ((i >> 4) & 3) x 85.
ResourceHandle MakeFontPalette(IGraphicsDevice& d) {
  const ResourceHandle palette = d.CreatePalette();
  uint8_t* memory = d.ResourceMemory(palette);
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t entry =
        ((i >> 6) & 3) * 85 << 24 | (i & 3) * 85 << 16 | ((i >> 2) & 3) * 85 << 8 | ((i >> 4) & 3) * 85;
    std::memcpy(memory + i * 4, &entry, 4);
  }
  d.FlushCpuWrites(memory, 1024);
  return palette;
}

std::vector<uint8_t> Swizzled(const std::vector<uint8_t>& linear, uint32_t width, uint32_t height) {
  std::vector<uint8_t> out(linear.size());
  SwizzleRect(linear.data(), linear.size(), width, out.data(), out.size(), width, height, 1);
  return out;
}

TEST_F(GlGoldenTest, TexturedQuadsInEachFormatFamily) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF808080u, 1.0f, 0);
  ModulateStage0(d);
  AlphaBlend(d, true);
  std::vector<ResourceHandle> textures;
  const uint32_t plain[] = {
      f::kA8R8G8B8, f::kX8R8G8B8, f::kLinearA8R8G8B8, f::kR5G6B5, f::kA1R5G5B5, f::kA4R4G4B4, f::kL8, f::kA8};
  for (uint32_t format : plain) textures.push_back(MakeTexture(d, format, 16, 16, Pattern));
  for (uint32_t format : {f::kDxt1, f::kDxt3, f::kDxt5})
    textures.push_back(MakeRawTexture(d, format, 16, 16, DxtTexels(format)));
  std::vector<uint8_t> indices(256);
  for (uint32_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
  const ResourceHandle palette = MakeFontPalette(d);
  d.SetPalette(palette);
  textures.push_back(MakeRawTexture(d, f::kP8, 16, 16, Swizzled(indices, 16, 16)));
  for (size_t i = 0; i < textures.size(); ++i) {
    ASSERT_TRUE(textures[i]) << i;
    const float x = 16.0f + 156.0f * static_cast<float>(i % 4),
                y = 16.0f + 156.0f * static_cast<float>(i / 4);
    // Linear formats are addressed in texels.
    const float extent = i == 2 ? 16.0f : 1.0f;
    d.SetTexture(0, textures[i], 0);
    Quad(d, x, y, 144, 144, 0xFFFFFFFFu, 0, 0, extent, extent);
  }
  d.SetTexture(0, {}, 0);
  const std::vector<uint32_t> frame = Frame(d);
  // Opaque 32-bit texels land exactly: the X8R8G8B8 quad's texel (5, 9).
  const uint32_t x8 = Pattern(5, 9) | 0xFF000000u;
  EXPECT_EQ(At(frame, 172 + 5 * 9 + 4, 16 + 9 * 9 + 4), x8);
  // The linear quad shows the same texel as the swizzled one (alpha blended
  // over the grey in both).
  EXPECT_EQ(At(frame, 328 + 5 * 9 + 4, 16 + 9 * 9 + 4), At(frame, 16 + 5 * 9 + 4, 16 + 9 * 9 + 4));
  EXPECT_EQ(gl_.device->UploadFailures(), 0u);
  EXPECT_TRUE(MatchesGolden("texture_formats", frame, 640, 480));
  for (ResourceHandle t : textures) d.Release(t);
  d.SetPalette({});
  d.Release(palette);
}

TEST_F(GlGoldenTest, Blending) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF000000u, 1.0f, 0);
  d.SetViewport(0, 0, 320, 480, 0.0f, 1.0f);
  d.Clear(kClearColour, 0xFFFFFFFFu, 1.0f, 0);
  d.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  const struct {
    uint32_t src, dest, op, colour;
  } modes[] = {
      {0x302, 0x303, 0x8006, 0x80FF0000u},  // source alpha over
      {1, 1, 0x8006, 0xFF008000u},          // additive
      {1, 1, 0x800B, 0xFF404040u},          // destination minus source
      {0x306, 0, 0x8006, 0xFF80FF40u},      // modulate by the destination
      {0x302, 1, 0x8006, 0x40FFFF00u},      // additive by source alpha
  };
  for (size_t i = 0; i < std::size(modes); ++i) {
    d.SetRenderState(rs::kBlendEnable, 1);
    d.SetRenderState(rs::kSrcBlend, modes[i].src);
    d.SetRenderState(rs::kDestBlend, modes[i].dest);
    d.SetRenderState(rs::kBlendOp, modes[i].op);
    Quad(d, 200, 20.0f + 90.0f * static_cast<float>(i), 240, 70, modes[i].colour);
  }
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_TRUE(Near(At(frame, 250, 50), 0xFFFF7F7Fu));   // half red over white
  EXPECT_TRUE(Near(At(frame, 400, 50), 0xFF800000u));   // half red over black
  EXPECT_EQ(At(frame, 400, 140), 0xFF008000u);          // added to black
  EXPECT_EQ(At(frame, 250, 230), 0xFFBFBFBFu);          // white minus 0x40
  EXPECT_EQ(At(frame, 400, 230), 0xFF000000u);          // black minus, clamped at 0
  EXPECT_TRUE(Near(At(frame, 250, 320), 0xFF80FF40u));  // modulated by white
  EXPECT_TRUE(MatchesGolden("blend", frame, 640, 480));
}

TEST_F(GlGoldenTest, AlphaTestAndAlphaKill) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF203080u, 1.0f, 0);
  ModulateStage0(d);
  // Alpha rises across; a ring of texels with alpha 0.
  const ResourceHandle texture = MakeTexture(d, f::kA8R8G8B8, 64, 64, [](uint32_t x, uint32_t y) {
    const int dx = static_cast<int>(x) - 32, dy = static_cast<int>(y) - 32;
    const int r2 = dx * dx + dy * dy;
    const uint32_t a = r2 > 400 && r2 < 600 ? 0 : x * 4 + 3;
    return a << 24 | 0xFFE020u;
  });
  d.SetTexture(0, texture, 0);
  d.SetRenderState(rs::kAlphaTest, 1);
  d.SetRenderState(rs::kAlphaFunc, 0x204);  // greater
  d.SetRenderState(rs::kAlphaRef, 128);
  Quad(d, 16, 16, 192, 192, 0xFFFFFFFFu);
  d.SetRenderState(rs::kAlphaFunc, 0x203);  // less or equal
  d.SetRenderState(rs::kAlphaRef, 64);
  Quad(d, 224, 16, 192, 192, 0xFFFFFFFFu);
  d.SetRenderState(rs::kAlphaTest, 0);
  d.SetTextureStageState(0, ts::kAlphaKill, 4);
  Quad(d, 432, 16, 192, 192, 0xFFFFFFFFu);
  d.SetTextureStageState(0, ts::kAlphaKill, 0);
  Quad(d, 224, 240, 192, 192, 0xFFFFFFFFu);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 20, 100), 0xFF203080u);   // alpha 3: fails "greater than 128"
  EXPECT_EQ(At(frame, 200, 100), 0xFFFFE020u);  // alpha 255: passes
  EXPECT_EQ(At(frame, 228, 100), 0xFFFFE020u);  // alpha 3 passes "at most 64"
  EXPECT_EQ(At(frame, 400, 100), 0xFF203080u);
  EXPECT_EQ(At(frame, 432 + 3 * 32 + 1, 16 + 3 * 32 - 66), 0xFF203080u);  // a ring texel, killed
  EXPECT_EQ(At(frame, 432 + 3 * 32, 16 + 3 * 32), 0xFFFFE020u);
  EXPECT_TRUE(MatchesGolden("alpha_test_kill", frame, 640, 480));
  d.Release(texture);
}

TEST_F(GlGoldenTest, ColourWriteMask) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF808080u, 1.0f, 0);
  const uint32_t masks[] = {0x00010000u, 0x00000101u, 0x00000000u, 0x00010101u, 0x01000000u, 0x00000100u};
  for (size_t i = 0; i < std::size(masks); ++i) {
    d.SetRenderState(rs::kColourWrite, masks[i]);
    Quad(d, 20.0f + 100.0f * static_cast<float>(i), 100, 90, 280, 0xFFFFFFFFu);
  }
  d.SetRenderState(rs::kColourWrite, 0x01010101u);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 60, 200), 0xFFFF8080u);
  EXPECT_EQ(At(frame, 160, 200), 0xFF80FFFFu);
  EXPECT_EQ(At(frame, 260, 200), 0xFF808080u);
  EXPECT_EQ(At(frame, 360, 200), 0xFFFFFFFFu);
  EXPECT_EQ(At(frame, 460, 200), 0xFF808080u);
  EXPECT_EQ(At(frame, 560, 200), 0xFF80FF80u);
  EXPECT_TRUE(MatchesGolden("colour_mask", frame, 640, 480));
}

TEST_F(GlGoldenTest, Stencil) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour | kClearStencil, 0xFF000000u, 1.0f, 0);
  d.SetRenderState(rs::kStencilEnable, 1);
  d.SetRenderState(rs::kColourWrite, 0);
  // A disc marks stencil 1; a diamond across it adds one more (2 where
  // they overlap).
  std::vector<TlVertex> disc = {{240, 240, 0, 1, 0xFFFFFFFFu, 0, 0}};
  for (int i = 0; i <= 48; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 48.0f;
    disc.push_back({240 + 150 * std::cos(a), 240 + 150 * std::sin(a), 0, 1, 0xFFFFFFFFu, 0, 0});
  }
  d.SetRenderState(rs::kStencilFunc, 0x207);
  d.SetRenderState(rs::kStencilRef, 1);
  d.SetRenderState(rs::kStencilPass, 0x1E01);  // replace
  d.DrawVerticesUp(Primitive::kTriangleFan, static_cast<uint32_t>(disc.size()), disc.data(),
                   sizeof(TlVertex));
  const TlVertex diamond[4] = {{400, 60, 0, 1, 0, 0, 0},
                               {580, 240, 0, 1, 0, 0, 0},
                               {400, 420, 0, 1, 0, 0, 0},
                               {220, 240, 0, 1, 0, 0, 0}};
  d.SetRenderState(rs::kStencilPass, 0x1E02);  // increment
  d.DrawVerticesUp(Primitive::kTriangleFan, 4, diamond, sizeof(TlVertex));
  d.SetRenderState(rs::kColourWrite, 0x01010101u);
  d.SetRenderState(rs::kStencilPass, 0x1E00);  // keep
  const struct {
    uint32_t func, ref, colour;
  } passes[] = {{0x202, 1, 0xFFC00000u}, {0x202, 2, 0xFF00C000u}, {0x202, 0, 0xFF202060u}};
  for (const auto& p : passes) {
    d.SetRenderState(rs::kStencilFunc, p.func);
    d.SetRenderState(rs::kStencilRef, p.ref);
    Quad(d, 0, 0, 640, 480, p.colour);
  }
  d.SetRenderState(rs::kStencilEnable, 0);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 120, 240), 0xFFC00000u);  // disc only
  EXPECT_EQ(At(frame, 300, 240), 0xFF00C000u);  // both
  EXPECT_EQ(At(frame, 500, 240), 0xFFC00000u);  // diamond only
  EXPECT_EQ(At(frame, 620, 20), 0xFF202060u);   // neither
  EXPECT_TRUE(MatchesGolden("stencil", frame, 640, 480));
}

// Draws the vertex-coloured background the copy and fade scenes work on.
void DrawBackdrop(IGraphicsDevice& d) {
  d.Clear(kClearColour, 0xFF000000u, 1.0f, 0);
  const TlVertex gradient[4] = {{320, 0, 0, 1, 0xFFFF4000u, 0, 0},
                                {640, 0, 0, 1, 0xFF00C0FFu, 0, 0},
                                {320, 480, 0, 1, 0xFF4000FFu, 0, 0},
                                {640, 480, 0, 1, 0xFFFFFF00u, 0, 0}};
  d.SelectFixedFunction(kTlFormat);
  d.DrawVerticesUp(Primitive::kTriangleStrip, 4, gradient, sizeof(TlVertex));
  for (int i = 0; i < 6; ++i)
    Quad(d, 20.0f + 48.0f * static_cast<float>(i), 40, 32, 400, 0xFF000000u | (0x30u * (i + 1)) << 8);
}

// Copies the back buffer into a 256 x 256 linear texture (the blur surface)
// with the renderer's copy program pair, as the frame does before its
// screen passes.
ResourceHandle CopyBackBufferToBlur(IGraphicsDevice& d) {
  const ResourceHandle blur =
      d.CreateTexture({TextureKind::kFlat, 256, 256, 1, 1, f::kLinearA8R8G8B8, 0}, nullptr, 0);
  const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack);
  d.SetRenderTarget(blur, {});
  d.SetViewport(0, 0, 256, 256, 0.0f, 1.0f);
  UseVertexProgram(d, shader_program::VertexTableProgram(0x20), 36);
  PixelDefinition copy;
  copy.program_id = shader_program::PixelTableProgram(0x0F);
  d.SetPixelShader(&copy);
  ModulateStage0(d, false);
  d.SetTexture(0, back, 0);
  DrawProgramQuad(d, QuadVertices(0, 0, 256, 256, 0xFFFFFFFFu, 0, 0, 640, 480));
  d.SetTexture(0, {}, 0);
  const ResourceHandle depth = d.GetFrameSurface(FrameBuffer::kDepth);
  d.SetRenderTarget(back, depth);
  d.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  d.Release(depth);
  d.Release(back);
  return blur;
}

TEST_F(GlGoldenTest, TheCopyMaterials) {
  IGraphicsDevice& d = D();
  DrawBackdrop(d);
  const ResourceHandle blur = CopyBackBufferToBlur(d);
  // The copy drawn back at its own size (texel for texel), then scaled.
  DrawProgramQuad(d, QuadVertices(16, 16, 256, 256, 0xFFFFFFFFu, 0, 0, 256, 256));
  d.SetTexture(0, blur, 0);
  DrawProgramQuad(d, QuadVertices(16, 16, 256, 256, 0xFFFFFFFFu, 0, 0, 256, 256));
  DrawProgramQuad(d, QuadVertices(16, 288, 128, 128, 0xFF80FF80u, 0, 0, 256, 256));
  // "CopyMtlT0": the vertex colour alone, whatever stage 0 holds (the
  // filled rectangles bind no texture).
  UseVertexProgram(d, shader_program::VertexTableProgram(0x1F), 82);
  PixelDefinition alone;
  alone.program_id = shader_program::PixelTableProgram(0x0E);
  d.SetPixelShader(&alone);
  DrawProgramQuad(d, QuadVertices(160, 288, 128, 128, 0xFF40C0FFu, 0, 0, 256, 256));
  PixelDefinition copy;
  copy.program_id = shader_program::PixelTableProgram(0x0F);
  d.SetPixelShader(&copy);
  // The back buffer drawn into itself: the draw reads a copy taken before it.
  const ResourceHandle back = d.GetFrameSurface(FrameBuffer::kBack);
  d.SetTexture(0, back, 0);
  DrawProgramQuad(d, QuadVertices(400, 300, 160, 120, 0xFFFFFFFFu, 0, 0, 320, 240));
  d.SetTexture(0, {}, 0);
  d.Release(back);
  d.SetPixelShader(nullptr);
  const std::vector<uint32_t> frame = Frame(d);
  // Texel for texel: the blur surface's texel (200, 100) holds the screen
  // around (500, 188), a smooth part of the gradient.
  EXPECT_TRUE(Near(At(frame, 16 + 200, 16 + 100), At(frame, 500, 188), 3));
  EXPECT_TRUE(Near(At(frame, 402, 302), 0xFF000000u, 2));  // the copy of the black top left
  // The half-size copy of the top left shows the smooth gradient the blur
  // surface put at (250, 200).
  EXPECT_TRUE(Near(At(frame, 525, 400), At(frame, 250, 200), 3));
  EXPECT_EQ(At(frame, 224, 352), 0xFF40C0FFu);
  EXPECT_TRUE(MatchesGolden("copy", frame, 640, 480));
  d.Release(blur);
}

TEST_F(GlGoldenTest, FadeSteps) {
  IGraphicsDevice& d = D();
  DrawBackdrop(d);
  const ResourceHandle blur = CopyBackBufferToBlur(d);
  // The fade: table vertex program 0x20 and the fade's own pixel program,
  // the blur surface on stage 0, white at four steps of alpha in four bands
  // across the screen (each band its part of the blur surface).
  UseVertexProgram(d, shader_program::VertexTableProgram(0x20), 36);
  PixelDefinition fade;
  fade.program_id = shader_program::kFadePixelProgram;
  d.SetPixelShader(&fade);
  d.SetTexture(0, blur, 0);
  const uint32_t alphas[4] = {0, 64, 128, 255};
  for (int band = 0; band < 4; ++band) {
    const float y = 120.0f * static_cast<float>(band);
    DrawProgramQuad(d, QuadVertices(0, y, 640, 120, alphas[band] << 24 | 0xFFFFFFu, 0, y * 256.0f / 480.0f,
                                    256, (y + 120.0f) * 256.0f / 480.0f));
  }
  d.SetTexture(0, {}, 0);
  d.SetPixelShader(nullptr);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_TRUE(Near(At(frame, 8, 60), 0xFF000000u));   // alpha 0 over black
  EXPECT_TRUE(Near(At(frame, 8, 300), 0xFF808080u));  // alpha 128 over black: 0x80 within 1
  EXPECT_TRUE(Near(At(frame, 8, 180), 0xFF404040u));  // alpha 64 over black
  EXPECT_EQ(At(frame, 500, 400), 0xFFFFFFFFu);        // alpha 255: the colour alone
  EXPECT_TRUE(MatchesGolden("fade_steps", frame, 640, 480));
  d.Release(blur);
}

// A font page: four glyph images, one in each 2-bit channel of the same
// texels, P8 in swizzled order.
std::vector<uint8_t> FontPage() {
  std::vector<uint8_t> texels(64 * 32, 0);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const int dx = static_cast<int>(x) - 16, dy = static_cast<int>(y) - 16;
      const int r2 = dx * dx + dy * dy;
      const uint32_t disc = r2 < 100 ? 3 : r2 < 144 ? 2 : r2 < 196 ? 1 : 0;
      const uint32_t cross = (std::abs(dx) < 3 || std::abs(dy) < 3) ? 3 : 0;
      const uint32_t box =
          (x == 2 || x == 29 || y == 2 || y == 29) && x >= 2 && x <= 29 && y >= 2 && y <= 29 ? 3 : 0;
      const uint32_t ramp = std::min(3u, (x + y) / 16);
      texels[y * 64 + x] = static_cast<uint8_t>(disc | cross << 2 | box << 4 | ramp << 6);
    }
  // The second half: a "T" in channel 0.
  for (uint32_t y = 4; y < 28; ++y)
    for (uint32_t x = 36; x < 60; ++x)
      if (y < 8 || (x >= 46 && x < 50)) texels[y * 64 + x] = 3;
  std::vector<uint8_t> out(texels.size());
  SwizzleRect(texels.data(), texels.size(), 64, out.data(), out.size(), 64, 32, 1);
  return out;
}

// A glyph vertex as the text primitive stores it: position, channel mask,
// 16-bit coordinates.
struct GlyphVertex {
  float x, y, z;
  uint32_t mask;
  int16_t u, v;
};

// The glyph encoding of the font program.
int16_t GlyphFixed(float t) { return static_cast<int16_t>((t - 0.5f) * 65535.0f - 0.5f); }

TEST_F(GlGoldenTest, AFontPage) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF182028u, 1.0f, 0);
  const ResourceHandle palette = MakeFontPalette(d);
  d.SetPalette(palette);
  const ResourceHandle page = MakeRawTexture(d, f::kP8, 64, 32, FontPage());
  d.SetConstantMode(ConstantMode::k192);
  d.LoadVertexProgram({shader_program::kFontVertexProgram, 12, 0}, 0);
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 12};
  layout.attributes[6] = {0, AttributeType::kShort, 2, 16};
  d.SelectVertexProgram(0, layout);
  PixelDefinition font;
  font.program_id = shader_program::kFontPixelProgram;
  d.SetPixelShader(&font);
  // The font's render and stage states.
  d.SetRenderState(rs::kBlendEnable, 1);
  d.SetRenderState(rs::kSrcBlend, 0x302);
  d.SetRenderState(rs::kDestBlend, 0x303);
  d.SetRenderState(rs::kAlphaTest, 1);
  d.SetRenderState(rs::kAlphaFunc, 0x204);
  d.SetRenderState(rs::kAlphaRef, 10);
  d.SetTextureStageState(0, ts::kAddressU, 4);
  d.SetTextureStageState(0, ts::kAddressV, 4);
  d.SetTextureStageState(0, ts::kMagFilter, 2);
  d.SetTextureStageState(0, ts::kMinFilter, 2);
  d.SetTextureStageState(0, ts::kMipFilter, 0);
  d.SetTexture(0, page, 0);
  const uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  const float colours[4][4] = {{1, 0.9f, 0.2f, 1}, {0.3f, 1, 0.4f, 1}, {0.4f, 0.6f, 1, 1}, {1, 1, 1, 1}};
  auto glyph = [&](float x, float y, float scale, uint32_t channel, float u0, float u1, float alpha = 1.0f) {
    const float rows[12] = {scale, 0, 0, x, 0, scale, 0, y, 0, 0, 1, 0};
    d.SetVertexConstants(0, rows, 3);
    float colour[4] = {colours[channel][0], colours[channel][1], colours[channel][2], alpha};
    d.SetPixelConstant(5, colour);
    const float w = (u1 - u0) * 64.0f;
    const GlyphVertex quad[4] = {{0, 0, 0, masks[channel], GlyphFixed(u0), GlyphFixed(0)},
                                 {w, 0, 0, masks[channel], GlyphFixed(u1), GlyphFixed(0)},
                                 {0, 32, 0, masks[channel], GlyphFixed(u0), GlyphFixed(1)},
                                 {w, 32, 0, masks[channel], GlyphFixed(u1), GlyphFixed(1)}};
    d.DrawVerticesUp(Primitive::kTriangleStrip, 4, quad, sizeof(GlyphVertex));
  };
  for (uint32_t c = 0; c < 4; ++c) {
    glyph(24.0f + 150.0f * static_cast<float>(c), 40, 4, c, 0, 0.5f);
    glyph(24.0f + 150.0f * static_cast<float>(c), 200, 1, c, 0, 0.5f);
  }
  glyph(24, 280, 3, 0, 0.5f, 1.0f);
  glyph(200, 280, 3, 0, 0.5f, 1.0f, 0.5f);
  d.SetTexture(0, {}, 0);
  d.SetPixelShader(nullptr);
  const std::vector<uint32_t> frame = Frame(d);
  // Channel 0's disc centre is the text colour; channel 1's cross does not
  // bleed into it outside the cross.
  EXPECT_TRUE(Near(At(frame, 24 + 64, 40 + 64), 0xFFFFE633u, 2));
  EXPECT_EQ(At(frame, 24 + 4, 40 + 4), 0xFF182028u);
  EXPECT_EQ(gl_.device->UploadFailures(), 0u);
  EXPECT_TRUE(MatchesGolden("font_page", frame, 640, 480));
  d.SetPalette({});
  d.Release(page);
  d.Release(palette);
}

TEST_F(GlGoldenTest, UiImagesAndCursorIcons) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF304030u, 1.0f, 0);
  // A soft ring with a hole: the icon texture.
  const ResourceHandle icon = MakeTexture(d, f::kA8R8G8B8, 32, 32, [](uint32_t x, uint32_t y) {
    const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = r > 15.5f ? 0.0f : r < 8.0f ? 0.25f : 1.0f - (r - 8.0f) / 10.0f;
    const uint32_t alpha = static_cast<uint32_t>(a * 255.0f);
    return alpha << 24 | (x * 8) << 16 | 0xFF00u | (y * 8);
  });
  ModulateStage0(d, false);
  AlphaBlend(d, true);
  d.SetTexture(0, icon, 0);
  PixelDefinition textured;
  textured.program_id = shader_program::PixelTableProgram(0x0F);
  d.SetPixelShader(&textured);
  // UI images: table vertex program 9, positions through the staged matrix.
  d.SetConstantMode(ConstantMode::k192);
  d.LoadVertexProgram({shader_program::VertexTableProgram(9), 15, 0}, 0);
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 12};
  layout.attributes[6] = {0, AttributeType::kFloat, 2, 16};
  d.SelectVertexProgram(0, layout);
  struct UiVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  const UiVertex sprite[4] = {{-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0},
                              {0.5f, -0.5f, 0, 0xFFFFFFFFu, 1, 0},
                              {-0.5f, 0.5f, 0, 0xFFFFFFFFu, 0, 1},
                              {0.5f, 0.5f, 0, 0xFFFFFFFFu, 1, 1}};
  const float placements[][3] = {{100, 100, 128}, {260, 100, 64}, {360, 100, 32}, {480, 120, 160}};
  for (const auto& p : placements) {
    const float rows[12] = {p[2], 0, 0, p[0], 0, p[2], 0, p[1], 0, 0, 1, 0};
    d.SetVertexConstants(0, rows, 3);
    d.DrawVerticesUp(Primitive::kTriangleStrip, 4, sprite, sizeof(UiVertex));
  }
  // Cursor icons: the screen program (table slot 32) with tints.
  UseVertexProgram(d, shader_program::VertexTableProgram(0x20), 36);
  const uint32_t tints[] = {0xFFFFFFFFu, 0xFFFF4040u, 0x80FFFF00u, 0xFF40A0FFu};
  for (int i = 0; i < 4; ++i)
    DrawProgramQuad(d, QuadVertices(60.0f + 140.0f * static_cast<float>(i), 300, 96, 96, tints[i]));
  d.SetTexture(0, {}, 0);
  d.SetPixelShader(nullptr);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 36 + 2, 36 + 2), 0xFF304030u);  // outside the ring
  EXPECT_NE(At(frame, 100, 60), 0xFF304030u);         // on the ring
  EXPECT_TRUE(MatchesGolden("ui_cursor", frame, 640, 480));
  d.Release(icon);
}

TEST_F(GlGoldenTest, DebugLines) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF000000u, 1.0f, 0);
  d.SelectFixedFunction(kTlColourFormat);
  // The line material's stage: the diffuse colour.
  std::vector<TlColourVertex> list;
  for (int i = 0; i < 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f;
    list.push_back({20.5f, 20.5f + 200 * t, 0, 1, 0xFFFFFFFFu});
    list.push_back({300.5f, 220.5f - 200 * t, 0, 1, 0xFF00FF00u | static_cast<uint32_t>(t * 255) << 16});
  }
  d.DrawVerticesUp(Primitive::kLineList, static_cast<uint32_t>(list.size()), list.data(),
                   sizeof(TlColourVertex));
  // A rectangle as a 5-vertex strip, as the debug rectangle draws it.
  const TlColourVertex rect[5] = {{340.5f, 20.5f, 0, 1, 0xFFFFFF00u},
                                  {620.5f, 20.5f, 0, 1, 0xFFFFFF00u},
                                  {620.5f, 220.5f, 0, 1, 0xFFFF0000u},
                                  {340.5f, 220.5f, 0, 1, 0xFFFF0000u},
                                  {340.5f, 20.5f, 0, 1, 0xFFFFFF00u}};
  d.DrawVerticesUp(Primitive::kLineStrip, 5, rect, sizeof(TlColourVertex));
  std::vector<TlColourVertex> circle;
  for (int i = 0; i < 40; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 40.0f;
    circle.push_back({320 + 180 * std::cos(a), 350 + 110 * std::sin(a), 0, 1,
                      0xFF000000u | static_cast<uint32_t>(i * 6) << 8 | 0xFFu});
  }
  d.DrawVerticesUp(Primitive::kLineLoop, static_cast<uint32_t>(circle.size()), circle.data(),
                   sizeof(TlColourVertex));
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(At(frame, 400, 20), 0xFFFFFF00u);
  EXPECT_EQ(At(frame, 400, 21), 0xFF000000u);
  EXPECT_EQ(At(frame, 20, 120), 0xFFFFFFFFu);
  EXPECT_TRUE(MatchesGolden("lines", frame, 640, 480));
}

// The movie player's colour weights, c1 to c7.
constexpr uint32_t kMovieConstants[7] = {0x0000FF00u, 0xFF0000FFu, 0x004A6500u, 0x00C94A66u,
                                         0x004A0080u, 0x000F7F7Fu, 0x00FF0000u};

TEST_F(GlGoldenTest, MovieYuvToRgb) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour, 0xFF000000u, 1.0f, 0);
  // The planes: luma 64 x 32, the two differences 32 x 16, linear 8-bit,
  // written by the processor without a lock as the movie library does.
  const ResourceHandle luma =
      d.CreateTexture({TextureKind::kFlat, 64, 32, 1, 1, f::kLinearA8, 0}, nullptr, 0);
  const ResourceHandle red = d.CreateTexture({TextureKind::kFlat, 32, 16, 1, 1, f::kLinearA8, 0}, nullptr, 0);
  const ResourceHandle blue =
      d.CreateTexture({TextureKind::kFlat, 32, 16, 1, 1, f::kLinearA8, 0}, nullptr, 0);
  ASSERT_TRUE(luma && red && blue);
  // Five patches along the top (white, black, red, green, blue), gradients
  // below.
  const uint8_t patches[5][3] = {
      {235, 128, 128}, {16, 128, 128}, {81, 240, 90}, {145, 34, 54}, {41, 110, 240}};
  auto plane = [&](ResourceHandle h, uint32_t w, uint32_t hgt, int channel) {
    uint8_t* memory = d.ResourceMemory(h);
    const uint32_t pitch = RowPitch(f::kLinearA8, w);
    for (uint32_t y = 0; y < hgt; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t lx = channel == 0 ? x : x * 2, ly = channel == 0 ? y : y * 2;
        uint8_t v;
        if (ly < 16) {
          v = patches[std::min(4u, lx * 5 / 64)][channel];
        } else if (channel == 0) {
          v = static_cast<uint8_t>(16 + lx * 219 / 63);
        } else {
          v = static_cast<uint8_t>(channel == 1 ? 16 + ly * 7 : 16 + lx * 3);
        }
        memory[y * pitch + x] = v;
      }
    d.FlushCpuWrites(memory, d.ResourceBytes(h));
  };
  plane(luma, 64, 32, 0);
  plane(red, 32, 16, 1);
  plane(blue, 32, 16, 2);
  UseVertexProgram(d, shader_program::VertexTableProgram(0x20), 36);
  PixelDefinition movie;
  movie.program_id = shader_program::kMovieYuvPixelProgram;
  d.SetPixelShader(&movie);
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t c = kMovieConstants[i];
    const float v[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
                        static_cast<float>(c >> 24) / 255.0f};
    d.SetPixelConstant(i + 1, v);
  }
  for (uint32_t s = 0; s < 3; ++s) {
    d.SetTextureStageState(s, ts::kMagFilter, 1);
    d.SetTextureStageState(s, ts::kMinFilter, 1);
    d.SetTextureStageState(s, ts::kMipFilter, 0);
    d.SetTextureStageState(s, ts::kAddressU, 3);
    d.SetTextureStageState(s, ts::kAddressV, 3);
  }
  d.SetTexture(0, luma, 0);
  d.SetTexture(1, red, 0);
  d.SetTexture(2, blue, 0);
  DrawProgramQuad(d, QuadVertices(0, 0, 640, 320, 0xFFFFFFFFu, 0, 0, 64, 32));
  for (uint32_t s = 0; s < 3; ++s) d.SetTexture(s, {}, 0);
  d.SetPixelShader(nullptr);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_TRUE(Near(At(frame, 60, 60), 0xFFFFFFFFu, 2));
  EXPECT_TRUE(Near(At(frame, 190, 60), 0xFF000000u, 4));  // c6 offsets a step below 16 and 128
  EXPECT_TRUE(Near(At(frame, 320, 60), 0xFFFF0000u, 6));
  EXPECT_TRUE(Near(At(frame, 450, 60), 0xFF00FF00u, 6));
  EXPECT_TRUE(Near(At(frame, 580, 60), 0xFF0000FFu, 6));
  EXPECT_TRUE(MatchesGolden("movie_yuv", frame, 640, 480));
  d.Release(luma);
  d.Release(red);
  d.Release(blue);
}

TEST_F(GlGoldenTest, ATextureThatCannotBeUploadedIsCountedAndDrawnAsThePlaceholder) {
  IGraphicsDevice& d = D();
  // A palette texture with no palette bound to stage 0 cannot be expanded.
  const ResourceHandle indexed = MakeRawTexture(d, f::kP8, 16, 16, std::vector<uint8_t>(256, 7));
  ModulateStage0(d);
  d.SetTexture(0, indexed, 0);
  Quad(d, 100, 100, 64, 64, 0xFFFFFFFFu);
  d.SetTexture(0, {}, 0);
  const std::vector<uint32_t> frame = Frame(d);
  EXPECT_EQ(gl_.device->UploadFailures(), 1u);
  EXPECT_EQ(At(frame, 132, 132), 0xFFFF00FFu);  // the opaque magenta texel
  EXPECT_EQ(At(frame, 50, 50), 0xFF000000u);
  d.Release(indexed);
}

TEST_F(GlGoldenTest, AProgramThatDoesNotCompileGivesTheCompilersLog) {
  std::string log;
  EXPECT_EQ(
      CompileGlShader(GL_FRAGMENT_SHADER, "#version 330 core\nvoid main() { undefined_name = 1; }\n", &log),
      0u);
  EXPECT_NE(log.find("undefined_name"), std::string::npos) << log;
  log.clear();
  const GLuint good = CompileGlShader(
      GL_FRAGMENT_SHADER, "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", &log);
  EXPECT_NE(good, 0u) << log;
  glDeleteShader(good);
}

}  // namespace
}  // namespace platform
