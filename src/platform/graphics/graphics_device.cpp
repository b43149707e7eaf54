#include "platform/graphics/graphics_device.h"

#include <cstdio>

#include "platform/graphics/headless_graphics_device.h"

namespace platform {

GammaRamp GammaRamp::Identity() {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint8_t>(i);
  return ramp;
}

std::string DescribeGraphicsDevice(const IGraphicsDevice& device) {
  const PresentParams& params = device.Params();
  auto name = [](uint32_t format) {
    const FormatInfo* info = FindFormatInfo(format);
    return info ? info->name : "none";
  };
  char text[200];
  std::snprintf(
      text, sizeof text, "%s, %u x %u, back buffer %s (0x%02X), depth %s (0x%02X), %zu texture formats",
      device.BackendName(), params.width, params.height, name(params.back_format), params.back_format,
      params.depth_format ? name(params.depth_format) : "none", params.depth_format, KnownFormatCount());
  return text;
}

// The headless default is made the first time the device is asked for with
// no backend installed, so a program that installs its own never holds the
// default's frame buffers as well.
IGraphicsDevice& DefaultGraphicsDevice() {
  static HeadlessGraphicsDevice device;
  return device;
}
IGraphicsDevice* g_installedGraphicsDevice = nullptr;

IGraphicsDevice* SetGraphicsDevice(IGraphicsDevice* backend) {
  IGraphicsDevice* previous = g_installedGraphicsDevice;
  g_installedGraphicsDevice = backend;
  return previous;
}

}  // namespace platform
