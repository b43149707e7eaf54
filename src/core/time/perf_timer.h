#pragma once
// A millisecond timer on the platform's performance counter: a 64-bit start
// and a 32-bit period in milliseconds. A timer built without a period has
// start 0 and period 0.
#include <cstdint>

class CPerfTimer {
 public:
  CPerfTimer() = default;
  explicit CPerfTimer(uint32_t period_ms) : period_(period_ms) {}

  // Milliseconds since the start: the counter's counts divided by the
  // counts per millisecond.
  uint64_t GetElapsedMs() const;
  void Restart();
  void Start(uint32_t period_ms);
  // The elapsed milliseconds are at least the period (an elapsed time that
  // does not fit 32 bits counts as expired).
  bool IsExpired() const;
  // Elapsed milliseconds / period, capped at 1.0.
  float GetFraction() const;

  uint64_t StartCount() const { return start_; }
  uint32_t Period() const { return period_; }

 private:
  uint64_t start_ = 0;
  uint32_t period_ = 0;
};

// Performance-counter counts per millisecond (the counter's frequency / 1000).
uint64_t PerfCountsPerMs();
