#include <algorithm>
#include <cwchar>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics_device.h"
#include "platform/service_slot.h"

namespace platform {

HeadlessGraphicsDevice::HeadlessGraphicsDevice()
    : front_(kDisplayWidth * kDisplayHeight, 0xFF000000u), back_(kDisplayWidth * kDisplayHeight, 0xFF000000u) {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) gamma_[c][i] = static_cast<uint16_t>(i * 257);
}

LockedSurface HeadlessGraphicsDevice::LockFrameSurface(uint32_t) {
  if (locked_) return {};
  locked_ = true;
  return {front_.data(), kDisplayWidth, kDisplayHeight, kDisplayWidth};
}

// Fills 32-bit pixels with one value. The C library's wide-character fill
// stores as many bytes at a time as the processor allows (it picks its code
// for the processor at start-up), where a plain loop would be stored a pixel
// at a time at ordinary optimisation.
void FillPixels(uint32_t* pixels, size_t count, uint32_t value) {
  if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
    std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(value), count);
  } else {
    std::fill_n(pixels, count, value);
  }
}

void HeadlessGraphicsDevice::ClearColor(uint32_t argb) { FillPixels(back_.data(), back_.size(), argb); }

void HeadlessGraphicsDevice::Present() {
  if (paced_) {
    const uint32_t now = Clock().TickCount();
    const uint32_t since = now - last_present_ms_;
    if (presents_ > 0 && since < 33) Clock().Sleep(33 - since);
    last_present_ms_ = Clock().TickCount();
  }
  front_.swap(back_);
  ++presents_;
}

void HeadlessGraphicsDevice::SetGammaRamp(const uint16_t (&ramp)[3][256]) {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) gamma_[c][i] = ramp[c][i];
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
