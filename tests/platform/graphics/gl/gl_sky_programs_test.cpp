// The sky's programs of the OpenGL backend's library on llvmpipe, each
// driven as its draw drives it: the dome's in-scattered light against the
// same daylight model worked on the processor from the sky's own constant
// block, the planet with and without its glow, the flat cloud layer's two
// layers and fade, the storm's haze over near and far pixels, and the far
// plane's depth word read by the storm and the depth fog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/sky/sky.h"
#include "effects/sky/sky_dome.h"
#include "effects/sky/sky_planet.h"
#include "effects/sky/sky_planet.h"
#include "effects/sky/sky_scatter.h"
#include "golden_image.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/shader_program_ids.h"
#include "scene_2d.h"
#include "software_gl.h"

namespace platform {
namespace sky_programs_test {

namespace f = device_format;
namespace ids = shader_program;

constexpr float kDomeRange = 1500.0f;

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

class GlSkyProgramsTest : public ::testing::Test {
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
    // A camera at the origin looking along +z: clip = (x, y, z / 2, z), so
    // the view depth is z and a point (x, y, z) lands on the pixel
    // ((x / z + 1) 320, (1 - y / z) 240).
    Constant(171, 1, 0, 0, 0);
    Constant(172, 0, 1, 0, 0);
    Constant(173, 0, 0, 0.5f, 0);
    Constant(174, 0, 0, 1, 0);
    Constant(178, 0, 0, 0, 0.01f);
    Constant(155, 1, 0, 0, 0);
    // The fixed unpacking constants c62 to c64 and the screen constants.
    Constant(158, 2, 1, 0, 1);
    Constant(159, 1, Bits(0x3A000080u), Bits(0x39800080u), 1);
    Constant(189, 320.53125f, 240.53125f, 0, 0.5f);
  }
  void TearDown() override {
    if (!gl_.device) return;
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a draw broke a device rule";
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  static float Bits(uint32_t word) {
    float v;
    std::memcpy(&v, &word, sizeof v);
    return v;
  }
  void Constant(uint32_t slot, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    D().SetVertexConstants(slot, v, 1);
  }
  // The staged matrix: a uniform scale about the origin.
  void StageScale(float s) {
    Constant(0, s, 0, 0, 0);
    Constant(1, 0, s, 0, 0);
    Constant(2, 0, 0, s, 0);
  }
  void Stages(ResourceHandle t0, ResourceHandle t1 = {}, ResourceHandle t2 = {}) {
    D().SetTexture(0, t0, 0);
    D().SetTexture(1, t1, 0);
    D().SetTexture(2, t2, 0);
    D().SetTexture(3, ResourceHandle{}, 0);
  }
  void UsePrograms(uint32_t vertex, uint32_t pixel, const VertexLayout& layout) {
    D().LoadVertexProgram({vertex, 16, 0}, 0);
    D().SelectVertexProgram(0, layout);
    if (pixel == 0) {
      D().SetPixelShader(nullptr);
    } else {
      definition_.program_id = pixel;
      D().SetPixelShader(&definition_);
    }
  }
  ResourceHandle Solid(uint32_t argb) {
    return scene::MakeTexture(D(), f::kA8R8G8B8, 4, 4, [argb](uint32_t, uint32_t) { return argb; });
  }
  // A linear D24S8 depth surface, 64 x 64: the left half holds the word
  // `left`, the right half `right` (depth24 << 8, stencil 0).
  ResourceHandle DepthSurface(uint32_t left, uint32_t right) {
    const ResourceHandle depth = D().CreateTexture({TextureKind::kFlat, 64, 64, 1, 1, f::kLinearD24S8, 0}, nullptr, 0);
    uint8_t* memory = D().ResourceMemory(depth);
    if (memory == nullptr) return depth;
    const uint32_t pitch = static_cast<uint32_t>(D().ResourceBytes(depth) / 64);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        const uint32_t word = (x < 32 ? left : right) << 8;
        std::memcpy(memory + size_t{y} * pitch + x * 4, &word, 4);
      }
    D().FlushCpuWrites(memory, D().ResourceBytes(depth));
    return depth;
  }
  std::vector<uint32_t> Frame() { return scene::Frame(D()); }
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) { return frame[y * 640 + x]; }

  SoftwareGl gl_;
  PixelDefinition definition_;
};

// ---- The dome -------------------------------------------------------------------

// A dome vertex as the sky builds it: the unit direction in 16 bits, the
// baked colour, the texture coordinates in 16 bits.
struct DomeVertex {
  int16_t p[3];
  int16_t pad;
  uint32_t colour;
  int16_t uv[2];
};

// The sky's dome geometry as a triangle list of the test's vertices.
std::vector<DomeVertex> DomeTriangles(const ::DomeGeometry& geometry) {
  std::vector<DomeVertex> triangles;
  for (uint16_t index : geometry.indices) {
    const ::DomeVertex& from = geometry.vertices[index];
    DomeVertex v{};
    std::memcpy(v.p, from.position, sizeof v.p);
    std::memcpy(v.uv, from.uv, sizeof v.uv);
    v.colour = from.colour;
    triangles.push_back(v);
  }
  return triangles;
}

