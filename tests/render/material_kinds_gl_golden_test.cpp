// Materials of the sample level drawn by the OpenGL backend after the real
// start of "outpost", seen from a fixed camera and drawn by the level's own
// passes: one material of each kind on a quad queued in its own draw list,
// and the level's crate and wall meshes in its fixed-function material, each
// picture compared with its golden image.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "material_scene.h"
#include "platform/graphics/graphics_device.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/vorn_camera.h"
#include "render_golden_fixture.h"
#include "subset_node.h"

namespace {

class GlGoldenMaterialKindsTest : public GlGoldenRenderFixture {
 protected:
  void SetUp() override {
    GlGoldenRenderFixture::SetUp();
    if (!gl_.device) return;
    StartUp();
    EnterGame("outpost");
    // The scenes come after a second of the level's own frames.
    for (int i = 0; i < WarmFrames(); ++i) Frame(33);
    camera_ = StartedRenderer().MainCamera();
    ASSERT_NE(camera_, nullptr);
    saved_ = camera_->Local();
  }
  void TearDown() override {
    if (camera_ != nullptr) {
      camera_->Local() = saved_;
      camera_->UpdateView();
    }
    GlGoldenRenderFixture::TearDown();
  }
  // The main camera looking down along +x from `eye` with the given
  // forward's rise (rows: forward, up, right, eye).
  void Look(float eyeX, float eyeY, float forwardX, float forwardY) {
    Matrix44& frame = camera_->Local();
    const float rows[16] = {forwardX, forwardY, 0, 0, -forwardY, forwardX, 0, 0, 0, 0, 1, 0, eyeX, eyeY, 0, 1};
    for (int i = 0; i < 16; ++i) frame.m[i] = rows[i];
    camera_->UpdateView();
    StartedRenderer().UploadCameraConstants();
  }
  // The scene's nodes queued in their materials' lists, drawn by the level's
  // passes.
  std::vector<uint32_t> DrawnByTheLevelsPasses(uint32_t clear, const std::vector<VornObject*>& nodes,
                                               float eyeX, float eyeY, float forwardX, float forwardY) {
    return Picture(clear, [&] {
      Look(eyeX, eyeY, forwardX, forwardY);
      for (VornObject* node : nodes) StartedRenderer().QueueMeshSubset(node, 0);
      CLevelRender::Get().DrawPasses();
    });
  }

  virtual int WarmFrames() const { return 30; }

  VornCamera* camera_ = nullptr;
  Matrix44 saved_;
};

// The same scenes at once after the level's start.
class GlGoldenMaterialKindsAtStartTest : public GlGoldenMaterialKindsTest {
 protected:
  int WarmFrames() const override { return 0; }
};

TEST_F(GlGoldenMaterialKindsTest, EachKindOnAQuadThroughTheLevelsPasses) {
  for (const MaterialKindCase& c : kMaterialKindCases) {
    SCOPED_TRACE(c.material);
    const std::unique_ptr<SubsetNode> quad = KindOnAQuad(c);
    ASSERT_NE(quad, nullptr);
    // 4 m from the quad's centre, raised, looking down at it.
    const uint32_t clear = 0xFF203040u;
    const std::vector<uint32_t> frame = DrawnByTheLevelsPasses(clear, {&quad->node}, -3.2f, 2.4f, 0.8f, -0.6f);
    // The quad's middle is drawn, the corners of the screen keep the clear.
    EXPECT_NE(At(frame, 320, 240), clear) << std::hex << At(frame, 320, 240);
    EXPECT_EQ(At(frame, 4, 4), clear) << std::hex << At(frame, 4, 4);
    EXPECT_TRUE(platform::MatchesGolden(c.golden, frame, 640, 480));
  }
}

// A fixed-function material drawn first thing after the level's start goes
// through the camera of its own frame: the switch to the fixed-function
// pipeline sends the view and projection with the draw (they were left to the
// next entry, so a lone entry drew through whatever the device held, and the
// quad was missing from the picture).
TEST_F(GlGoldenMaterialKindsAtStartTest, AFixedFunctionQuadDrawsThroughItsOwnFramesCamera) {
  const MaterialKindCase* fixed = nullptr;
  for (const MaterialKindCase& c : kMaterialKindCases)
    if (std::string_view(c.kind) == "DeviceFixedFunctionMaterial") fixed = &c;
  ASSERT_NE(fixed, nullptr);
  const std::unique_ptr<SubsetNode> quad = KindOnAQuad(*fixed);
  ASSERT_NE(quad, nullptr);
  const uint32_t clear = 0xFF203040u;
  const std::vector<uint32_t> frame = DrawnByTheLevelsPasses(clear, {&quad->node}, -3.2f, 2.4f, 0.8f, -0.6f);
  EXPECT_NE(At(frame, 320, 240), clear) << std::hex << At(frame, 320, 240);
  EXPECT_TRUE(platform::MatchesGolden(fixed->golden, frame, 640, 480));
}

// The fixed-function kind honours the tint its entry was queued with (a
// world marker's colour, as the command cursor's ring has it): the quad
// queued under a green tint keeps its green and loses its red and blue; the
// next entry, queued under white, is drawn as before.
TEST_F(GlGoldenMaterialKindsAtStartTest, AFixedFunctionQuadTakesTheTintItWasQueuedWith) {
  const MaterialKindCase* fixed = nullptr;
  for (const MaterialKindCase& c : kMaterialKindCases)
    if (std::string_view(c.kind) == "DeviceFixedFunctionMaterial") fixed = &c;
  ASSERT_NE(fixed, nullptr);
  const std::unique_ptr<SubsetNode> quad = KindOnAQuad(*fixed);
  ASSERT_NE(quad, nullptr);
  const uint32_t clear = 0xFF203040u;
  const std::vector<uint32_t> plain = DrawnByTheLevelsPasses(clear, {&quad->node}, -3.2f, 2.4f, 0.8f, -0.6f);
  const std::vector<uint32_t> tinted = Picture(clear, [&] {
    Look(-3.2f, 2.4f, 0.8f, -0.6f);
    CRenderer& r = StartedRenderer();
    const uint32_t saved = r.TintColour();
    r.SetTintColour(0xFF00FF00u);
    r.QueueMeshSubset(&quad->node, 0);
    r.SetTintColour(saved);
    CLevelRender::Get().DrawPasses();
  });
  const uint32_t p = At(plain, 320, 240), t = At(tinted, 320, 240);
  ASSERT_NE(p, clear);
  auto channel = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFFu); };
  EXPECT_GT(channel(p, 16), 0x20) << std::hex << p;
  EXPECT_LT(channel(t, 16), channel(p, 16) / 4 + 4) << std::hex << t << " over " << p;
  EXPECT_LT(channel(t, 0), channel(p, 0) / 4 + 4) << std::hex << t << " over " << p;
  EXPECT_NEAR(channel(t, 8), channel(p, 8), 2) << std::hex << t << " over " << p;
  // The tint leaves nothing behind: the plain quad again is the golden.
  EXPECT_TRUE(platform::MatchesGolden(fixed->golden,
                                      DrawnByTheLevelsPasses(clear, {&quad->node}, -3.2f, 2.4f, 0.8f, -0.6f), 640, 480));
}

