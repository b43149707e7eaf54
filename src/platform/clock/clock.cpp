/*
 * Serves time from the monotonic clock, counted from the moment a HostClock is built, and holds
 * the pointer to the clock in use. While that pointer is null, Clock falls back to a static
 * HostClock that is built on first use, so its ticks start there.
 */
#include "platform/clock/clock.h"

#include <time.h>

namespace platform {
namespace {
uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

HostClock& DefaultClock() {
  static HostClock clock;
  return clock;
}

IClock* g_clock = nullptr;
}  // namespace

HostClock::HostClock() : start_ns_(MonotonicNs()) {}

uint32_t HostClock::TickCount() { return static_cast<uint32_t>((MonotonicNs() - start_ns_) / 1000000ull); }

uint64_t HostClock::PerformanceCounter() {
  // At 1.5 s the whole second gives 733333333 counts and the remainder 500000000 * 733333333 / 1e9
  // = 366666666, together 1099999999.
  const uint64_t ns = MonotonicNs() - start_ns_;
  // counts = ns * 733333333 / 1e9 without overflow for centuries of uptime.
  return (ns / 1000000000ull) * kConsoleCounterFrequency +
         (ns % 1000000000ull) * kConsoleCounterFrequency / 1000000000ull;
}

void HostClock::Sleep(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the unslept time back into ts, so the next pass sleeps only
  // the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

LocalDate HostClock::Today() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return LocalDate{1970, 1, 1};
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

IClock& Clock() { return g_clock ? *g_clock : DefaultClock(); }

IClock* SetClock(IClock* clock) {
  IClock* previous = g_clock ? g_clock : &DefaultClock();
  g_clock = clock;
  return previous;
}

}  // namespace platform
