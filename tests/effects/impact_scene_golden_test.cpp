// A bullet tracer and the marker cylinder drawn through the renderer after
// the program's own start-up: a tracer 0.07 s into its life (the streak's
// tail fading behind its head) and a cone-frustum marker, both drawn at
// once, not queued. The picture on the OpenGL backend matches its golden
// image; the calls on the recording device match their golden log.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/impacts/bullet_tracer.h"
#include "effects/impacts/impact_manager.h"
#include "render/render_golden_fixture.h"

namespace {

// The tracer and the marker before a camera at (0, 2, -10) looking along +x.
void TracerAndMarkerScene() {
  CBulletTracer tracer(Vector3{2.0f, 1.0f, -13.0f}, Vector3{14.0f, 2.5f, -7.0f});
  tracer.Update(0.07f);
  tracer.Draw(GetRenderer()->MainCamera());
  CImpactManager::Get().DrawMarkerCylinder(Vector3{9.0f, 0.0f, -10.0f}, 1.2f, 0.7f, 2.5f, 0xC000FF40u,
                                           0x1000FF40u);
}

class GlGoldenImpactScenesTest : public GlGoldenRenderFixture {
 protected:
  void SetUp() override {
    GlGoldenRenderFixture::SetUp();
    if (!gl_.device) return;
    StartUp();
    CImpactManager::Get().BuildImpactTable();
    camera_ = StartedRenderer().MainCamera();
    ASSERT_NE(camera_, nullptr);
    saved_ = camera_->Local();
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, -10, 1};
    for (int i = 0; i < 16; ++i) camera_->Local().m[i] = rows[i];
    // The front end leaves the renderer on its screen projection: the scene
    // is seen through the camera's own.
    camera_->UpdateProjection();
    camera_->UpdateView();
  }
  void TearDown() override {
    if (camera_ != nullptr) {
      camera_->Local() = saved_;
      camera_->UpdateView();
    }
    CImpactManager::Get().Teardown();
    GlGoldenRenderFixture::TearDown();
  }
  VornCamera* camera_ = nullptr;
  Matrix44 saved_;
};

TEST_F(GlGoldenImpactScenesTest, ATracerAndTheMarkerCylinder) {
  const uint32_t clear = 0xFF203040u;
  const std::vector<uint32_t> frame = Picture(clear, [] {
    StartedRenderer().UploadCameraConstants();
    TracerAndMarkerScene();
  });
  // Both show in the middle band; the corners keep the clear colour.
  EXPECT_GT(Differing(frame, 0, 120, 640, 360, clear), 500u);
  EXPECT_EQ(At(frame, 4, 4), clear);
  EXPECT_TRUE(platform::MatchesGolden("impact_tracer_marker", frame, 640, 480));
}

class GoldenLogImpactScenesTest : public GoldenLogRenderFixture {};

TEST_F(GoldenLogImpactScenesTest, ATracerAndTheMarkerCylinder) {
  StartUp();
  CImpactManager::Get().BuildImpactTable();
  const std::string calls = Calls(0xFF203040u, [&] {
    Section("tracer and marker");
    TracerAndMarkerScene();
  });
  CImpactManager::Get().Teardown();
  EXPECT_TRUE(platform::MatchesGoldenLog("impact_tracer_marker", calls));
}

}  // namespace