VertexLayout DomeLayout() {
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kShortNormalized, 3, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 8};
  layout.attributes[6] = {0, AttributeType::kShort, 2, 12};
  return layout;
}

struct Vec {
  float x, y, z;
};
Vec Normalised(Vec v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// The light scattered in toward a camera at the origin from the world point
// p at view depth s, worked on the processor from the constant block.
void ExpectedInScatter(const float k[CSky::kScatterConstantCount][4], const Vec& sun, const Vec& p, float s,
                       float out[3]) {
  const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  const Vec v{-p.x / length, -p.y / length, -p.z / length};
  const float c = -(v.x * sun.x + v.y * sun.y + v.z * sun.z);
  const float rayleigh = c * c + k[9][0];
  const float mie = k[8][0] * std::pow(k[8][1] + k[8][2] * c, -1.5f);
  for (int i = 0; i < 3; ++i) {
    const float fex = std::exp(-k[6][i] * s);
    const float lin = (k[4][i] * rayleigh + k[5][i] * mie) * (1.0f - fex) * k[7][i] * k[10][1];
    // A colour output of a vertex program holds 0 to 1.
    out[i] = std::clamp(lin * k[0][i] * k[0][3], 0.0f, 1.0f);
  }
}

struct ScatterCase {
  const char* name;
  ScatterSettings settings;
  Vec sun;          // the direction the sunlight travels
  uint32_t colour;  // the baked dome colour
};

ScatterSettings WhiteSun(float g) {
  ScatterSettings s;
  s.rayleigh = 1.0f;
  s.mie = 1.0f;
  s.hg = g;
  s.in_scattering = 1.0f;
  s.sun_intensity = 1.0f;
  s.sun_colour[0] = s.sun_colour[1] = s.sun_colour[2] = 1.0f;
  return s;
}

class GlSkyDomeScatterTest : public GlSkyProgramsTest, public ::testing::WithParamInterface<ScatterCase> {};

// Points of the dome, each drawn as one pixel: the pixel is the baked
// colour plus the scattered light worked on the processor from the same
// constant block (stage 0 passes the diffuse, the secondary colour added).
TEST_P(GlSkyDomeScatterTest, TheDomeAddsTheScatteredLightOfTheProcessorsModel) {
  const ScatterCase& c = GetParam();
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(c.settings, k);
  for (uint32_t i = 0; i < CSky::kScatterConstantCount; ++i) D().SetVertexConstants(133 + i, k[i], 1);
  const Vec sun = Normalised(c.sun);
  Constant(145, sun.x, sun.y, sun.z, 1);
  StageScale(kDomeRange);
  // Pixel centres over the picture, each reached by a unit direction.
  struct Point {
    uint32_t x, y;
    Vec d;
  };
  std::vector<Point> points;
  std::vector<DomeVertex> vertices;
  for (uint32_t y : {40u, 130u, 240u, 350u, 440u})
    for (uint32_t x : {40u, 200u, 320u, 480u, 600u}) {
      const float nx = (static_cast<float>(x) + 0.5f) / 320.0f - 1.0f;
      const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / 240.0f;
      const Vec d = Normalised({nx, ny, 1.0f});
      DomeVertex v{};
      v.p[0] = static_cast<int16_t>(d.x * 32767.0f);
      v.p[1] = static_cast<int16_t>(d.y * 32767.0f);
      v.p[2] = static_cast<int16_t>(d.z * 32767.0f);
      v.colour = c.colour;
      vertices.push_back(v);
      points.push_back({x, y, {v.p[0] / 32767.0f, v.p[1] / 32767.0f, v.p[2] / 32767.0f}});
    }
  UsePrograms(ids::kSkyDomeVertexProgram, 0, DomeLayout());
  D().SetRenderState(0x67, 1);  // the secondary colour added, as the dome draws
  Stages(ResourceHandle{});
  D().DrawVerticesUp(Primitive::kPointList, static_cast<uint32_t>(vertices.size()), vertices.data(),
                     sizeof(DomeVertex));
  D().SetRenderState(0x67, 0);
  const std::vector<uint32_t> frame = Frame();
  int lit = 0;
  for (const Point& p : points) {
    const Vec world{p.d.x * kDomeRange, p.d.y * kDomeRange, p.d.z * kDomeRange};
    float lin[3];
    ExpectedInScatter(k, sun, world, world.z, lin);
    const uint32_t pixel = At(frame, p.x, p.y);
    for (int i = 0; i < 3; ++i) {
      const int shift = 16 - 8 * i;
      const float base = static_cast<float>(Channel(c.colour, shift)) / 255.0f;
      const int expected = static_cast<int>(std::lround(std::clamp(base + lin[i], 0.0f, 1.0f) * 255.0f));
      EXPECT_NEAR(Channel(pixel, shift), expected, 2) << c.name << " at " << p.x << ", " << p.y << " channel " << i;
      lit += Channel(pixel, shift) > Channel(c.colour, shift) + 4;
    }
  }
  EXPECT_GT(lit, 0) << c.name << ": no light was scattered in anywhere";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlSkyDomeScatterTest,
    ::testing::Values(
        // The default dome: every vertex 0x4A333333 (ambient 0.2, intensity
        // 1.5) under the default scattering, the sun overhead.
        ScatterCase{"default", ScatterSettings{}, {0.0f, -1.0f, 0.0f}, 0x4A333333u},
        // A white sun at the camera's back and in its face (the Mie peak).
        ScatterCase{"sun behind", WhiteSun(0.5f), {0.0f, -0.3f, 1.0f}, 0xFF000000u},
        ScatterCase{"toward the sun", WhiteSun(0.5f), {0.0f, -0.3f, -1.0f}, 0xFF000000u},
        ScatterCase{"low sun, strong haze", WhiteSun(0.8f), {1.0f, -0.05f, -0.2f}, 0xFF101010u}),
    [](const ::testing::TestParamInfo<ScatterCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == ',') ch = '_';
      return name;
    });

