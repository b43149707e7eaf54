#pragma once
// Pictures and device logs of scenes drawn through the renderer after the
// program's own start-up (the front end's fonts, render targets, materials
// and main camera are those the program makes): a scene is drawn as one
// frame of its own between two main-loop frames, on the OpenGL backend for a
// picture, or on the recording device for its calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/time/clock.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

// The renderer start-up made, as a console renderer.
inline CConsoleRenderer& StartedRenderer() { return *static_cast<CConsoleRenderer*>(GetRenderer()); }

// Draws `scene` as one shown frame: the back buffer cleared to `clear` (and
// depth and stencil), the scene between the frame's start and end, then the
// present.
inline void DrawSceneFrame(uint32_t clear, const std::function<void()>& scene) {
  CConsoleRenderer& r = StartedRenderer();
  r.BeginFrame();
  r.ClearColor(clear);
  r.ClearDepthStencil();
  scene();
  r.EndFrame();
  r.Flush();
}

// Scenes on the OpenGL backend (llvmpipe): the frame shown.
class GlGoldenRenderFixture : public SampleLevelLogTest {
 protected:
  GlGoldenRenderFixture() : SampleLevelLogTest(LogLevel::Info) {}
  void SetUp() override {
    gl_ = platform::MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    SampleLevelLogTest::SetUp();
    platform::SetGraphicsDevice(gl_.device.get());
  }
  void TearDown() override {
    if (!gl_.device) return;
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "a scene broke a device rule";
    SampleLevelLogTest::TearDown();
    gl_.device.reset();
  }
  std::vector<uint32_t> Picture(uint32_t clear, const std::function<void()>& scene) {
    DrawSceneFrame(clear, scene);
    return gl_.device->CaptureFrame();
  }
  // The pixel's colour, opaque.
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) {
    return frame[y * 640 + x] | 0xFF000000u;
  }
  // Pixels of the rectangle that differ from `colour`.
  static size_t Differing(const std::vector<uint32_t>& frame, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                          uint32_t colour) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += ((frame[y * 640 + x] ^ colour) & 0xFFFFFFu) != 0;
    return n;
  }

  platform::SoftwareGl gl_;
};

// Scenes on the recording device: the calls the scene made, one a line, its
// resource handles and fences numbered by first use within the scene; a
// scene may head parts of its log with Section's "-- label" lines. The scene
// is drawn twice and the second frame recorded, from a fixed camera at a
// fixed time of the real clock (which animated materials read): what it
// makes on first use and the states the frames before it left (which differ
// with the runs before) do not enter the log. The frame the device shows is
// checked to hold the clear colour alone.
class GoldenLogRenderFixture : public SampleLevelLogTest {
 protected:
  GoldenLogRenderFixture() : SampleLevelLogTest(LogLevel::Info) {}
  std::string Calls(uint32_t clear, const std::function<void()>& scene) {
    CConsoleRenderer& r = StartedRenderer();
    VornCamera* camera = r.MainCamera();
    EXPECT_NE(camera, nullptr);
    const Matrix44 world = camera != nullptr ? camera->world : Matrix44{};
    if (camera != nullptr) camera->world = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, -10, 1}};
    CRenderer::Matrix view = CRenderer::Identity();
    view[13] = -2.0f;
    view[14] = 10.0f;
    CRenderer::Matrix projection = CRenderer::Identity();
    projection[11] = 1.0f;
    projection[15] = 0.0f;
    r.SetViewMatrix(view);
    r.SetProjectionMatrix(projection);
    CClock::GetRealClock().Init(10000);
    DrawSceneFrame(clear, scene);
    device_.SetRecordCalls(true);
    device_.ClearCalls();
    sections_.clear();
    DrawSceneFrame(clear, scene);
    // The recording device rasterises nothing: its screenshot of the frame
    // it showed is the scene's clear colour, every pixel of it.
    const std::vector<uint32_t> shown = device_.CaptureFrame();
    EXPECT_FALSE(shown.empty());
    size_t other = 0;
    for (uint32_t pixel : shown) other += ((pixel ^ clear) & 0xFFFFFFu) != 0;
    EXPECT_EQ(other, 0u) << "the recording device's screenshot holds more than the clear colour";
    if (camera != nullptr) camera->world = world;
    std::vector<std::string> lines;
    size_t next = 0;
    const std::vector<platform::DeviceCall>& calls = device_.Calls();
    for (size_t i = 0; i <= calls.size(); ++i) {
      for (; next < sections_.size() && sections_[next].first == i; ++next) lines.push_back("-- " + sections_[next].second);
      if (i < calls.size()) lines.push_back(platform::FormatDeviceCall(calls[i]));
    }
    device_.ClearCalls();
    device_.SetRecordCalls(false);
    EXPECT_EQ(device_.ViolationCount(), 0u) << "a scene broke a device rule";
    return platform::NumberHandlesByFirstUse(lines);
  }
  void Section(const std::string& label) { sections_.emplace_back(device_.Calls().size(), label); }

 private:
  std::vector<std::pair<size_t, std::string>> sections_;
};
