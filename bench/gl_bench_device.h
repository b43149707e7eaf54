#pragma once
// The OpenGL device of the benchmarks: offscreen through EGL's surfaceless
// platform, created with the default presentation. Without an EGL device
// the benchmark reports an error and measures nothing (null).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/graphics/gl/egl_host.h"
#include "platform/graphics/gl/gl_graphics_device.h"

inline std::unique_ptr<platform::GlGraphicsDevice> MakeBenchGlDevice(benchmark::State& state) {
  std::string error;
  std::unique_ptr<platform::EglHost> host = platform::EglHost::Make(&error);
  std::unique_ptr<platform::GlGraphicsDevice> device;
  if (host) device = platform::GlGraphicsDevice::Make(std::move(host), &error);
  if (device && !device->Create(platform::PresentParams{})) {
    device.reset();
    error = "the device cannot be created";
  }
  if (!device) {
    state.SkipWithError(("no OpenGL device: " + error).c_str());
    return nullptr;
  }
  state.SetLabel(device->RendererName());
  return device;
}