// The dome texture's 16-bit coordinates unpacked with c63 (about 1/2048 and
// 1/4096): a texture of a red left half and a green right half read at
// u = 0.25 and u = 0.75.
TEST_F(GlSkyProgramsTest, TheDomeTextureIsReadAtItsUnpackedCoordinates) {
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(ScatterSettings{}, k);
  for (uint32_t i = 0; i < CSky::kScatterConstantCount; ++i) D().SetVertexConstants(133 + i, k[i], 1);
  Constant(145, 0, -1, 0, 1);
  StageScale(kDomeRange);
  const ResourceHandle texture = scene::MakeTexture(D(), f::kA8R8G8B8, 4, 4, [](uint32_t x, uint32_t) {
    return x < 2 ? 0xFFFF0000u : 0xFF00FF00u;
  });
  std::vector<DomeVertex> vertices;
  for (float u : {0.25f, 0.75f}) {
    DomeVertex v{};
    // The centres of pixels 160 and 480 of row 240.
    const float x = u < 0.5f ? 160.5f : 480.5f;
    const Vec d = Normalised({x / 320.0f - 1.0f, 1.0f - 240.5f / 240.0f, 1.0f});
    v.p[0] = static_cast<int16_t>(d.x * 32767.0f);
    v.p[1] = static_cast<int16_t>(d.y * 32767.0f);
    v.p[2] = static_cast<int16_t>(d.z * 32767.0f);
    v.colour = 0xFFFFFFFFu;
    v.uv[0] = static_cast<int16_t>(u * 2047.96875f - 0.5f);
    v.uv[1] = static_cast<int16_t>(0.5f * 2047.96875f - 0.5f);
    vertices.push_back(v);
  }
  UsePrograms(ids::kSkyDomeVertexProgram, 0, DomeLayout());
  scene::ModulateStage0(D());
  Stages(texture);
  D().DrawVerticesUp(Primitive::kPointList, 2, vertices.data(), sizeof(DomeVertex));
  const std::vector<uint32_t> frame = Frame();
  EXPECT_TRUE(Near(At(frame, 160, 240) | 0xFF000000u, 0xFFFF0000u, 2)) << std::hex << At(frame, 160, 240);
  EXPECT_TRUE(Near(At(frame, 480, 240) | 0xFF000000u, 0xFF00FF00u, 2)) << std::hex << At(frame, 480, 240);
  D().Release(texture);
}

// The whole dome as the sky builds it, seen from its centre looking
// along the horizon (+z), over a texture whose red channel counts its rows
// (row y holds 4y): the texture's top row lies at the zenith and its bottom
// row at the horizon, so the red falls steadily from the horizon upward and
// reads half way up the texture at 45 degrees of elevation (the picture's
// top row).
TEST_F(GlSkyProgramsTest, TheDomeTexturesTopRowIsTheZenithAndItsBottomRowTheHorizon) {
  DomeSettings settings;
  settings.size = 8;
  settings.ambient[0] = settings.ambient[1] = settings.ambient[2] = 1.0f;
  ::DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(settings, nullptr, 0, &geometry));
  const std::vector<DomeVertex> triangles = DomeTriangles(geometry);
  StageScale(kDomeRange);
  const ResourceHandle texture = scene::MakeTexture(D(), f::kA8R8G8B8, 64, 64, [](uint32_t, uint32_t y) {
    return 0xFF000000u | (4u * y) << 16 | 0x8080u;
  });
  UsePrograms(ids::kSkyDomeVertexProgram, 0, DomeLayout());
  scene::ModulateStage0(D());
  Stages(texture);
  D().DrawVerticesUp(Primitive::kTriangleList, static_cast<uint32_t>(triangles.size()), triangles.data(),
                     sizeof(DomeVertex));
  const std::vector<uint32_t> frame = Frame();
  // Just above the horizon: the bottom row; 45 degrees up: the middle row.
  const int horizon = Channel(At(frame, 320, 238), 16);
  const int high = Channel(At(frame, 320, 0), 16);
  EXPECT_GE(horizon, 240) << "the horizon reads row " << horizon / 4;
  EXPECT_NEAR(high, 128, 10) << "45 degrees up reads row " << high / 4;
  // Every column shows the whole dome: nothing of the clear colour.
  for (uint32_t x : {0u, 160u, 320u, 480u, 639u}) {
    int above = 0;
    for (uint32_t y = 0; y < 239; y += 17) {
      const uint32_t pixel = At(frame, x, y);
      EXPECT_EQ(Channel(pixel, 8), 0x80) << "no dome at " << x << ", " << y;
      EXPECT_GE(Channel(pixel, 16), above - 1) << "the red falls toward the horizon at " << x << ", " << y;
      above = Channel(pixel, 16);
    }
  }
  D().Release(texture);
}

