// Golden images of the OpenGL backend in 3-D: material shaders drawn by the
// programs generated from their feature words (each lighting mode, the
// base, specular, additive light and modulating passes with one to four
// lights, tint and fade, fog, packed positions in an odd stride, quad lists
// and a skinned chain), on llvmpipe, each compared with its PNG under
// goldens/, with sampled pixels checked besides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "effects/impacts/decal_buffer.h"
#include "golden_image.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/gl/gl_compile.h"
#include "platform/graphics/gl/gl_feature_programs.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/shader_table_rows.h"
#include "scene_2d.h"
#include "scene_3d.h"
#include "software_gl.h"

namespace platform {
namespace {

using namespace scene3d;
namespace f = device_format;

constexpr uint32_t kClear = 0xFF182030u;

class GlGolden3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    IGraphicsDevice& d = D();
    d.Clear(kClearColour | kClearDepth | kClearStencil, kClear, 1.0f, 0);
    Prepare3D(d);
    SetCamera(d, {0.0f, 3.5f, -9.0f}, {0.0f, 0.6f, 0.0f});
    SetSun(d, {0.5f, -0.7f, 0.6f}, {0.8f, 0.75f, 0.7f}, {0.2f, 0.2f, 0.25f});
    SetObjectColour(d, 1, 1, 1, 1);
    checker_ = scene::MakeTexture(d, f::kA8R8G8B8, 32, 32, [](uint32_t x, uint32_t y) {
      return ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xFF705030u;
    });
    light_map_ = scene::MakeTexture(d, f::kA8R8G8B8, 16, 16, [](uint32_t x, uint32_t) {
      const uint32_t g = 40 + x * 5;
      return 0xFF000000u | g << 16 | g << 8 | g;
    });
    grey_ = scene::MakeTexture(d, f::kA8R8G8B8, 4, 4, [](uint32_t, uint32_t) { return 0xFF808080u; });
    buffers_ = std::make_unique<Buffers>(d);
  }
  void TearDown() override {
    if (!gl_.device) return;
    buffers_.reset();
    for (ResourceHandle h : {checker_, light_map_, grey_}) D().Release(h);
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a scene broke a device rule";
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) {
    return frame[y * 640 + x] | 0xFF000000u;
  }
  void Textures(ResourceHandle t0, ResourceHandle t1 = {}) {
    D().SetTexture(0, t0, 0);
    D().SetTexture(1, t1, 0);
    D().SetTexture(2, ResourceHandle{}, 0);
    D().SetTexture(3, ResourceHandle{}, 0);
  }
  // A box of `word` at `world`.
  void Box(uint32_t word, const Matrix& world, float hx = 0.8f, float hy = 0.8f, float hz = 0.8f,
           uint32_t colour = 0xFFFFFFFFu) {
    UseFeatureWord(D(), word, BoxLayout());
    StageMatrix(D(), 0, world);
    DrawBox(D(), *buffers_, BoxVertices(hx, hy, hz, colour));
  }
  void Floor() {
    Textures(checker_);
    Box(0x00200010, Translation(0, -0.05f, 2.0f), 7.0f, 0.05f, 6.0f);
  }
  // The four lighting modes in a row: unlit, lit (M = 0 and 1), light-mapped.
  void LightingModes() {
    Floor();
    const uint32_t words[4] = {0x00200013, 0x00200010, 0x00200011, 0x00200112};
    for (int i = 0; i < 4; ++i) {
      Textures(checker_, i == 3 ? light_map_ : ResourceHandle{});
      Box(words[i], Multiply(RotationY(0.5f), Translation(-4.5f + 3.0f * i, 0.8f, 0)));
    }
  }

  SoftwareGl gl_;
  ResourceHandle checker_, light_map_, grey_;
  std::unique_ptr<Buffers> buffers_;
};

TEST_F(GlGolden3DTest, EachLightingMode) {
  LightingModes();
  const std::vector<uint32_t> frame = scene::Frame(D());
  EXPECT_EQ(At(frame, 2, 2), kClear | 0xFF000000u);
  EXPECT_TRUE(MatchesGolden("feature_modes", frame, 640, 480));
  EXPECT_EQ(D().GeneratedProgramCount(), 4u);  // the floor shares the lit box's word
  EXPECT_TRUE(D().NamedFeatureWords().empty());
}

