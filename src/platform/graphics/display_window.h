#pragma once
// The display as a person sees it: whether they closed the window, keeping
// the window answering while the program waits, and the displayed frame
// through the gamma ramp. Without a window (the headless and offscreen
// backends) nobody can close the display and there is nothing to answer.
#include <cstdint>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/graphics_device.h"

namespace platform {

class GlHost;

// True once the person closed the program's window.
bool DisplayCloseRequested();
// Handles the window's pending events (moves, resizes, keys, close).
void KeepDisplayAnswering();

// The window host in use (the window backend registers its own; null
// otherwise).
void SetDisplayWindow(GlHost* host);
GlHost* DisplayWindow();

// `pixels` (ARGB) through the ramp, channel by channel; alpha kept.
void ApplyGammaRamp(const GammaRamp& ramp, std::vector<uint32_t>* pixels);
// What a viewer of `device` sees: its displayed frame through its ramp.
std::vector<uint32_t> DisplayedFrame(const IGraphicsDevice& device);

// A clock whose waits keep the window answering: Sleep waits in short steps
// and handles the window's events between them. Everything else is the
// wrapped clock's.
class DisplayAnsweringClock final : public IClock {
 public:
  explicit DisplayAnsweringClock(IClock& inner) : inner_(inner) {}
  uint32_t TickCount() override { return inner_.TickCount(); }
  uint64_t PerformanceCounter() override { return inner_.PerformanceCounter(); }
  uint64_t PerformanceFrequency() override { return inner_.PerformanceFrequency(); }
  void Sleep(uint32_t ms) override;
  LocalDate Today() override { return inner_.Today(); }

 private:
  IClock& inner_;
};

}  // namespace platform