// ---- Planet and flat layer ------------------------------------------------------------

struct WorldVertex {
  float p[3];
  uint32_t colour;
  int16_t uv0[2];
  int16_t uv1[2];
};

VertexLayout WorldLayout() {
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 12};
  layout.attributes[6] = {0, AttributeType::kShort, 2, 16};
  layout.attributes[7] = {0, AttributeType::kShort, 2, 20};
  return layout;
}

// A square at depth 10 covering the middle of the picture (pixels 160 to
// 480 across, 120 to 360 down), coordinates 0 to 1 in both sets.
std::vector<WorldVertex> Square(uint32_t colour) {
  std::vector<WorldVertex> q(4);
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    q[i].p[0] = corners[i][0] * 5.0f;
    q[i].p[1] = corners[i][1] * 5.0f;
    q[i].p[2] = 10.0f;
    q[i].colour = colour;
    for (int16_t* uv : {q[i].uv0, q[i].uv1}) {
      uv[0] = static_cast<int16_t>((corners[i][0] + 1.0f) * 0.5f * 2047.96875f - 0.5f);
      uv[1] = static_cast<int16_t>((1.0f - corners[i][1]) * 0.5f * 2047.96875f - 0.5f);
    }
  }
  return q;
}

struct PlanetCase {
  const char* name;
  uint32_t texture;  // 0: no texture on stage 0
  uint32_t glow;     // 0: no glow on stage 1
  uint32_t expected;
};

class GlPlanetTest : public GlSkyProgramsTest, public ::testing::WithParamInterface<PlanetCase> {};

