#include "platform/graphics/graphics_device.h"

#include "platform/graphics/headless_graphics_device.h"
#include "platform/service_slot.h"

namespace platform {

GammaRamp GammaRamp::Identity() {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint8_t>(i);
  return ramp;
}

namespace {
ServiceSlot<IGraphicsDevice>& Slot() {
  static HeadlessGraphicsDevice device;
  static ServiceSlot<IGraphicsDevice> slot(&device);
  return slot;
}
}  // namespace

IGraphicsDevice& GraphicsDevice() { return Slot().Get(); }
IGraphicsDevice* SetGraphicsDevice(IGraphicsDevice* backend) { return Slot().Set(backend); }

}  // namespace platform