TEST_F(GlGolden3DTest, LinearFogFadesWithDistance) {
  IGraphicsDevice& d = D();
  const float start = 6.0f, end = 16.0f;
  uint32_t start_bits, end_bits;
  std::memcpy(&start_bits, &start, 4);
  std::memcpy(&end_bits, &end, 4);
  d.SetRenderState(scene::rs::kFog, 1);
  d.SetRenderState(0x5D, 3);  // linear
  d.SetRenderState(0x5E, start_bits);
  d.SetRenderState(0x5F, end_bits);
  d.SetRenderState(0x8A, 0xFF8090A0u);
  LightingModes();
  const std::vector<uint32_t> frame = scene::Frame(D());
  // The floor's far edge lies beyond the fog's end: the fog colour alone.
  EXPECT_TRUE(Near(At(frame, 320, 198), 0xFF8090A0u, 2));
  // Nearer, the floor shows through.
  EXPECT_FALSE(Near(At(frame, 320, 350), 0xFF8090A0u, 16));
  EXPECT_TRUE(MatchesGolden("feature_fog", frame, 640, 480));
}

TEST_F(GlGolden3DTest, AFaceTurnedToTheSunTakesAmbientAndSun) {
  IGraphicsDevice& d = D();
  // The camera looks down the z axis at the face z = -1 of a box; the sun
  // shines straight at that face.
  SetCamera(d, {0, 0, -5}, {0, 0, 0});
  SetSun(d, {0, 0, 1}, {0.5f, 0.25f, 0.125f}, {0.25f, 0.25f, 0.25f});
  SetObjectColour(d, 1, 0.5f, 1, 1);
  Textures(grey_);
  Box(0x00200013, Translation(-1.2f, 0, 0), 1, 1, 1);  // unlit
  Box(0x00200010, Translation(1.2f, 0, 0), 1, 1, 1);   // lit
  const std::vector<uint32_t> frame = scene::Frame(d);
  // Unlit: grey x object colour; lit: also x (ambient + sun).
  const uint32_t unlit = At(frame, 320 - 110, 240), lit = At(frame, 320 + 110, 240);
  EXPECT_TRUE(Near(unlit, 0xFF804080u, 2));
  EXPECT_TRUE(Near(lit, 0xFF602030u, 3)) << std::hex << lit;
}

// The opaque lists as the level draws them: the light first (type 1:
// ambient and sun, or the light map), the lights added one to four at a time
// (type 2), then the textures multiplied in (type 3 over the colour, or
// with lit8 times the screen copy); besides them a tinted box fading at half
// alpha in the base pass (type 0).
TEST_F(GlGolden3DTest, PassesAndLightCounts) {
  IGraphicsDevice& d = D();
  Floor();
  auto blend = [&](uint32_t source, uint32_t destination) {
    d.SetRenderState(scene::rs::kBlendEnable, 1);
    d.SetRenderState(scene::rs::kSrcBlend, source);
    d.SetRenderState(scene::rs::kDestBlend, destination);
  };
  // Front row: ambient only, then one to four lights (red, green, blue,
  // white), then the checker multiplied in.
  SetSun(d, {0.5f, -0.7f, 0.6f}, {0, 0, 0}, {0.15f, 0.15f, 0.15f});
  Matrix at[4];
  Textures(ResourceHandle{});
  for (int i = 0; i < 4; ++i) {
    at[i] = Translation(-4.5f + 3.0f * i, 0.8f, 0);
    Box(0x10000000, at[i]);
  }
  blend(1, 1);
  d.SetRenderState(scene::rs::kZWrite, 0);
  const Vec3 colours[4] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.6f, 0.6f, 0.6f}};
  const Vec3 offsets[4] = {{-1.2f, 1.2f, -1.5f}, {1.2f, 1.2f, -1.5f}, {0, 2.0f, -1.5f}, {0, 0.3f, -2.0f}};
  for (uint32_t n = 1; n <= 4; ++n) {
    const float x = at[n - 1].m[12];
    for (uint32_t i = 0; i < n; ++i)
      SetLight(d, i, {x + offsets[i][0], 0.8f + offsets[i][1], offsets[i][2]}, 4.0f, colours[i]);
    Box(0x20000004 | n << 16, at[n - 1]);
  }
  blend(0x306, 0);
  Textures(checker_);
  for (int i = 0; i < 4; ++i) Box(0x30000010, at[i]);
  d.SetRenderState(scene::rs::kBlendEnable, 0);
  d.SetRenderState(scene::rs::kZWrite, 1);

  // Back row: a light-mapped box (the light map on stage 2), a vertex-lit
  // box whose texture takes the screen copy (lit8), and the fading box.
  SetSun(d, {0.5f, -0.7f, 0.6f}, {0.8f, 0.75f, 0.7f}, {0.2f, 0.2f, 0.25f});
  const Matrix back[3] = {Translation(-3.5f, 0.8f, 4.0f), Translation(0, 0.8f, 4.0f),
                          Translation(3.5f, 0.8f, 4.0f)};
  d.SetTexture(0, ResourceHandle{}, 0);
  d.SetTexture(2, light_map_, 0);
  Box(0x10000102, back[0]);
  d.SetTexture(2, ResourceHandle{}, 0);
  blend(0x306, 0);
  d.SetRenderState(scene::rs::kZWrite, 0);
  Textures(checker_);
  Box(0x30000010, back[0]);
  d.SetRenderState(scene::rs::kBlendEnable, 0);
  d.SetRenderState(scene::rs::kZWrite, 1);
  Textures(ResourceHandle{});
  Box(0x10000000, back[1]);
  Textures(checker_, d.GetFrameSurface(FrameBuffer::kBack));
  Box(0x30000018, back[1]);
  Textures(checker_);
  blend(0x302, 0x303);
  SetObjectColour(d, 1.0f, 0.4f, 0.4f, 0.5f);
  Box(0x00200090, back[2]);
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(MatchesGolden("feature_passes", frame, 640, 480));
  EXPECT_TRUE(D().NamedFeatureWords().empty());
}