// The planet: its texture times the diffuse, plus the glow times the glow's
// alpha; a stage without a texture adds nothing.
TEST_P(GlPlanetTest, ThePlanetAddsItsGlowByTheGlowsAlpha) {
  const PlanetCase& c = GetParam();
  StageScale(1.0f);
  const ResourceHandle texture = c.texture != 0 ? Solid(c.texture) : ResourceHandle{};
  const ResourceHandle glow = c.glow != 0 ? Solid(c.glow) : ResourceHandle{};
  UsePrograms(ids::kPlanetVertexProgram, ids::kPlanetPixelProgram, WorldLayout());
  Stages(texture, glow);
  const std::vector<WorldVertex> square = Square(0xFFFFFF80u);
  D().DrawVerticesUp(Primitive::kTriangleStrip, 4, square.data(), sizeof(WorldVertex));
  const std::vector<uint32_t> frame = Frame();
  EXPECT_TRUE(Near(At(frame, 320, 240) | 0xFF000000u, c.expected, 2)) << c.name << std::hex << " " << At(frame, 320, 240);
  EXPECT_EQ(At(frame, 60, 60) & 0xFFFFFFu, 0u) << "outside the planet";
  if (texture) D().Release(texture);
  if (glow) D().Release(glow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlPlanetTest,
    ::testing::Values(
        // 0x40 grey times the diffuse (blue at one half).
        PlanetCase{"no_glow", 0xFF404040u, 0, 0xFF404020u},
        // Plus red at half its strength.
        PlanetCase{"glow", 0xFF404040u, 0x80FF0000u, 0xFFC04020u},
        // A glow of alpha 0 adds nothing.
        PlanetCase{"clear_glow", 0xFF404040u, 0x00FF0000u, 0xFF404020u},
        // No texture: the diffuse alone.
        PlanetCase{"no_texture", 0, 0, 0xFFFFFF80u}),
    [](const ::testing::TestParamInfo<PlanetCase>& info) { return std::string(info.param.name); });

struct FlatCase {
  const char* name;
  float fade[2];  // c0.x and c0.y
  uint32_t expected;
};

class GlFlatLayerTest : public GlSkyProgramsTest, public ::testing::WithParamInterface<FlatCase> {};

// The flat layer: the second layer over the first by its alpha, blended
// over the picture by the coverage less the fade (depth times c0.x plus
// c0.y, here the same over the square).
TEST_P(GlFlatLayerTest, TheSecondLayerLiesOverTheFirstAndTheFadeThinsBoth) {
  const FlatCase& c = GetParam();
  StageScale(1.0f);
  // View rows: the identity; texture matrices of both layers the identity.
  Constant(168, 1, 0, 0, 0);
  Constant(169, 0, 1, 0, 0);
  Constant(170, 0, 0, 1, 0);
  for (uint32_t layer = 0; layer < 2; ++layer)
    for (uint32_t r = 0; r < 4; ++r) Constant(106 + 4 * layer + r, r == 0, r == 1, r == 2, r == 3);
  Constant(96, c.fade[0], c.fade[1], 0, 0);
  scene::Quad(D(), 0, 0, 640, 480, 0xFF202020u);
  const ResourceHandle first = Solid(0xFF0000FFu);
  const ResourceHandle second = Solid(0x80FF0000u);
  scene::AlphaBlend(D(), true);
  UsePrograms(ids::kFlatLayerVertexProgram, ids::kFlatLayerPixelProgram, WorldLayout());
  Stages(first, second);
  const std::vector<WorldVertex> square = Square(0xFFFFFFFFu);
  D().DrawVerticesUp(Primitive::kTriangleStrip, 4, square.data(), sizeof(WorldVertex));
  scene::AlphaBlend(D(), false);
  const std::vector<uint32_t> frame = Frame();
  EXPECT_TRUE(Near(At(frame, 320, 240) | 0xFF000000u, c.expected, 2)) << c.name << std::hex << " " << At(frame, 320, 240);
  EXPECT_TRUE(Near(At(frame, 60, 60) | 0xFF000000u, 0xFF202020u, 0)) << "outside the layer";
  D().Release(first);
  D().Release(second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlFlatLayerTest,
    ::testing::Values(
        // Red half over blue: (0x80, 0, 0x7F), whole coverage.
        FlatCase{"near", {0.0f, 0.0f}, 0xFF80007Fu},
        // A quarter faded: three quarters of it over the grey 0x20.
        FlatCase{"quarter_faded", {0.0f, 0.25f}, 0xFF680867u},
        // Depth 10 at 1/10 a unit: wholly faded, the grey left.
        FlatCase{"beyond_the_fade", {0.1f, 0.0f}, 0xFF202020u}),
    [](const ::testing::TestParamInfo<FlatCase>& info) { return std::string(info.param.name); });

// ---- Scenes with goldens ---------------------------------------------------------------

// The default dome as the sky builds it (four cells a side, ambient 0.2,
// intensity 1.5, no lights: every vertex 0x4A333333) under the default
// scattering with the sun overhead, seen along the horizon over a texture
// pale at its bottom row (the horizon) and deep blue at its top (the
// zenith): the texture times the baked colour plus the scattered light.
TEST_F(GlSkyProgramsTest, TheDefaultDomeSeenAlongTheHorizon) {
  const DomeSettings settings;
  ::DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(settings, nullptr, 0, &geometry));
  size_t other = 0;
  for (const ::DomeVertex& v : geometry.vertices) other += v.colour != 0x4A333333u;
  EXPECT_EQ(other, 0u) << "a vertex of the default dome is not 0x4A333333";
  float k[CSky::kScatterConstantCount][4];
  ComputeScatterConstants(ScatterSettings{}, k);
  for (uint32_t i = 0; i < CSky::kScatterConstantCount; ++i) D().SetVertexConstants(133 + i, k[i], 1);
  Constant(145, 0, -1, 0, 1);
  const std::vector<DomeVertex> triangles = DomeTriangles(geometry);
  StageScale(kDomeRange);
  const ResourceHandle texture = scene::MakeTexture(D(), f::kA8R8G8B8, 64, 64, [](uint32_t, uint32_t y) {
    const uint32_t pale = 2u * y;
    return 0xFF000000u | (60u + pale) << 16 | (90u + pale) << 8 | 255u;
  });
  UsePrograms(ids::kSkyDomeVertexProgram, 0, DomeLayout());
  D().SetRenderState(0x67, 1);  // the secondary colour added, as the dome draws
  scene::ModulateStage0(D());
  Stages(texture);
  D().DrawVerticesUp(Primitive::kTriangleList, static_cast<uint32_t>(triangles.size()), triangles.data(),
                     sizeof(DomeVertex));
  D().SetRenderState(0x67, 0);
  Stages(ResourceHandle{});
  const std::vector<uint32_t> frame = Frame();
  // Above the horizon every pixel is the dome, paler toward the horizon
  // than at the picture's top.
  size_t clear = 0;
  for (uint32_t y = 0; y < 236; y += 5)
    for (uint32_t x = 0; x < 640; x += 7) clear += (At(frame, x, y) & 0xFFFFFFu) == 0;
  EXPECT_EQ(clear, 0u) << "pixels above the horizon show no dome";
  for (uint32_t x : {40u, 320u, 600u}) {
    const uint32_t top = At(frame, x, 2), low = At(frame, x, 230);
    EXPECT_GT(Channel(top, 0), 40) << std::hex << top;
    EXPECT_GT(Channel(low, 8), Channel(top, 8)) << "paler toward the horizon at " << x << std::hex << " " << top
                                                << " " << low;
  }
  // Looking along the horizon with the sun overhead, the picture's halves
  // mirror each other.
  int asymmetric = 0;
  for (uint32_t y = 10; y < 230; y += 20)
    for (uint32_t x = 10; x < 320; x += 30) asymmetric += !Near(At(frame, x, y), At(frame, 639 - x, y), 3);
  EXPECT_EQ(asymmetric, 0);
  EXPECT_TRUE(MatchesGolden("effect_sky_dome", frame, 640, 480));
  D().Release(texture);
}

// The planet at elevation 90 degrees, straight overhead, seen from below
// (the camera looking up, the picture's top toward +z): the sphere as the
// sky builds it, placed and scaled by the planet's own matrix, a chequered
// texture with an orange glow at half strength. A round disc at the
// picture's centre, the clear colour about it.
TEST_F(GlSkyProgramsTest, APlanetOverheadAtElevationNinety) {
  std::vector<PlanetVertex> sphere;
  std::vector<uint16_t> indices;
  BuildPlanetGeometry(&sphere, &indices);
  ASSERT_EQ(sphere.size(), kPlanetVertices);
  ASSERT_EQ(indices.size(), kPlanetIndices);
  PlanetSettings planet;
  planet.elevation = 1.5707964f;
  planet.size = 0.05f;
  const float camera[3] = {0, 0, 0};
  const Matrix44 m = PlanetMatrix(planet, camera, kDomeRange, 1400.0f, false);
  // The staged rows: the scale and the place.
  for (uint32_t r = 0; r < 3; ++r) Constant(r, m.m[r], m.m[4 + r], m.m[8 + r], m.m[12 + r]);
  // Looking up +y: clip = (x, z, y / 2, y).
  Constant(171, 1, 0, 0, 0);
  Constant(172, 0, 0, 1, 0);
  Constant(173, 0, 0.5f, 0, 0);
  Constant(174, 0, 1, 0, 0);
  std::vector<WorldVertex> triangles;
  for (uint16_t index : indices) {
    const PlanetVertex& from = sphere[index];
    WorldVertex v{};
    std::memcpy(v.p, from.position, sizeof v.p);
    v.colour = 0xFFFFFFFFu;
    std::memcpy(v.uv0, from.uv, sizeof v.uv0);
    std::memcpy(v.uv1, from.uv, sizeof v.uv1);
    triangles.push_back(v);
  }
  const ResourceHandle texture = scene::MakeTexture(D(), f::kA8R8G8B8, 32, 32, [](uint32_t x, uint32_t y) {
    return (y / 4 + x / 8) % 2 == 0 ? 0xFFB0B0A8u : 0xFF707068u;
  });
  const ResourceHandle glow = Solid(0x80FF8000u);
  D().SetTextureStageState(0, scene::ts::kAddressU, 1);
  D().SetTextureStageState(0, scene::ts::kAddressV, 1);
  UsePrograms(ids::kPlanetVertexProgram, ids::kPlanetPixelProgram, WorldLayout());
  Stages(texture, glow);
  D().DrawVerticesUp(Primitive::kTriangleList, static_cast<uint32_t>(triangles.size()), triangles.data(),
                     sizeof(WorldVertex));
  Stages(ResourceHandle{});
  const std::vector<uint32_t> frame = Frame();
  // A radius of 0.05 x 1500 = 75 at 1400 away: 75 / 1400 x 320 = 17 pixels
  // across and 75 / 1400 x 240 = 13 down (the camera's view is 90 degrees
  // across the picture's width and its height alike).
  auto lit = [&](uint32_t x, uint32_t y) { return (At(frame, x, y) & 0xFFFFFFu) != 0; };
  ASSERT_TRUE(lit(320, 240)) << "no planet overhead";
  EXPECT_GT(Channel(At(frame, 320, 240), 16), Channel(At(frame, 320, 240), 0) + 40) << "the glow adds its orange";
  int left = 0, right = 0, up = 0, down = 0;
  while (left < 100 && lit(319 - left, 240)) ++left;
  while (right < 100 && lit(320 + right, 240)) ++right;
  while (up < 100 && lit(320, 239 - up)) ++up;
  while (down < 100 && lit(320, 240 + down)) ++down;
  EXPECT_NEAR(left + right, 34, 3);
  EXPECT_NEAR(up + down, 26, 3);
  EXPECT_NEAR(left, right, 1) << "the disc lies at the picture's centre";
  EXPECT_NEAR(up, down, 1);
  size_t outside = 0;
  for (uint32_t y = 0; y < 480; y += 4)
    for (uint32_t x = 0; x < 640; x += 4) {
      const int dx = static_cast<int>(x) - 320, dy = static_cast<int>(y) - 240;
      if (dx * dx + dy * dy > 22 * 22) outside += lit(x, y);
    }
  EXPECT_EQ(outside, 0u) << "the planet reaches past its disc";
  EXPECT_TRUE(MatchesGolden("effect_planet", frame, 640, 480));
  D().Release(texture);
  D().Release(glow);
}

// The flat layer scrolled by half a tile (u = 0.5 on the first layer's
// texture matrix) over a grey picture: the first layer's red left half and
// blue right half trade places across the square; the second layer, not
// scrolled, lays a half-clear white band over the middle rows.
TEST_F(GlSkyProgramsTest, TheFlatLayerScrolledToHalfATile) {
  StageScale(1.0f);
  Constant(168, 1, 0, 0, 0);
  Constant(169, 0, 1, 0, 0);
  Constant(170, 0, 0, 1, 0);
  // Both layers: u = x / 10 + 0.5, v = 0.5 - y / 10 over the square's
  // x and y of -5 to 5; the first scrolled by 0.5 in u.
  const float scroll[2] = {0.5f, 0.0f};
  for (uint32_t layer = 0; layer < 2; ++layer) {
    Constant(106 + 4 * layer, 0.1f, 0, 0, 0.5f + scroll[layer]);
    Constant(107 + 4 * layer, 0, -0.1f, 0, 0.5f);
    Constant(108 + 4 * layer, 0, 0, 1, 0);
    Constant(109 + 4 * layer, 0, 0, 0, 1);
  }
  Constant(96, 0, 0, 0, 0);
  scene::Quad(D(), 0, 0, 640, 480, 0xFF303030u);
  const ResourceHandle first = scene::MakeTexture(D(), f::kA8R8G8B8, 16, 16, [](uint32_t x, uint32_t) {
    return x < 8 ? 0xFFE02020u : 0xFF2020E0u;
  });
  const ResourceHandle second = scene::MakeTexture(D(), f::kA8R8G8B8, 16, 16, [](uint32_t, uint32_t y) {
    return y >= 6 && y < 10 ? 0x80FFFFFFu : 0x00FFFFFFu;
  });
  for (uint32_t s = 0; s < 2; ++s) {
    D().SetTextureStageState(s, scene::ts::kAddressU, 1);
    D().SetTextureStageState(s, scene::ts::kAddressV, 1);
  }
  scene::AlphaBlend(D(), true);
  UsePrograms(ids::kFlatLayerVertexProgram, ids::kFlatLayerPixelProgram, WorldLayout());
  Stages(first, second);
  const std::vector<WorldVertex> square = Square(0xFFFFFFFFu);
  D().DrawVerticesUp(Primitive::kTriangleStrip, 4, square.data(), sizeof(WorldVertex));
  scene::AlphaBlend(D(), false);
  Stages(ResourceHandle{});
  const std::vector<uint32_t> frame = Frame();
  // The square spans pixels 160 to 480 across and 120 to 360 down.
  EXPECT_TRUE(Near(At(frame, 200, 150) | 0xFF000000u, 0xFF2020E0u, 2)) << std::hex << At(frame, 200, 150);
  EXPECT_TRUE(Near(At(frame, 440, 150) | 0xFF000000u, 0xFFE02020u, 2)) << std::hex << At(frame, 440, 150);
  // The band: half white over the first layer.
  EXPECT_TRUE(Near(At(frame, 200, 240) | 0xFF000000u, 0xFF9090EFu, 2)) << std::hex << At(frame, 200, 240);
  EXPECT_TRUE(Near(At(frame, 60, 60) | 0xFF000000u, 0xFF303030u, 0)) << "outside the layer";
  EXPECT_TRUE(MatchesGolden("effect_flat_layer", frame, 640, 480));
  D().Release(first);
  D().Release(second);
}

// ---- The storm -------------------------------------------------------------------------

struct StormVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float t0[2];
  float t1[2];
  float t2[3];
};

