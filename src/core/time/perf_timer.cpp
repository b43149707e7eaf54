#include "core/time/perf_timer.h"

#include "platform/clock/clock.h"

// Divides in whole counts, so a frequency below 1000 would give 0; returning 1 instead keeps
// GetElapsedMs from dividing by zero.
uint64_t PerfCountsPerMs() {
  const uint64_t per_ms = platform::Clock().PerformanceFrequency() / 1000;
  return per_ms != 0 ? per_ms : 1;
}

uint64_t CPerfTimer::GetElapsedMs() const {
  return (platform::Clock().PerformanceCounter() - start_) / PerfCountsPerMs();
}

void CPerfTimer::Restart() { start_ = platform::Clock().PerformanceCounter(); }

void CPerfTimer::Start(uint32_t period_ms) {
  start_ = platform::Clock().PerformanceCounter();
  period_ = period_ms;
}

bool CPerfTimer::IsExpired() const {
  const uint64_t elapsed = GetElapsedMs();
  // The 64-bit test comes first because the cast drops the high bits: 2^32 + 5 ms would otherwise
  // look like 5.
  return elapsed > 0xFFFFFFFFull || static_cast<uint32_t>(elapsed) >= period_;
}

float CPerfTimer::GetFraction() const {
  if (period_ == 0) return 1.0f;
  const float fraction = static_cast<float>(GetElapsedMs()) / static_cast<float>(period_);
  return fraction > 1.0f ? 1.0f : fraction;
}