// Words of the shadow volumes and the projected glow are drawn by their own
// generated programs, never skipped or named.
TEST_F(GlGolden3DTest, ShadowAndGlowWordsAreDrawn) {
  IGraphicsDevice& d = D();
  Textures(grey_);
  Box(0x40000004, Translation(0, 0.8f, 0), 1.5f, 1.5f, 1.5f);
  Box(0x01000020, Translation(0, 0.8f, 0), 1.5f, 1.5f, 1.5f);
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(D().NamedFeatureWords().empty());
  EXPECT_EQ(D().GeneratedProgramCount(), 2u);
  EXPECT_FALSE(Near(At(frame, 320, 260), kClear | 0xFF000000u, 8));
  EXPECT_EQ(D().UndrawnFeatureBits(0x40000004u), 0u);
}

// Packed positions, byte normals and 16-bit coordinates in a 17-byte
// vertex; a floor drawn as a quad list; a chain of three boxes skinned to
// three staged matrices in a fixed pose.
TEST_F(GlGolden3DTest, PackedPositionsQuadListsAndASkinnedChain) {
  IGraphicsDevice& d = D();
  // The quad-list floor: 8 x 6 tiles.
  {
    std::vector<BoxVertex> quads;
    for (int z = 0; z < 6; ++z)
      for (int x = 0; x < 8; ++x) {
        const float x0 = -7.0f + 1.75f * x, z0 = -2.0f + 1.5f * z;
        const uint32_t colour = ((x + z) & 1) ? 0xFFC0C0C0u : 0xFF606080u;
        const float corners[4][2] = {{x0, z0}, {x0 + 1.75f, z0}, {x0 + 1.75f, z0 + 1.5f}, {x0, z0 + 1.5f}};
        for (const auto& c : corners) {
          BoxVertex v{};
          v.p[0] = c[0];
          v.p[2] = c[1];
          v.n[1] = 1;
          v.colour = colour;
          quads.push_back(v);
        }
      }
    Textures(ResourceHandle{});
    UseFeatureWord(d, 0x00200010, BoxLayout());
    StageMatrix(d, 0, Matrix{});
    buffers_->Bind(quads.data(), quads.size() * sizeof(BoxVertex), sizeof(BoxVertex));
    d.DrawVertices(Primitive::kQuadList, 0, static_cast<uint32_t>(quads.size()));
  }
  // The packed box: positions scaled by 2^(7 - 5) = 4.
  {
    const float scale = 4.0f;
    const float sel[4] = {scale, 0, 0, 0};
    d.SetVertexConstants(155, sel, 1);
    std::vector<uint8_t> bytes;
    for (const BoxVertex& v : BoxVertices(0.9f, 0.9f, 0.9f, 0xFFFFFFFFu)) {
      uint8_t vertex[17];
      for (int k = 0; k < 3; ++k) {
        const int16_t p = static_cast<int16_t>(std::lround(v.p[k] / scale * 32767.0f));
        std::memcpy(vertex + 2 * k, &p, 2);
        vertex[6 + k] = static_cast<uint8_t>(std::lround((v.n[k] + 1.0f) * 127.5f));
      }
      const uint32_t colour = 0xFFFFFFFFu;
      std::memcpy(vertex + 9, &colour, 4);
      for (int k = 0; k < 2; ++k) {
        const int16_t t = static_cast<int16_t>(std::lround(v.uv0[k] * 2047.96875f - 0.5f));
        std::memcpy(vertex + 13 + 2 * k, &t, 2);
      }
      bytes.insert(bytes.end(), vertex, vertex + 17);
    }
    VertexLayout packed;
    packed.attributes[0] = {0, AttributeType::kShortNormalized, 3, 0};
    packed.attributes[1] = {0, AttributeType::kUByteNormalized, 3, 6};
    packed.attributes[2] = {0, AttributeType::kColour, 4, 9};
    packed.attributes[6] = {0, AttributeType::kShort, 2, 13};
    Textures(checker_);
    UseFeatureWord(d, 0x00200010, packed);
    StageMatrix(d, 0, Multiply(RotationY(0.7f), Translation(-3.5f, 0.9f, 1.0f)));
    buffers_->Bind(bytes.data(), bytes.size(), 17);
    const std::vector<uint16_t> indices = BoxIndices();
    d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
    const float one[4] = {1, 0, 0, 0};
    d.SetVertexConstants(155, one, 1);
  }
  // The skinned chain: each segment 1 high on its own matrix; the lower
  // vertices of segments 1 and 2 are shared half and half with the segment
  // below, so the joints bend smoothly.
  {
    struct SkinVertex {
      BoxVertex v;
      uint8_t weights[2];
      uint8_t bones[3];
    };
    static_assert(sizeof(BoxVertex) == 44);
    constexpr uint32_t kStride = 49;  // odd: weights and matrix numbers follow the vertex unpadded
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> indices;
    for (uint8_t segment = 0; segment < 3; ++segment) {
      const std::vector<BoxVertex> box = BoxVertices(0.35f, 0.5f, 0.35f, 0xFFFFFFFFu);
      for (const uint16_t i : BoxIndices())
        indices.push_back(static_cast<uint16_t>(i + segment * box.size()));
      for (BoxVertex v : box) {
        v.p[1] += 0.5f;
        const bool lower = v.p[1] < 0.5f && segment > 0;
        const uint8_t below = static_cast<uint8_t>(segment > 0 ? segment - 1 : 0);
        const uint8_t extra[5] = {static_cast<uint8_t>(lower ? 128 : 255),
                                  static_cast<uint8_t>(lower ? 127 : 0), segment, below, segment};
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), raw, raw + sizeof v);
        bytes.insert(bytes.end(), extra, extra + 5);
      }
    }
    VertexLayout skin = BoxLayout();
    skin.attributes[12] = {0, AttributeType::kUByteNormalized, 2, 44};
    skin.attributes[13] = {0, AttributeType::kUByteNormalized, 3, 46};
    Textures(grey_);
    UseFeatureWord(d, 0x00200010, skin);
    Matrix bone = Translation(3.0f, 0, 1.0f);
    for (uint32_t k = 0; k < 3; ++k) {
      StageMatrix(d, k, bone);
      bone = Multiply(Multiply(RotationZ(0.45f), Translation(0, 1.0f, 0)), bone);
    }
    buffers_->Bind(bytes.data(), bytes.size(), kStride);
    d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
  }
  const std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_TRUE(MatchesGolden("feature_geometry", frame, 640, 480));
}

