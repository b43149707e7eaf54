/*
 * Draws debug shapes on a headless device that records its calls, then checks which primitive type
 * and how many vertices reached it. The fixture puts its own device and renderer in the global
 * slots and restores the former ones after the test. A test calls a shape function and then
 * Draws(), which reads the record and empties it, so the next check starts from nothing. Further
 * tests cover the depth conversion, the culling limits at the viewport's edges, the points of a
 * circle and the remaking of materials after a shutdown.
 */
#include "render/debug_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics/headless_graphics_device.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    camera_ = renderer_->CreateCamera(1.0f, 1.0f, 100.0f, 1.0f);
    const int32_t viewport[4] = {0, 0, 640, 480};
    // With the origin at 0, 0 the right edge is 640 and the bottom 480, the limits that the
    // culling cases are measured against.
    std::memcpy(camera_->viewport, viewport, sizeof viewport);
    // Recording is cleared last, so calls made while the renderer and camera were set up do not
    // show in a test's first count.
    device_.SetRecordCalls(true);
    device_.ClearCalls();
  }
  void TearDown() override {
    // The shared materials and primitive go first, while the renderer and device they were made
    // with are still installed.
    CDebugDraw::Shutdown();
    camera_->Release();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    // The global slot changes before the renderer is destroyed, so it is not left pointing at a
    // freed object.
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  // The draws since the last call: {primitive type, vertex count}.
  std::vector<std::pair<uint32_t, uint32_t>> Draws() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const platform::DeviceCall& call : device_.Calls())
      if (call.op == platform::DeviceOp::kDrawVertices) out.emplace_back(call.args[0], call.args[2]);
    device_.ClearCalls();
    return out;
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  VornCamera* camera_ = nullptr;
};

TEST_F(DebugDrawTest, ShapesGoOutAsTheirPrimitives) {
  using P = platform::Primitive;
  const DebugRect rect{10, 10, 50, 40};
  const float tri[3][2] = {{0, 0}, {10, 0}, {0, 10}};
  const uint32_t colours[3] = {1, 2, 3};
  struct Case {
    const char* what;
    void (*draw)(const VornCamera*, const DebugRect&, const float (&)[3][2], const uint32_t (&)[3]);
    P type;
    uint32_t vertices;
  };
  // An outline is a strip that repeats its first point to close: four corners make 5 vertices, and
  // the circle's 16 segments make 17. The box is a single strip of 14 vertices, which gives 14 - 2
  // = 12 triangles, two for each of its six faces.
  const Case cases[] = {
      {"screen line", [](const VornCamera* cam, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenLine(0, 0, 5, 5, 0.0f, cam, 0xFFFFFFFFu);
       }, P::kLineStrip, 2},
      {"rectangle", [](const VornCamera* cam, const DebugRect& r, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenRectOutline(r, cam, 0xFFFFFFFFu, 0.0f);
       }, P::kLineStrip, 5},
      {"filled rectangle", [](const VornCamera* cam, const DebugRect& r, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenRectFilled(r, cam, 0xFFFFFFFFu, 5.0f);
       }, P::kTriangleFan, 4},
      {"diamond", [](const VornCamera* cam, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenDiamond(100, 100, cam, 0xFFFFFFFFu, 8, 5.0f);
       }, P::kLineStrip, 5},
      {"circle", [](const VornCamera* cam, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenCircle(100, 100, cam, 0xFFFFFFFFu, 20, 0.0f);
       }, P::kLineStrip, 17},
      {"disc", [](const VornCamera* cam, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenDisc(100, 100, cam, 0xFFFFFFFFu, 20, 5.0f);
       }, P::kTriangleFan, 17},
      {"triangle", [](const VornCamera* cam, const DebugRect&, const float(&p)[3][2], const uint32_t(&c)[3]) {
         CDebugDraw::ScreenTriangle(p, c, 0.0f, cam);
       }, P::kTriangleList, 3},
      {"flat triangle", [](const VornCamera* cam, const DebugRect&, const float(&p)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::ScreenTriangleFlat(p, 7, 5.0f, cam);
       }, P::kTriangleList, 3},
      {"world line", [](const VornCamera*, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         CDebugDraw::WorldLine({0, 0, 0}, {1, 2, 3}, 0xFFFFFFFFu, true);
       }, P::kLineStrip, 2},
      {"solid box", [](const VornCamera*, const DebugRect&, const float(&)[3][2], const uint32_t(&)[3]) {
         Matrix44 box{};
         box.m[0] = box.m[5] = box.m[10] = box.m[15] = 1.0f;
         const uint32_t colour = 0xFF00FF00u;
         CDebugDraw::SolidBox(box, {1, 2, 3}, &colour);
       }, P::kTriangleStrip, 14},
  };
  for (const Case& c : cases) {
    c.draw(camera_, rect, tri, colours);
    const auto draws = Draws();
    // Leaves the test on a wrong count, because draws[0] below needs an entry to read.
    ASSERT_EQ(draws.size(), 1u) << c.what;
    EXPECT_EQ(draws[0].first, static_cast<uint32_t>(c.type)) << c.what;
    EXPECT_EQ(draws[0].second, c.vertices) << c.what;
  }
}

