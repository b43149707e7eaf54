/*
 * Caches the platform clock's counter frequency on first use, reads its counter, and stores a
 * duration both as float seconds and as whole milliseconds.
 */
#include "core/debug/debug_overlay_timing.h"

#include "platform/clock/clock.h"

namespace {
uint64_t g_frequency = ~uint64_t{0};
}

uint64_t GetPerfFrequency() {
  if (g_frequency == ~uint64_t{0}) g_frequency = platform::Clock().PerformanceFrequency();
  return g_frequency;
}

uint64_t ReadPerfCounter() { return platform::Clock().PerformanceCounter(); }

// NaN and negative durations give 0 milliseconds; fractions are dropped, so 0.0025 seconds gives
// 2.
void SetDurationSeconds(DurationRecord& record, float seconds) {
  record.seconds = seconds;
  const float ms = seconds * 1000.0f;
  // A float-to-integer conversion out of range is undefined: clamp first.
  if (!(ms > 0.0f))
    record.milliseconds = 0;
  else if (ms >= 4294967296.0f)
    record.milliseconds = UINT32_MAX;
  else
    record.milliseconds = static_cast<uint32_t>(ms);
}