// Decals: the decal program maps the packed coordinates back and fades each
// decal by the level its u carries, fully drawn when new (15), about half at
// level 0 and all but gone at -15, over a black clear.
TEST_F(GlGolden3DTest, DecalsFadeByTheLevelTheirCoordinatesCarry) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour | kClearDepth, 0xFF000000u, 1.0f, 0);
  SetCamera(d, {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
  const ResourceHandle white =
      scene::MakeTexture(d, f::kA8R8G8B8, 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
  Textures(white);
  scene::AlphaBlend(d, true);
  d.SetRenderState(scene::rs::kZWrite, 0);
  static PixelDefinition definition;
  definition.program_id = shader_program::PixelTableProgram(0x0F);
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 3, 0};
  layout.attributes[6] = {0, AttributeType::kShort, 2, 12};
  d.SetShaderFeatures(0x60000000u);
  d.LoadVertexProgram({shader_program::kDecalVertexProgram, 15, 0}, 0);
  d.SelectVertexProgram(0, layout);
  d.SetPixelShader(&definition);
  StageMatrix(d, 0, Matrix{});
  struct Case {
    int32_t fadeSteps;  // from the new level 15
    float x;            // the quad's centre
    uint32_t grey;      // the drawn value over black
  };
  // The fade is linear in the level: (level + 16) / 31 of the texture.
  const Case cases[] = {{0, -2.2f, 255}, {15, 0.0f, 132}, {30, 2.2f, 8}};
  std::vector<DecalVertex> quads;
  for (const Case& c : cases) {
    const float corners[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
    for (const auto& k : corners) {
      const float u = (k[0] + 0.8f) / 1.6f, v = (k[1] + 0.8f) / 1.6f;
      const int16_t packed = PackDecalU(u);
      quads.push_back({c.x + k[0], k[1], 0.0f, static_cast<int16_t>(packed - 2048 * c.fadeSteps), PackDecalV(v)});
    }
  }
  buffers_->Bind(quads.data(), quads.size() * sizeof(DecalVertex), sizeof(DecalVertex));
  d.DrawVertices(Primitive::kQuadList, 0, static_cast<uint32_t>(quads.size()));
  const std::vector<uint32_t> frame = scene::Frame(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fadeSteps);
    // The quad's centre on the screen: 4:3 at 60 degrees high, 6 away.
    const float across = c.x / (6.0f * std::tan(0.5235988f) / 0.75f);
    const auto x = static_cast<uint32_t>(320.0f + across * 320.0f);
    const uint32_t pixel = At(frame, x, 240);
    for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFFu), static_cast<int>(c.grey), 3);
  }
  scene::AlphaBlend(d, false);
  D().Release(white);
}

