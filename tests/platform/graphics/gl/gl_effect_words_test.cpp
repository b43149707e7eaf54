// The OpenGL backend's 3-D effect words on llvmpipe: a shadow volume over a
// box marked in the stencil (depth-fail increment and decrement, depth
// clamp) and shaded, signed-add blending drawn as two passes, the projected
// glow added over the picture, the water with its reflection and waves, and
// what the water reflects clipped at its plane; each with sampled pixels and
// the golden beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "golden_image.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/gl/gl_feature_programs.h"
#include "scene_2d.h"
#include "scene_3d.h"
#include "software_gl.h"

namespace platform {
namespace {

using namespace scene3d;
namespace f = device_format;

constexpr uint32_t kSceneClear = 0xFF182030u;
// Render states the shadow pass sets besides the scenes' own.
constexpr uint32_t kStencilMask = 0x48, kStencilWriteMask = 0x49, kDepthClip = 0x52;

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

class GlEffectWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    IGraphicsDevice& d = D();
    d.Clear(kClearColour | kClearDepth | kClearStencil, kSceneClear, 1.0f, 0);
    Prepare3D(d);
    SetCamera(d, {0.0f, 6.0f, -9.0f}, {0.0f, 0.0f, 1.0f});
    SetSun(d, {1.0f, -0.8f, 0.5f}, {0.8f, 0.75f, 0.7f}, {0.3f, 0.3f, 0.3f});
    SetObjectColour(d, 1, 1, 1, 1);
    white_ = scene::MakeTexture(d, f::kA8R8G8B8, 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    buffers_ = std::make_unique<Buffers>(d);
  }
  void TearDown() override {
    if (!gl_.device) return;
    buffers_.reset();
    D().Release(white_);
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a scene broke a device rule";
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  // A new picture: colour, depth and stencil cleared.
  void Fresh() { D().Clear(kClearColour | kClearDepth | kClearStencil, kSceneClear, 1.0f, 0); }
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) {
    return frame[y * 640 + x] | 0xFF000000u;
  }
  void Textures(ResourceHandle t0, ResourceHandle t1 = {}, ResourceHandle t2 = {}, ResourceHandle t3 = {}) {
    D().SetTexture(0, t0, 0);
    D().SetTexture(1, t1, 0);
    D().SetTexture(2, t2, 0);
    D().SetTexture(3, t3, 0);
  }
  void Box(uint32_t word, const Matrix& world, float hx, float hy, float hz, uint32_t colour = 0xFFFFFFFFu) {
    UseFeatureWord(D(), word, BoxLayout());
    StageMatrix(D(), 0, world);
    DrawBox(D(), *buffers_, BoxVertices(hx, hy, hz, colour));
  }
  // The lit floor and a slab floating over it, drawn in the base pass.
  void FloorAndBox() {
    Textures(white_);
    Box(0x00200010, Translation(0, -0.05f, 2.0f), 7.0f, 0.05f, 6.0f, 0xFFA0A0A0u);
    Box(0x00200010, Translation(0, 2.0f, 0), 0.8f, 0.05f, 0.8f, 0xFFC08040u);
  }
  // The slab's volume: a closed box over eight corners, faces wound outward
  // as the screen sees them from outside (clockwise): the top four corners
  // stay, the bottom four (diffuse alpha 0) move along the light, so the
  // volume is the slab swept away from the light.
  void ShadowVolume(uint32_t word) {
    std::vector<BoxVertex> corners;
    for (int i = 0; i < 8; ++i) {
      BoxVertex v{};
      // Just inside the slab, so that its lit faces lie outside the volume.
      v.p[0] = (i & 1) ? 0.79f : -0.79f;
      v.p[1] = (i & 2) ? 0.04f : -0.05f;
      v.p[2] = (i & 4) ? 0.79f : -0.79f;
      v.colour = (i & 2) ? 0xFFFFFFFFu : 0x00FFFFFFu;
      corners.push_back(v);
    }
    // Each face's corners in order around its outward axis.
    static constexpr uint16_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                              {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<uint16_t> indices;
    for (const auto& q : kFaces)
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(q[k]);
    VertexLayout layout;
    layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
    layout.attributes[2] = {0, AttributeType::kColour, 4, 24};
    UseFeatureWord(D(), word, layout);
    StageMatrix(D(), 0, Translation(0, 2.0f, 0));
    // The extrusion's plane: the node's height less 100.
    const float plane[4] = {0, 0, 0, -100.0f};
    D().SetVertexConstants(147, plane, 1);
    buffers_->Bind(corners.data(), corners.size() * sizeof(BoxVertex), sizeof(BoxVertex));
    const auto count = static_cast<uint32_t>(indices.size());
    D().SetRenderState(scene::rs::kStencilZFail, 0x1E02);
    D().SetRenderState(scene::rs::kCullMode, 0x900);
    D().DrawIndexedVertices(Primitive::kTriangleList, count, indices.data());
    D().SetRenderState(scene::rs::kStencilZFail, 0x1E03);
    D().SetRenderState(scene::rs::kCullMode, 0x901);
    D().DrawIndexedVertices(Primitive::kTriangleList, count, indices.data());
  }
  // The stencil pass's states: depth test without writes, colour writes
  // off, stencil always with pass and fail kept, depth clamped.
  void StencilPass(bool on) {
    IGraphicsDevice& d = D();
    d.SetRenderState(scene::rs::kZWrite, on ? 0 : 1);
    d.SetRenderState(scene::rs::kColourWrite, on ? 0 : 0x01010101u);
    d.SetRenderState(scene::rs::kStencilEnable, on ? 1 : 0);
    d.SetRenderState(scene::rs::kStencilFunc, 0x207);
    d.SetRenderState(scene::rs::kStencilRef, 0);
    d.SetRenderState(scene::rs::kStencilPass, 0x1E00);
    d.SetRenderState(scene::rs::kStencilFail, 0x1E00);
    d.SetRenderState(scene::rs::kStencilZFail, 0x1E00);
    d.SetRenderState(kStencilMask, 0xFFFFFFFFu);
    d.SetRenderState(kStencilWriteMask, 0xFFFFFFFFu);
    d.SetRenderState(kDepthClip, on ? 0x10 : 1);
    d.SetRenderState(scene::rs::kCullMode, 0);
  }
  // Half black over every pixel whose stencil is not 0.
  void StencilShade() {
    IGraphicsDevice& d = D();
    d.SetPixelShader(nullptr);
    scene::Prepare2D(d);
    scene::AlphaBlend(d, true);
    d.SetRenderState(scene::rs::kStencilEnable, 1);
    d.SetRenderState(scene::rs::kStencilFunc, 0x205);
    d.SetRenderState(scene::rs::kStencilRef, 0);
    Textures({});
    scene::Quad(d, 0, 0, 640, 480, 0x80000000u);
    d.SetRenderState(scene::rs::kStencilEnable, 0);
    scene::AlphaBlend(d, false);
  }

  SoftwareGl gl_;
  ResourceHandle white_;
  std::unique_ptr<Buffers> buffers_;
};

// The slab's shadow falls on the floor beyond it, away from the light; the
// floor before it and the slab's lit top keep their colours. The volume
// reaches far below the floor, where the clamped depth keeps it drawn.
TEST_F(GlEffectWordsTest, AShadowVolumeMarksTheFloorItCoversAndIsShaded) {
  FloorAndBox();
  const std::vector<uint32_t> before = scene::Frame(D());
  Fresh();
  FloorAndBox();
  StencilPass(true);
  ShadowVolume(0x40000000);
  StencilPass(false);
  StencilShade();
  const std::vector<uint32_t> frame = scene::Frame(D());
  EXPECT_TRUE(D().NamedFeatureWords().empty());
  // Beyond the box along the light (+x, +z): the floor darkens by half.
  uint32_t shaded = 0, kept = 0;
  for (uint32_t y = 200; y < 420; y += 4)
    for (uint32_t x = 40; x < 600; x += 4) {
      const uint32_t was = At(before, x, y), is = At(frame, x, y);
      if (was == is) ++kept;
      else if (Near(is, ((was & 0xFEFEFEu) >> 1) | 0xFF000000u, 2)) ++shaded;
    }
  EXPECT_GT(shaded, 60u) << "no shadow on the floor";
  EXPECT_GT(kept, shaded) << "the shade spread past the volume";
  // The floor in front of the box (toward the camera, against the light)
  // is not shaded.
  EXPECT_EQ(At(frame, 320, 460), At(before, 320, 460));
  EXPECT_TRUE(MatchesGolden("effect_shadow_volume", frame, 640, 480));
}

// Depth clip control 0x10 clamps depth instead of clipping: a box beyond
// the far plane is drawn at the far depth with it and cut away without it.
TEST_F(GlEffectWordsTest, TheDepthClampKeepsWhatLiesBeyondTheFarPlane) {
  IGraphicsDevice& d = D();
  SetCamera(d, {0, 0, -5}, {0, 0, 0});
  Textures(white_);
  for (uint32_t clip : {1u, 0x10u}) {
    Fresh();
    d.SetRenderState(kDepthClip, clip);
    Box(0x00200013, Translation(0, 0, 150.0f), 30, 30, 30, 0xFFFFFFFFu);
    const std::vector<uint32_t> frame = scene::Frame(d);
    if (clip == 1) EXPECT_TRUE(Near(At(frame, 320, 240), kSceneClear, 1)) << "clipped at the far plane";
    else EXPECT_TRUE(Near(At(frame, 320, 240), 0xFFFFFFFFu, 1)) << "clamped to the far plane";
  }
  d.SetRenderState(kDepthClip, 1);
}

// Signed add: destination + source - 0.5 per channel, through two passes.
TEST_F(GlEffectWordsTest, SignedAddBlendingAddsTheSourceLessOneHalf) {
  struct Case {
    uint32_t source, destination, expected;
  };
  const Case cases[] = {
      {0xFF606060u, 0xFF808080u, 0xFF606060u},  // 0x60 below one half takes 0x20 off
      {0xFFC0C0C0u, 0xFF808080u, 0xFFC0C0C0u},  // 0xC0 adds 0x40
      {0xFF808080u, 0xFF404040u, 0xFF404040u},  // one half changes nothing
      {0xFF000000u, 0xFF404040u, 0xFF000000u},  // clamped at black
      {0xFFFF2000u, 0xFFC080C0u, 0xFFFF2040u},  // per channel, clamped at white
  };
  IGraphicsDevice& d = D();
  d.SetPixelShader(nullptr);
  scene::Prepare2D(d);
  Textures({});
  for (const Case& c : cases) {
    scene::AlphaBlend(d, false);
    scene::Quad(d, 0, 0, 64, 64, c.destination);
    d.SetRenderState(scene::rs::kBlendEnable, 1);
    d.SetRenderState(scene::rs::kSrcBlend, 1);
    d.SetRenderState(scene::rs::kDestBlend, 1);
    d.SetRenderState(scene::rs::kBlendOp, 0xF006);
    scene::Quad(d, 0, 0, 64, 64, c.source);
    d.SetRenderState(scene::rs::kBlendOp, 0x8006);
    const std::vector<uint32_t> frame = scene::Frame(d);
    EXPECT_TRUE(Near(At(frame, 32, 32), c.expected, 1)) << std::hex << c.source << " over " << c.destination;
  }
}

// The darkening variant of the volume (M = 3) with signed add and depth
// function greater: where the floor hides the volume, each hidden face
// takes an eighth off.
TEST_F(GlEffectWordsTest, TheDarkeningVolumeTakesAnEighthOffEachHiddenFace) {
  IGraphicsDevice& d = D();
  FloorAndBox();
  const std::vector<uint32_t> before = scene::Frame(d);
  Fresh();
  FloorAndBox();
  d.SetRenderState(scene::rs::kBlendEnable, 1);
  d.SetRenderState(scene::rs::kBlendOp, 0xF006);
  d.SetRenderState(scene::rs::kSrcBlend, 1);
  d.SetRenderState(scene::rs::kDestBlend, 1);
  d.SetRenderState(scene::rs::kZFunc, 0x204);
  d.SetRenderState(scene::rs::kZWrite, 0);
  d.SetRenderState(kDepthClip, 0x10);
  ShadowVolume(0x40000003);
  const std::vector<uint32_t> frame = scene::Frame(d);
  bool darkened = false;
  for (uint32_t y = 200; y < 420 && !darkened; y += 4)
    for (uint32_t x = 40; x < 600 && !darkened; x += 4) {
      const uint32_t was = At(before, x, y), is = At(frame, x, y);
      const int drop = static_cast<int>(Channel(was, 8)) - static_cast<int>(Channel(is, 8));
      darkened = std::abs(drop - 0x20) <= 1 || std::abs(drop - 0x40) <= 1;
    }
  EXPECT_TRUE(darkened);
  EXPECT_EQ(At(frame, 320, 460), At(before, 320, 460)) << "the floor before the box is not behind the volume";
}

// The projected glow (mode 6: added, no depth writes): the glow texture at
// coordinate set 0 (vertex kind 1) times the colour, added to the picture;
// map C on stage 1 masks it.
TEST_F(GlEffectWordsTest, TheGlowIsAddedOverThePicture) {
  IGraphicsDevice& d = D();
  SetCamera(d, {0, 0, -5}, {0, 0, 0});
  Textures(white_);
  Box(0x00200013, Matrix{}, 1, 1, 1, 0xFF404040u);
  const ResourceHandle glow =
      scene::MakeTexture(d, f::kA8R8G8B8, 2, 2, [](uint32_t x, uint32_t) { return x ? 0xFF206080u : 0xFF000000u; });
  const ResourceHandle mask =
      scene::MakeTexture(d, f::kA8R8G8B8, 2, 2, [](uint32_t, uint32_t y) { return y ? 0xFFFFFFFFu : 0xFF000000u; });
  for (uint32_t s = 0; s < 2; ++s) {
    d.SetTextureStageState(s, scene::ts::kMagFilter, 1);
    d.SetTextureStageState(s, scene::ts::kMinFilter, 1);
  }
  d.SetRenderState(scene::rs::kBlendEnable, 1);
  d.SetRenderState(scene::rs::kSrcBlend, 1);
  d.SetRenderState(scene::rs::kDestBlend, 1);
  d.SetRenderState(scene::rs::kZWrite, 0);
  Textures(glow, mask);
  Box(0x01400020, Matrix{}, 1, 1, 1);
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(D().NamedFeatureWords().empty());
  uint32_t glowing = 0, plain = 0;
  for (uint32_t y = 160; y < 320; y += 4)
    for (uint32_t x = 240; x < 400; x += 4) {
      const uint32_t p = At(frame, x, y);
      if (Near(p, 0xFF60A0C0u, 2)) ++glowing;
      else if (Near(p, 0xFF404040u, 2)) ++plain;
    }
  EXPECT_GT(glowing, 100u) << "the glow was not added";
  EXPECT_GT(plain, 100u) << "the glow's black half or the mask added something";
  EXPECT_TRUE(MatchesGolden("effect_glow", frame, 640, 480));
  d.Release(glow);
  d.Release(mask);
}

// The water's constants as the water effect loads them (its defaults), the
// time and the place of the screen constant.
void WaterConstants(IGraphicsDevice& d, float time, bool waves) {
  const float constants[8][4] = {
      {1.0f, 0.33f, -2.14f, 3.33f},
      {0.54f, -0.75f, -2.14f, -1.17f},
      {24.0f, 0.0f, 6.28319f, time},
      {-1.0f / 6, 1.0f / 120, -1.0f / 5040, 1.0f / 362880},
      {-0.5f, 1.0f / 24, -1.0f / 720, 1.0f / 40320},
      {0.2f, 0.3f, 0.28f, -0.33f},
      {waves ? 0.0937f : 0.0f, waves ? 0.0715f : 0.0f, waves ? 0.0581f : 0.0f, waves ? 0.0375f : 0.0f},
      {0.04f * time, 0.04f * time, 0.04f * time, -0.04f * time},
  };
  d.SetVertexConstants(96, &constants[0][0], 8);
  const float a[4] = {1, 1, 1, 0.5f}, b[4] = {60 / 255.0f, 60 / 255.0f, 66 / 255.0f, 0.75f},
              c[4] = {59 / 255.0f, 65 / 255.0f, 59 / 255.0f, 0.25f};
  d.SetPixelConstant(5, a);
  d.SetPixelConstant(6, b);
  d.SetPixelConstant(7, c);
}

// Calm water seen from straight above: three quarters reflection (c6's
// alpha), a quarter deep colour, the highlight of c7 added; the reflection
// is the target on stage 3 read at the pixel drawn.
TEST_F(GlEffectWordsTest, CalmWaterMixesTheReflectionAndTheDeepColour) {
  IGraphicsDevice& d = D();
  SetCamera(d, {0.0f, 10.0f, -0.001f}, {0, 0, 0});
  WaterConstants(d, 0.0f, false);
  const ResourceHandle reflection =
      scene::MakeTexture(d, f::kLinearA8R8G8B8, 256, 256, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
  Textures(white_, {}, white_, reflection);
  Box(0x04000002, Matrix{}, 20, 0.01f, 20);
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(D().NamedFeatureWords().empty());
  // Red: 0.25 x 60/255 + 0.75 + 59/255 x 0.25; green and blue: a quarter of
  // the deep colour and the highlight.
  EXPECT_TRUE(Near(At(frame, 320, 240), 0xFFDD1F1Fu, 3)) << std::hex << At(frame, 320, 240);
  d.Release(reflection);
}

// Waves move the surface and lean its normal: the reflection read beside
// the pixel and the Fresnel term make the picture vary over the water, and
// with time.
TEST_F(GlEffectWordsTest, WavesMoveTheWaterWithTime) {
  IGraphicsDevice& d = D();
  SetCamera(d, {0.0f, 3.0f, -8.0f}, {0, 0, 4});
  const ResourceHandle reflection = scene::MakeTexture(d, f::kLinearA8R8G8B8, 256, 256, [](uint32_t x, uint32_t y) {
    return ((x / 16 + y / 16) & 1) ? 0xFFE0E0FFu : 0xFF203060u;
  });
  auto water = [&](float time) {
    Fresh();
    WaterConstants(d, time, true);
    Textures(white_, {}, white_, reflection);
    // A grid of 32 x 32 cells so the waves bend it.
    std::vector<BoxVertex> grid;
    std::vector<uint16_t> indices;
    for (int z = 0; z <= 32; ++z)
      for (int x = 0; x <= 32; ++x) {
        BoxVertex v{};
        v.p[0] = -8.0f + 0.5f * x;
        v.p[2] = -2.0f + 0.5f * z;
        v.n[1] = 1.0f;
        v.colour = 0xFFFFFFFFu;
        v.uv0[0] = v.uv1[0] = x / 8.0f;
        v.uv0[1] = v.uv1[1] = z / 8.0f;
        grid.push_back(v);
      }
    for (uint16_t z = 0; z < 32; ++z)
      for (uint16_t x = 0; x < 32; ++x) {
        const auto i = static_cast<uint16_t>(z * 33 + x);
        for (uint16_t k : {uint16_t(0), uint16_t(1), uint16_t(34), uint16_t(0), uint16_t(34), uint16_t(33)})
          indices.push_back(static_cast<uint16_t>(i + k));
      }
    UseFeatureWord(d, 0x04000002, BoxLayout());
    StageMatrix(d, 0, Matrix{});
    buffers_->Bind(grid.data(), grid.size() * sizeof(BoxVertex), sizeof(BoxVertex));
    d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
    return scene::Frame(d);
  };
  const std::vector<uint32_t> first = water(0.0f), later = water(1.5f);
  uint32_t changed = 0;
  for (uint32_t y = 240; y < 480; y += 4)
    for (uint32_t x = 0; x < 640; x += 4) changed += At(first, x, y) != At(later, x, y) ? 1u : 0u;
  EXPECT_GT(changed, 200u) << "the waves do not move";
  EXPECT_TRUE(MatchesGolden("effect_water", first, 640, 480));
  d.Release(reflection);
}

// What the water reflects is drawn only above the water's plane (c87.y),
// darkened by the reflection's grey level c7.
TEST_F(GlEffectWordsTest, TheReflectionDrawsOnlyAboveTheWatersPlane) {
  IGraphicsDevice& d = D();
  SetCamera(d, {0, 0, -6}, {0, 0, 0});
  const float plane[4] = {2.0f, 0.0f, 0.0f, 0.0f};
  d.SetVertexConstants(183, plane, 1);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  Textures(white_);
  UseFeatureWord(d, 0x04004000, BoxLayout());
  d.SetPixelConstant(7, grey);
  StageMatrix(d, 0, Matrix{});
  DrawBox(d, *buffers_, BoxVertices(1.5f, 1.5f, 1.5f, 0xFFFFFFFFu));
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(Near(At(frame, 320, 200), 0xFF808080u, 2)) << "above the plane: white at the grey level";
  EXPECT_TRUE(Near(At(frame, 320, 280), kSceneClear, 1)) << "below the plane: nothing";
}

// Every type-4 word and the glow and water words the shader tables hold
// are generated without a bit left over.
TEST(GlEffectWordsKnown, TableWordsOfTheEffectsAreKnownWhole) {
  for (uint32_t word : {0x40000000u, 0x40000004u, 0x40000003u, 0x40000007u, 0x40000040u, 0x04000000u, 0x04000002u,
                        0x04000040u, 0x04000042u, 0x04004000u, 0x04004004u, 0x01000020u, 0x02408020u, 0x03400020u})
    EXPECT_EQ(GlUnknownFeatureBits(word), 0u) << std::hex << word;
  EXPECT_EQ(GlUnknownFeatureBits(0x00202013u), 0x2000u);
}

}  // namespace
}  // namespace platform
