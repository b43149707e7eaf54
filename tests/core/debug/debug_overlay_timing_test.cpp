/*
 * Checks that the performance counter is read from the replaceable platform clock and that a
 * duration keeps its seconds beside whole milliseconds limited to uint32_t.
 */
#include "core/debug/debug_overlay_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/clock/clock.h"

namespace {

TEST(DebugTiming, CounterAndFrequencyComeFromThePlatformClock) {
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  EXPECT_EQ(GetPerfFrequency(), platform::kConsoleCounterFrequency);
  clock.AdvanceMs(1500);
  EXPECT_EQ(ReadPerfCounter(), clock.PerformanceCounter());
  EXPECT_GT(ReadPerfCounter(), 0u);
  // The manual clock is a local, so the earlier one must be back before it goes.
  platform::SetClock(previous);
}

TEST(DebugTiming, DurationKeepsSecondsAndTruncatedMilliseconds) {
  const struct {
    float seconds;
    uint32_t ms;
  } cases[] = {{1.2349f, 1234}, {0.0f, 0}, {0.0009f, 0}, {-2.0f, 0}, {5e9f, UINT32_MAX},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    DurationRecord record;
    SetDurationSeconds(record, c.seconds);
    EXPECT_EQ(record.milliseconds, c.ms) << c.seconds;
    // NaN is unequal even to itself, so EXPECT_EQ would fail.
    if (!std::isnan(c.seconds)) {
      EXPECT_EQ(record.seconds, c.seconds);
    }
  }
}

}  // namespace
