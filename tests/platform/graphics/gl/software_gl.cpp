/*
 * Makes a graphics device that is sure to run on Mesa's llvmpipe, setting the environment before
 * EGL is opened and leaving the device null with a reason when any step fails.
 */
#include "software_gl.h"

#include <cstdlib>

#include "platform/graphics/gl/egl_host.h"

namespace platform {

void ForceSoftwareGl() {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", "2", 1);
}

bool SoftwareGlRequired() {
  const char* value = std::getenv("GAME_TESTS_REQUIRE_GL");
  return value != nullptr && *value != '\0' && *value != '0';
}

SoftwareGl MakeSoftwareGlDevice() {
  SoftwareGl gl;
  ForceSoftwareGl();
  std::unique_ptr<EglHost> host = EglHost::Make(&gl.reason);
  if (!host) return gl;
  std::unique_ptr<GlGraphicsDevice> device = GlGraphicsDevice::Make(std::move(host), &gl.reason);
  if (!device) return gl;
  // Searching backwards from position 0 makes this a prefix test, so whatever follows the name is
  // ignored.
  if (device->RendererName().rfind("llvmpipe", 0) != 0) {
    gl.reason = "the tests need Mesa's llvmpipe; the context runs on " + device->RendererName();
    gl.wrong_renderer = true;
    return gl;
  }
  if (!device->Create(PresentParams{})) {
    gl.reason = "the device cannot be created with the default presentation";
    return gl;
  }
  gl.device = std::move(device);
  return gl;
}

}  // namespace platform