// The level's back-buffer copy keeps of the picture what its alpha says and
// mixes in the fog colour for the rest, clearing the alpha: a picture cleared
// red at alpha 0x40 under a green fog comes out a quarter red, three quarters
// green.
TEST_F(GlGoldenMaterialKindsAtStartTest, TheBackBufferCopyMixesTheFogColourByThePicturesAlpha) {
  constexpr uint32_t kFogColourState = 0x8A;  // the device's fog colour
  const std::vector<uint32_t> frame = Picture(0x40FF0000u, [] {
    platform::GraphicsDevice().SetRenderState(kFogColourState, 0xFF00FF00u);
    CLevelRender::Get().DrawBackBufferQuad();
  });
  for (const auto& [x, y] : {std::pair{4u, 4u}, std::pair{320u, 240u}, std::pair{635u, 475u}}) {
    const uint32_t p = frame[y * 640 + x];
    EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 64, 2) << x << "," << y << std::hex << " " << p;
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 191, 2) << x << "," << y << std::hex << " " << p;
    EXPECT_EQ(p & 0xFF, 0u) << x << "," << y;
  }
}

// The level's static sample meshes (the crate's box and the wall's) in the
// level's fixed-function material: the crate before the wall, which is
// turned to face the camera.
TEST_F(GlGoldenMaterialKindsTest, TheSampleMeshesInAFixedFunctionMaterial) {
  CMaterial* material = PackageMaterialNamed("sign_mtl");
  ASSERT_NE(material, nullptr);
  EXPECT_STREQ(MaterialKindName(material), "DeviceFixedFunctionMaterial");
  std::vector<std::unique_ptr<SubsetNode>> meshes;
  struct Placed {
    const char* node;
    float rows[16];
  };
  const Placed placed[] = {
      {"crate_whole", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1.5f, 1}},
      {"wall", {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, 0, 0.5f, 1}},
  };
  std::vector<VornObject*> nodes;
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.node);
    VornMesh* mesh = PackageMeshOn(p.node);
    ASSERT_NE(mesh, nullptr);
    CRenderPrimitive* primitive = mesh->GetPrimitive(0);
    ASSERT_NE(primitive, nullptr);
    primitive->AddRef();
    material->AddRef();
    meshes.push_back(std::make_unique<SubsetNode>(primitive, material));
    for (int i = 0; i < 16; ++i) meshes.back()->node.world.m[i] = p.rows[i];
    nodes.push_back(&meshes.back()->node);
  }
  // 8.5 m back from the crate, raised, looking slightly down.
  const uint32_t clear = 0xFF203040u;
  const std::vector<uint32_t> frame = DrawnByTheLevelsPasses(clear, nodes, -8.0f, 3.0f, 0.9363292f, -0.3511234f);
  EXPECT_GT(Differing(frame, 0, 0, 640, 480, clear), 640u * 480u / 50u);
  EXPECT_TRUE(platform::MatchesGolden("meshes_fixed_function", frame, 640, 480));
}

}  // namespace