TEST_F(DebugDrawTest, DepthChoosesTheMaterialAndTheVertexDepth) {
  struct Case {
    float depth;
    bool tested;
  };
  // A depth of 0 or below selects the overlay: ScreenDepth returns false and writes 1 to both
  // outputs. For 5 it returns true with z = 1.0101 - 0.2020 = 0.8081 and rhw = 1 / 5. The same
  // formula gives 0 at the near distance and 1 at the far one.
  for (const Case& c : {Case{0.0f, false}, Case{-2.0f, false}, Case{5.0f, true}}) {
    float z = 0, rhw = 0;
    EXPECT_EQ(CDebugDraw::ScreenDepth(c.depth, camera_, &z, &rhw), c.tested) << c.depth;
    if (c.tested) {
      // near 1, far 100: z = 100 / 99 - 100 / (99 x 5)
      EXPECT_FLOAT_EQ(z, 100.0f / 99.0f + (-100.0f / 99.0f) / 5.0f);
      EXPECT_FLOAT_EQ(rhw, 0.2f);
    } else {
      EXPECT_EQ(z, 1.0f);
      EXPECT_EQ(rhw, 1.0f);
    }
    CDebugDraw::ScreenLine(0, 0, 5, 5, c.depth, camera_, 0xFFFFFFFFu);
    EXPECT_EQ(Draws().size(), 1u);
  }
  // The depth-tested and the overlay materials are different objects.
  EXPECT_NE(CDebugDraw::GetLineMaterial(), CDebugDraw::GetLineNoZMaterial());
  EXPECT_NE(CDebugDraw::GetNoCullMaterial(), CDebugDraw::GetNoCullNoZMaterial());
  // A diamond with no depth is drawn as the overlay, never divided by 0.
  CDebugDraw::ScreenDiamond(50, 50, camera_, 0xFFFFFFFFu, 4, 0.0f);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(DebugDrawTest, ViewportCulling) {
  struct Case {
    DebugRect rect;
    bool drawn;
  };
  // The cases fix the limits: left must be below 639, top below 479, and right and bottom above 0.
  // A rectangle partly outside is still drawn.
  const Case cases[] = {
      {{10, 10, 50, 50}, true},
      {{639, 10, 700, 50}, false},  // left edge at right - 1
      {{638, 10, 700, 50}, true},
      {{10, 479, 50, 500}, false},  // top at bottom - 1
      {{-50, 10, 0, 50}, false},    // right edge at the viewport's left
      {{-50, 10, 1, 50}, true},
      {{10, -50, 50, 0}, false},
  };
  for (const Case& c : cases) {
    CDebugDraw::ScreenRectOutline(c.rect, camera_, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u) << c.rect.left << " " << c.rect.top;
    // The unculled variant sends its one draw even for the rectangles rejected above.
    CDebugDraw::ScreenRectUnculled(c.rect, camera_, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(Draws().size(), 1u);
  }
  // Centre 700 less radius 20 is 680, so the whole circle lies to the right of the edge at 640.
  CDebugDraw::ScreenCircle(700, 100, camera_, 0xFFFFFFFFu, 20, 0.0f);
  EXPECT_TRUE(Draws().empty());
}

// CirclePoint takes a step number, with 16 steps to a full turn. Step 4 is a quarter turn and
// lands at (100, 60), so the angle runs from +x towards +y.
TEST_F(DebugDrawTest, CircleClosesOnItsFirstPoint) {
  float x0 = 0, y0 = 0, x16 = 0, y16 = 0, x4 = 0, y4 = 0;
  CDebugDraw::CirclePoint(100, 50, 10, 0, &x0, &y0);
  CDebugDraw::CirclePoint(100, 50, 10, 16, &x16, &y16);
  CDebugDraw::CirclePoint(100, 50, 10, 4, &x4, &y4);
  EXPECT_FLOAT_EQ(x0, 110.0f);
  EXPECT_FLOAT_EQ(y0, 50.0f);
  EXPECT_NEAR(x16, x0, 1e-4);
  EXPECT_NEAR(y16, y0, 1e-4);
  EXPECT_NEAR(x4, 100.0f, 1e-4);
  EXPECT_NEAR(y4, 60.0f, 1e-4);
}

TEST_F(DebugDrawTest, ShutdownReleasesEverythingAndTheNextUseRemakes) {
  CMaterial* line = CDebugDraw::GetLineMaterial();
  CMaterial* box = CDebugDraw::GetSolidBoxMaterial();
  ASSERT_NE(line, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(CDebugDraw::GetLinePrimitive(), nullptr);
  // From here on the old line and box pointers must not be used. TearDown calls Shutdown again, so
  // it has to work more than once in a test.
  CDebugDraw::Shutdown();
  CMaterial* again = CDebugDraw::GetLineMaterial();
  ASSERT_NE(again, nullptr);
  CDebugDraw::ScreenLine(0, 0, 5, 5, 5.0f, camera_, 0xFFFFFFFFu);
  EXPECT_EQ(Draws().size(), 1u);
}

}  // namespace