VertexLayout StormLayout() {
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 4, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 16};
  layout.attributes[6] = {0, AttributeType::kFloat, 2, 20};
  layout.attributes[7] = {0, AttributeType::kFloat, 2, 28};
  layout.attributes[8] = {0, AttributeType::kFloat, 3, 36};
  return layout;
}

float Quantised(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }

struct StormCase {
  const char* name;
  uint8_t noise;
};

class GlStormTest : public GlSkyProgramsTest, public ::testing::WithParamInterface<StormCase> {};

// The storm over a white scene whose left half is near (depth word 0) and
// right half at the far plane (0xFFFFFF): near pixels keep the scene less
// the noise's share, far ones take the storm colour but for the depth
// shift's share of the scene.
TEST_P(GlStormTest, TheHazeThickensWithDepthAndNoise) {
  const StormCase& c = GetParam();
  scene::Quad(D(), 0, 0, 640, 480, 0xFFFFFFFFu);
  const ResourceHandle depth = DepthSurface(0, 0xFFFFFF);
  const ResourceHandle noise = D().CreateTexture({TextureKind::kVolume, 4, 4, 4, 1, f::kL8, 0}, nullptr, 0);
  {
    uint8_t* memory = D().ResourceMemory(noise);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, c.noise, D().ResourceBytes(noise));
    D().FlushCpuWrites(memory, D().ResourceBytes(noise));
  }
  const ResourceHandle back = D().GetFrameSurface(FrameBuffer::kBack);
  // The storm's definition routes no constant of its own (as the sky makes
  // its definitions); its constants are set before the program is
  // selected, as the storm's draw sets them.
  definition_.words[PixelDefinition::kConstant0Map] = 0xFFFFFFFFu;
  definition_.words[PixelDefinition::kConstant1Map] = 0xFFFFFFFFu;
  definition_.words[PixelDefinition::kFinalConstantMap] = 0xFFu;
  // The storm's defaults: depth scale, (0, 0, shift, density), the two
  // colours.
  const float c0[4] = {0.0f, 0.6f, 0.8f, 1.0f};
  const float c1[4] = {0.0f, 0.0f, 0.12f, 0.25f};
  const float c2[4] = {0.5382353f, 0.3235294f, 0.1117647f, 1.0f};
  const float c3[4] = {0.0f, 0.0f, 0.1960784f, 1.0f};
  D().SetPixelConstant(0, c0);
  D().SetPixelConstant(1, c1);
  D().SetPixelConstant(2, c2);
  D().SetPixelConstant(3, c3);
  // The whole screen, looking straight ahead: every vertex's gradient
  // weight 1 (color0); sets 0 and 1 in texels of the 64-square depth and the
  // 640 x 480 scene.
  std::vector<StormVertex> quad(4);
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i)
    quad[i] = {640 * corners[i][0], 480 * corners[i][1], 0.5f, 1.0f, 0xFF000000u,
               {64 * corners[i][0], 64 * corners[i][1]}, {640 * corners[i][0], 480 * corners[i][1]},
               {corners[i][0], corners[i][1], 0.25f}};
  UsePrograms(ids::kStormVertexProgram, ids::kStormPixelProgram, StormLayout());
  // The level's fog is on: the haze is drawn without it.
  D().SetRenderState(scene::rs::kFog, 1);
  Stages(depth, back, noise);
  D().DrawVerticesUp(Primitive::kTriangleStrip, 4, quad.data(), sizeof(StormVertex));
  D().SetRenderState(scene::rs::kFog, 0);
  Stages(ResourceHandle{});
  const std::vector<uint32_t> frame = Frame();
  const float n = static_cast<float>(c.noise) / 255.0f;
  const float density = Quantised(c1[3]), shift = Quantised(c1[2]);
  const float depth_weight = Quantised(c0[1]) + Quantised(c0[2]);
  for (const bool far : {false, true}) {
    float e = std::clamp(4.0f * depth_weight * (far ? 0.0f : 1.0f), -1.0f, 1.0f);
    e = std::clamp(e + shift, -1.0f, 1.0f);
    e = std::clamp(e - density * n, -1.0f, 1.0f);
    const float k = std::clamp(e, 0.0f, 1.0f);
    const uint32_t x = far ? 500 : 100;
    for (int i = 0; i < 3; ++i) {
      const float g = Quantised(c2[i]);
      const int expected = static_cast<int>(std::lround((k + (1.0f - k) * g) * 255.0f));
      EXPECT_NEAR(Channel(At(frame, x, 240), 16 - 8 * i), expected, 2)
          << c.name << (far ? " far" : " near") << " channel " << i << std::hex << " " << At(frame, x, 240);
    }
  }
  // The storm's default colours over the near and far halves.
  if (c.noise == 0) {
    EXPECT_TRUE(MatchesGolden("effect_storm", frame, 640, 480));
  }
  D().Release(back);
  D().Release(depth);
  D().Release(noise);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlStormTest,
                         ::testing::Values(StormCase{"no_noise", 0}, StormCase{"dense_noise", 255}),
                         [](const ::testing::TestParamInfo<StormCase>& info) { return std::string(info.param.name); });