// A palette mesh: the pieces' matrices staged in one upload, each vertex
// follows the piece its diffuse alpha names. Piece 1 lifts its box to the
// upper half of the picture; nothing of it stays at piece 0's place.
TEST_F(GlGolden3DTest, APaletteMeshsVerticesFollowTheirPieces) {
  IGraphicsDevice& d = D();
  d.Clear(kClearColour | kClearDepth, 0xFF000000u, 1.0f, 0);
  SetCamera(d, {0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
  Textures(ResourceHandle{});
  std::vector<BoxVertex> pieces;
  for (uint32_t piece = 0; piece < 2; ++piece)
    for (BoxVertex v : BoxVertices(0.5f, 0.5f, 0.5f, 0x00FFFFFFu | piece << 24)) {
      v.p[0] += piece == 0 ? -1.5f : 1.5f;
      pieces.push_back(v);
    }
  std::vector<uint16_t> indices;
  for (uint16_t piece = 0; piece < 2; ++piece)
    for (uint16_t i : BoxIndices()) indices.push_back(static_cast<uint16_t>(i + 24 * piece));
  UseFeatureWord(d, 0x00200013, BoxLayout());
  const Matrix place[2] = {Matrix{}, Translation(0.0f, 1.5f, 0.0f)};
  float rows[24];
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) rows[k * 12 + r * 4 + c] = place[k].m[c * 4 + r];
  d.SetVertexConstants(0, rows, 6);
  buffers_->Bind(pieces.data(), pieces.size() * sizeof(BoxVertex), sizeof(BoxVertex));
  d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
  const std::vector<uint32_t> frame = scene::Frame(d);
  // Screen centres of the boxes: x = +-1.5 at 6 away, piece 1 raised 1.5.
  const float across = 1.5f * 0.75f / (6.0f * std::tan(0.5235988f));
  const float up = 1.5f / (6.0f * std::tan(0.5235988f));
  const auto left = static_cast<uint32_t>(320.0f - across * 320.0f);
  const auto right = static_cast<uint32_t>(320.0f + across * 320.0f);
  const auto raised = static_cast<uint32_t>(240.0f - up * 240.0f);
  EXPECT_EQ(At(frame, left, 240), 0xFFFFFFFFu) << "piece 0 where it was put";
  EXPECT_EQ(At(frame, right, raised), 0xFFFFFFFFu) << "piece 1 on its own matrix";
  EXPECT_EQ(At(frame, right, 240), 0xFF000000u) << "nothing of piece 1 on piece 0's matrix";
}

// An index past the vertex block is refused whole by the device, never read
// past the buffer; the next draw goes on.
TEST_F(GlGolden3DTest, AnIndexPastTheVerticesIsRefused) {
  IGraphicsDevice& d = D();
  Textures(grey_);
  UseFeatureWord(d, 0x00200013, BoxLayout());
  StageMatrix(d, 0, Translation(0, 0.8f, 0));
  const std::vector<BoxVertex> box = BoxVertices(1, 1, 1, 0xFFFFFFFFu);
  buffers_->Bind(box.data(), box.size() * sizeof(BoxVertex), sizeof(BoxVertex));
  std::vector<uint16_t> indices = BoxIndices();
  indices[5] = static_cast<uint16_t>(box.size());
  const uint32_t before = D().Recorder().ViolationCount();
  d.DrawIndexedVertices(Primitive::kTriangleList, static_cast<uint32_t>(indices.size()), indices.data());
  EXPECT_EQ(D().Recorder().ViolationCount(), before + 1);
  std::vector<uint32_t> frame = scene::Frame(d);
  EXPECT_EQ(At(frame, 320, 300), kClear | 0xFF000000u) << "the refused draw drew";
  D().Recorder().ClearViolations();
}

// A word with a bit the generator does not know is named once and drawn
// without it.
TEST_F(GlGolden3DTest, AWordWithAnUnknownBitIsNamedAndDrawnWithoutIt) {
  IGraphicsDevice& d = D();
  Textures(grey_);
  SetObjectColour(d, 1, 1, 1, 1);
  Box(0x00202013, Translation(0, 0.8f, 0), 1.5f, 1.5f, 1.5f);
  Box(0x00202013, Translation(0, 0.8f, 0), 1.5f, 1.5f, 1.5f);
  const std::vector<uint32_t> frame = scene::Frame(d);
  ASSERT_EQ(D().NamedFeatureWords().size(), 1u);
  EXPECT_EQ(*D().NamedFeatureWords().begin(), 0x00202013u);
  EXPECT_EQ(GlUnknownFeatureBits(0x00202013u), 0x00002000u);
  EXPECT_TRUE(Near(At(frame, 320, 260), 0xFF808080u, 2));
}

// Every word of types 0 to 4 the shader tables hold builds a program, for
// float and for packed, skinned inputs (each distinct source compiled once).
TEST_F(GlGolden3DTest, EveryTableWordBuildsAProgram) {
  std::set<uint32_t> words;
  for (const shader_tables::PrecreatedShader& row : shader_tables::kPrecreatedShaders)
    if (GlGeneratesFeatureWord(row.flags))
      words.insert(row.flags & GlKnownFeatureBits(row.flags));
  ASSERT_GT(words.size(), 100u);
  const GlSamplerKind kinds[4] = {GlSamplerKind::k2D, GlSamplerKind::k2D, GlSamplerKind::kCube,
                                  GlSamplerKind::kVolume};
  // The word is named in a comment at the top of each source: drop it so
  // that words drawn alike share their source.
  auto body = [](std::string source) {
    const size_t at = source.find("// Feature word");
    return at == std::string::npos ? source : source.erase(at, source.find('\n', at) - at);
  };
  std::set<std::string> vertex, fragment;
  for (uint32_t word : words) {
    for (uint8_t inputs : {uint8_t{kGlHasNormal | kGlSecondSet},
                           uint8_t{kGlPackedPosition | kGlByteNormal | kGlHasNormal | kGlSkinned}})
      vertex.insert(body(GlFeatureVertexSource(word, inputs)));
    fragment.insert(body(GlFeatureFragmentSource(word, kinds)));
  }
  std::vector<GLuint> vs, fs;
  for (const std::string& source : vertex) {
    std::string log;
    vs.push_back(CompileGlShader(GL_VERTEX_SHADER, source, &log));
    EXPECT_NE(vs.back(), 0u) << source.substr(0, 200) << log;
  }
  for (const std::string& source : fragment) {
    std::string log;
    fs.push_back(CompileGlShader(GL_FRAGMENT_SHADER, source, &log));
    EXPECT_NE(fs.back(), 0u) << source.substr(0, 200) << log;
  }
  // Each part links with one of the other kind.
  for (size_t i = 0; i < std::max(vs.size(), fs.size()); ++i) {
    const GLuint v = vs[std::min(i, vs.size() - 1)], f = fs[std::min(i, fs.size() - 1)];
    if (v == 0 || f == 0) continue;
    std::string log;
    const GLuint program = LinkGlProgram(v, f, &log);
    EXPECT_NE(program, 0u) << log;
    glDeleteProgram(program);
  }
  for (GLuint s : vs) glDeleteShader(s);
  for (GLuint s : fs) glDeleteShader(s);
}

}  // namespace
}  // namespace platform
