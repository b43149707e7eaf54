#include "core/time/clock.h"

#include <limits>

#include "platform/clock/clock.h"

namespace {

constexpr uint32_t kLongStallMs = 1000;
constexpr uint32_t kLongStallStepMs = 30;
constexpr uint32_t kMaxStepMs = 100;

uint64_t Now() { return platform::Clock().PerformanceCounter(); }

// The frequency is read from the clock in use each time: a test may install
// a clock of another rate, and the host clock answers with a constant.
uint64_t Frequency() { return platform::Clock().PerformanceFrequency(); }

// Taken by a static initialiser before main runs.
uint64_t g_start_stamp = Now();

float MsToSeconds(uint32_t ms) { return static_cast<float>(ms) * 0.001f; }

}  // namespace

CClock::CClock()
    : stamp_(Now()),
      paused_(false),
      rate_(1000),
      scale_(1.0f),
      total_(0),
      last_step_(0),
      total_seconds_(0.0f),
      last_step_seconds_(0.0f) {}

uint32_t CClock::Step(uint32_t ms) {
  stamp_ = Now();
  if (paused_) {
    ms = 0;
  } else if (ms > kLongStallMs) {
    ms = kLongStallStepMs;
  } else if (ms > kMaxStepMs) {
    ms = kMaxStepMs;
  }
  total_ += ms;
  last_step_ = ms;
  total_seconds_ = MsToSeconds(total_);
  last_step_seconds_ = MsToSeconds(ms);
  return total_;
}

uint32_t CClock::Elapsed() {
  const uint64_t ticks = Now() - stamp_;
  const uint64_t frequency = Frequency();
  uint64_t ms = frequency != 0 ? ticks * 1000u / frequency : 0;
  // Scaled in 64 bits and saturated, so that a clock left unstepped for a
  // long time still counts as a long stall instead of wrapping to an
  // arbitrary small step.
  ms = ms * rate_ / 1000u;
  const uint64_t kMax = std::numeric_limits<uint32_t>::max();
  return Step(static_cast<uint32_t>(ms > kMax ? kMax : ms));
}

void CClock::Init(uint32_t ms) {
  stamp_ = Now();
  total_ = ms;
  last_step_ = 0;
  total_seconds_ = MsToSeconds(ms);
  last_step_seconds_ = 0.0f;
}

CClock& CClock::GetRealClock() {
  static CClock clock;
  return clock;
}

CClock& CClock::GetGameClock() {
  static CClock clock;
  return clock;
}

double GetSecondsSinceStart() {
  const uint64_t frequency = Frequency();
  if (frequency == 0) return 0.0;
  const int64_t ticks = static_cast<int64_t>(Now() - g_start_stamp);
  return static_cast<double>(ticks) / static_cast<double>(static_cast<int64_t>(frequency));
}

uint32_t GetMillisecondsSinceStart() {
  const uint64_t frequency = Frequency();
  if (frequency == 0) return 0;
  return static_cast<uint32_t>((Now() - g_start_stamp) * 1000u / frequency);
}

void ResetStartStamp() { g_start_stamp = Now(); }