// ---- The far plane ----------------------------------------------------------------------

// At the far plane the depth word is 0xFFFFFF, the last entry of the depth
// fog's table: a table that wraps would read its first entry again if the
// word rounded up to 2^24. Here the table holds 255 in its last column and
// 0 elsewhere; the left half lies short of the far plane (its word's top
// bytes 0xFE and 0xFF), the right half at it.
TEST_F(GlSkyProgramsTest, TheFarPlaneReadsTheDepthFogTablesLastEntry) {
  const ResourceHandle table =
      scene::MakeTexture(D(), f::kA8, 256, 256, [](uint32_t x, uint32_t) { return x == 255 ? 0xFF000000u : 0u; });
  const ResourceHandle depth = DepthSurface(0xFEFF80, 0xFFFFFF);
  scene::Quad(D(), 0, 0, 640, 480, 0xFFFFFFFFu);
  scene::AlphaBlend(D(), true);
  D().SetTextureStageState(1, scene::ts::kAddressU, 1);
  D().SetTextureStageState(1, scene::ts::kAddressV, 1);
  std::vector<scene::TlVertex> quad = scene::QuadVertices(0, 0, 640, 480, 0xFF000000u, 0, 0, 64, 64);
  D().LoadVertexProgram({ids::VertexTableProgram(0x20), 16, 0}, 0);
  D().SelectVertexProgram(0, scene::TlLayout());
  definition_.program_id = ids::kDepthFogPixelProgram;
  D().SetPixelShader(&definition_);
  Stages(depth, table);
  D().DrawVerticesUp(Primitive::kTriangleStrip, 4, quad.data(), sizeof(scene::TlVertex));
  scene::AlphaBlend(D(), false);
  Stages(ResourceHandle{});
  const std::vector<uint32_t> frame = Frame();
  // Just short of the far plane: entry 254, clear; at it: entry 255, the
  // whole fog colour (black).
  EXPECT_EQ(At(frame, 100, 240) & 0xFF, 0xFFu) << std::hex << At(frame, 100, 240);
  EXPECT_LE(static_cast<int>(At(frame, 500, 240) & 0xFF), 2) << std::hex << At(frame, 500, 240);
  D().Release(depth);
  D().Release(table);
}

}  // namespace sky_programs_test
}  // namespace platform
