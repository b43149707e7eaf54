// What the input code has ready before the program's entry runs: the
// registries filled (a static registration must survive linking), and the
// counts per millisecond of the performance counter.
#include <gtest/gtest.h>

#include "input/input_action_registry.h"
#include "input/radial_callbacks.h"
#include "core/time/perf_timer.h"
#include "platform/clock/clock.h"

namespace {

TEST(InputHeaderStatics, TheRegistriesAreFilledBeforeTheEntryRuns) {
  EXPECT_EQ(CInputActionRegistry::Get().Count(), static_cast<size_t>(kInputActionCount));
  EXPECT_EQ(CRadialCallbackRegistry::Get().Count(), static_cast<size_t>(kRadialCallbackCount));
}

TEST(InputHeaderStatics, CountsPerMillisecondDropTheRemainder) {
  platform::ManualClock clock;
  platform::IClock* previous = platform::SetClock(&clock);
  EXPECT_EQ(clock.PerformanceFrequency(), 733333333u);
  EXPECT_EQ(PerfCountsPerMs(), 733333u);
  clock.AdvanceMs(5);
  CPerfTimer timer;
  timer.Start(3);
  clock.AdvanceMs(3);
  EXPECT_EQ(timer.GetElapsedMs(), 3u);
  EXPECT_TRUE(timer.IsExpired());
  platform::SetClock(previous);
}

}  // namespace
