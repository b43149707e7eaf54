// The camera's constants as the programs receive them: c72 to c74 hold the
// view as three rows (camera space: x forward, y up, z right), c75 to c78 the
// view-projection's columns and c79 to c81 the projection's upper 3 x 3 as
// rows. All three come from one view: camera space is a quarter turn from
// the device's (depth along x, not z) and the projection makes that turn, so
// a point's clip coordinates equal its camera-space coordinates through the
// projection rows, and clip w is the forward distance the fog reads.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/headless_graphics_device.h"
#include "render/render_camera.h"
#include "render/renderer.h"

namespace {

class CameraConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
  }
  void TearDown() override {
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // The constant at load slot `slot` applied to the point (x, y, z, w).
  float Dot(uint32_t slot, const float p[4]) const {
    const float* c = device_.VertexConstant(slot);
    return c[0] * p[0] + c[1] * p[1] + c[2] * p[2] + c[3] * p[3];
  }

  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(CameraConstantsTest, TheViewRowsAndTheViewProjectionDescribeTheSameView) {
  CConsoleRenderer renderer;
  renderer.CreateDevice(0);
  auto* camera = static_cast<CRenderCamera*>(renderer.CreateCamera(1.3962634f, 1.0f, 1000.0f, 1.0f));
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(camera->SetViewport(0, 0, 639, 479));

  struct Case {
    const char* name;
    float yaw;    // about the vertical, radians
    float eye[3];
  };
  const Case cases[] = {
      {"along +x", 0.0f, {0, 0, 0}},
      {"a quarter turn", 1.5707964f, {3, 2, -5}},
      {"half a quarter turn, raised", 0.7853982f, {-4, 9, -16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The world matrix's rows: forward, up, right, the eye.
    const float fx = std::cos(c.yaw), fz = std::sin(c.yaw);
    Matrix44& w = camera->box.frame;  // the local matrix; the camera has no parent
    const float rows[4][4] = {{fx, 0, fz, 0}, {0, 1, 0, 0}, {-fz, 0, fx, 0}, {c.eye[0], c.eye[1], c.eye[2], 1}};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) w.m[4 * r + k] = rows[r][k];
    camera->UpdateView();
    renderer.UploadCameraConstants();

    // A point 20 ahead, 3 up and 4 to the right of the eye.
    const float point[4] = {c.eye[0] + 20 * fx - 4 * fz, c.eye[1] + 3, c.eye[2] + 20 * fz + 4 * fx, 1};
    // Camera space from the view rows (c72 to c74: load slots 168 to 170).
    const float view[4] = {Dot(168, point), Dot(169, point), Dot(170, point), 1};
    EXPECT_NEAR(view[0], 20.0f, 1e-3f);
    EXPECT_NEAR(view[1], 3.0f, 1e-3f);
    EXPECT_NEAR(view[2], 4.0f, 1e-3f);

    // Clip space from the view-projection (c75 to c78: slots 171 to 174).
    const float clip[4] = {Dot(171, point), Dot(172, point), Dot(173, point), Dot(174, point)};
    // The forward distance is clip w, the depth the fog reads.
    EXPECT_NEAR(clip[3], view[0], 1e-3f);
    // Camera space through the projection's rows (c79 to c81: slots 175 to
    // 177) gives the same clip x and y, and z up to the depth offset.
    const float camera_only[4] = {view[0], view[1], view[2], 0};
    EXPECT_NEAR(clip[0], Dot(175, camera_only), 1e-3f);
    EXPECT_NEAR(clip[1], Dot(176, camera_only), 1e-3f);
    EXPECT_NEAR(clip[2], Dot(177, camera_only) + camera->depth_offset, 1e-3f);
    // Right of the eye is right on the screen, up is up.
    EXPECT_NEAR(clip[0] / clip[3], 4.0f / 20.0f * camera->x_scale, 1e-4f);
    EXPECT_NEAR(clip[1] / clip[3], 3.0f / 20.0f * camera->y_scale, 1e-4f);
  }
  camera->Release();
}

}  // namespace
