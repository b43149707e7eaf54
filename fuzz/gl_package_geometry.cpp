// The package geometry input of package_geometry_input.h drawn by the OpenGL
// device (Mesa's software rasteriser through EGL's surfaceless platform,
// offscreen): installation keeps each level buffer in a GL buffer, and every
// installed primitive is converted and drawn by GL after the device's
// recorder has checked the draw. A draw outside its memory aborts, and so
// does any fault of the conversion the sanitizers see.
//
// Without an EGL device the input is not run and the reason is said once;
// with GAME_TESTS_REQUIRE_GL set (CI) that is a failure instead.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "package_geometry_input.h"
#include "platform/graphics/gl/egl_host.h"
#include "platform/graphics/gl/gl_graphics_device.h"

namespace {

std::unique_ptr<platform::GlGraphicsDevice> MakeDevice(std::string* reason) {
  // The software rasteriser, so that every machine converts alike.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("LP_NUM_THREADS", "2", 1);
  std::unique_ptr<platform::EglHost> host = platform::EglHost::Make(reason);
  if (!host) return nullptr;
  std::unique_ptr<platform::GlGraphicsDevice> device = platform::GlGraphicsDevice::Make(std::move(host), reason);
  if (!device) return nullptr;
  if (!device->Create(platform::PresentParams{})) {
    *reason = "the device cannot be created with the default presentation";
    return nullptr;
  }
  return device;
}

platform::GlGraphicsDevice* Device() {
  static std::string reason;
  static std::unique_ptr<platform::GlGraphicsDevice> device = MakeDevice(&reason);
  if (!device) {
    const char* required = std::getenv("GAME_TESTS_REQUIRE_GL");
    if (required != nullptr && *required != '\0' && *required != '0') {
      std::fprintf(stderr, "no OpenGL device: %s\n", reason.c_str());
      std::abort();
    }
    static bool said = false;
    if (!said) std::fprintf(stderr, "no OpenGL device, inputs not run: %s\n", reason.c_str());
    said = true;
  }
  return device.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::GlGraphicsDevice* device = Device();
  if (device == nullptr) return 0;
  package_geometry_fuzz::RunInput(data, size, FuzzScratchFolder("gl_geometry"), *device, device->Recorder());
  return 0;
}
