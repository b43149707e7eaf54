#pragma once
// The OpenGL device for tests: always Mesa's software rasteriser (llvmpipe,
// a fixed thread count) through EGL's surfaceless platform, so that a
// developer's graphics card gives the same pixels as CI. Without an EGL
// device the tests report a skip with the reason; with GAME_TESTS_REQUIRE_GL
// set (CI) that is a failure instead. A context on another renderer fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/gl/gl_graphics_device.h"

namespace platform {

// Sets the environment that selects llvmpipe; before the first EGL display
// of the process is opened.
void ForceSoftwareGl();

struct SoftwareGl {
  std::unique_ptr<GlGraphicsDevice> device;  // created with the default presentation
  std::string reason;                        // why there is none
  bool wrong_renderer = false;
};
SoftwareGl MakeSoftwareGlDevice();

bool SoftwareGlRequired();

}  // namespace platform

// Skips (or, where GL is required or the renderer is not llvmpipe, fails)
// the current test when `gl.device` is null.
#define REQUIRE_GL_DEVICE(gl)                                                         \
  do {                                                                                \
    if (!(gl).device) {                                                               \
      if ((gl).wrong_renderer || ::platform::SoftwareGlRequired()) FAIL() << (gl).reason; \
      GTEST_SKIP() << "no OpenGL device: " << (gl).reason;                            \
    }                                                                                 \
  } while (0)
