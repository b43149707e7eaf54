#include "core/time/clock.h"

#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

// A performance counter that moves only when told, at a chosen rate.
class CounterClock final : public platform::IClock {
 public:
  explicit CounterClock(uint64_t frequency) : frequency_(frequency) {}
  uint32_t TickCount() override { return static_cast<uint32_t>(counter_ * 1000 / frequency_); }
  uint64_t PerformanceCounter() override { return counter_; }
  uint64_t PerformanceFrequency() override { return frequency_; }
  void Sleep(uint32_t ms) override { AdvanceMs(ms); }
  platform::LocalDate Today() override { return {2005, 6, 1}; }
  void AdvanceMs(uint64_t ms) { counter_ += ms * frequency_ / 1000; }
  void AdvanceCounts(uint64_t counts) { counter_ += counts; }

 private:
  uint64_t frequency_;
  uint64_t counter_ = 1234567;
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::SetClock(&counter_); }
  void TearDown() override { platform::SetClock(previous_); }

  CounterClock counter_{1000000};
  platform::IClock* previous_ = nullptr;
};

TEST_F(ClockTest, NewClockRunsAtRealSpeedFromZero) {
  CClock clock;
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(clock.GetRate(), 1000u);
  EXPECT_EQ(clock.GetScale(), 1.0f);
  EXPECT_EQ(clock.GetTotal(), 0u);
  EXPECT_EQ(clock.GetLastStep(), 0u);
  EXPECT_EQ(clock.GetStamp(), counter_.PerformanceCounter());
}

TEST_F(ClockTest, StepClampsLongSteps) {
  struct Case {
    uint32_t requested;
    uint32_t taken;
  };
  const Case cases[] = {{0, 0},      {33, 33},   {100, 100}, {101, 100},
                        {1000, 100}, {1001, 30}, {5000, 30}, {0xFFFFFFFFu, 30}};
  for (const Case& c : cases) {
    CClock clock;
    clock.Init(500);
    EXPECT_EQ(clock.Step(c.requested), 500 + c.taken) << c.requested;
    EXPECT_EQ(clock.GetLastStep(), c.taken) << c.requested;
    EXPECT_FLOAT_EQ(clock.GetLastStepSeconds(), c.taken * 0.001f) << c.requested;
  }
}

TEST_F(ClockTest, PausedClockStandsStillButTakesTheStamp) {
  CClock clock;
  clock.Step(33);
  clock.SetPaused(true);
  counter_.AdvanceMs(40);
  EXPECT_EQ(clock.Step(33), 33u);
  EXPECT_EQ(clock.GetLastStep(), 0u);
  EXPECT_EQ(clock.GetLastStepSeconds(), 0.0f);
  EXPECT_EQ(clock.GetStamp(), counter_.PerformanceCounter());
  // Real time passed while paused is not made up after resuming.
  counter_.AdvanceMs(20);
  clock.SetPaused(false);
  EXPECT_EQ(clock.Elapsed(), 53u);
}

TEST_F(ClockTest, ElapsedFollowsRealTimeAtTheRate) {
  CClock clock;
  counter_.AdvanceMs(16);
  EXPECT_EQ(clock.Elapsed(), 16u);
  counter_.AdvanceMs(250);
  EXPECT_EQ(clock.Elapsed(), 116u);  // clamped to 100
  counter_.AdvanceMs(1500);
  EXPECT_EQ(clock.Elapsed(), 146u);  // a stall counts as 30

  CClock slow;
  slow.SetRate(100);
  counter_.AdvanceMs(330);
  EXPECT_EQ(slow.Elapsed(), 33u);
  counter_.AdvanceMs(2000);
  EXPECT_EQ(slow.Elapsed(), 133u);  // 200 ms clamped to 100
  EXPECT_EQ(slow.GetLastStep(), 100u);
}

TEST_F(ClockTest, ElapsedTruncatesPartialMilliseconds) {
  CClock clock;
  counter_.AdvanceCounts(1999);  // 1.999 ms
  EXPECT_EQ(clock.Elapsed(), 1u);
  counter_.AdvanceCounts(999);  // the remainder is not carried over
  EXPECT_EQ(clock.Elapsed(), 1u);
}

TEST_F(ClockTest, LongUnsteppedClockCountsAsOneStall) {
  CClock clock;
  // 72 minutes: ms x rate no longer fits 32 bits.
  counter_.AdvanceMs(72ull * 60 * 1000);
  EXPECT_EQ(clock.Elapsed(), 30u);
  // 50 days: the milliseconds themselves no longer fit 32 bits.
  counter_.AdvanceMs(50ull * 24 * 3600 * 1000);
  EXPECT_EQ(clock.Elapsed(), 60u);
}

TEST_F(ClockTest, InitRestartsAtTotal) {
  CClock clock;
  clock.Step(50);
  clock.Init(5000);
  EXPECT_EQ(clock.GetTotal(), 5000u);
  EXPECT_EQ(clock.GetTotalSeconds(), 5.0f);
  EXPECT_EQ(clock.GetLastStep(), 0u);
  EXPECT_EQ(clock.GetLastStepSeconds(), 0.0f);
}

TEST_F(ClockTest, TotalSecondsAreUnsignedAndTotalWraps) {
  CClock clock;
  clock.Init(3000000000u);
  // Converted as unsigned: about three million seconds, never negative
  // (float32 product, so within a quarter second).
  EXPECT_NEAR(clock.GetTotalSeconds(), 3000000.0f, 0.25f);
  clock.Init(0xFFFFFFF0u);
  EXPECT_EQ(clock.Step(33), 17u);
  EXPECT_FLOAT_EQ(clock.GetTotalSeconds(), 0.017f);
}

TEST_F(ClockTest, SingletonsAreDistinctAndStable) {
  EXPECT_EQ(&CClock::GetRealClock(), &CClock::GetRealClock());
  EXPECT_EQ(&CClock::GetGameClock(), &CClock::GetGameClock());
  EXPECT_NE(&CClock::GetRealClock(), &CClock::GetGameClock());
}

TEST_F(ClockTest, TimeSinceStart) {
  ResetStartStamp();
  EXPECT_EQ(GetMillisecondsSinceStart(), 0u);
  counter_.AdvanceMs(2500);
  EXPECT_EQ(GetMillisecondsSinceStart(), 2500u);
  EXPECT_DOUBLE_EQ(GetSecondsSinceStart(), 2.5);
}

TEST(ClockConsoleRate, ManualClockStepsReadBackExactly) {
  platform::ManualClock manual(997);  // a start whose counts are not whole
  platform::IClock* previous = platform::SetClock(&manual);
  CClock clock;
  // Each step, and each step made of smaller advances, reads back as itself.
  for (uint32_t ms : {33u, 1u, 20u, 100u, 33u, 16u, 67u, 999u}) {
    manual.AdvanceMs(ms);
    clock.Elapsed();
    EXPECT_EQ(clock.GetLastStep(), ms > 100 ? 100u : ms) << ms;  // steps above 100 ms clamp
  }
  for (int i = 0; i < 33; ++i) manual.AdvanceUs(1000);
  clock.Elapsed();
  EXPECT_EQ(clock.GetLastStep(), 33u);
  manual.AdvanceUs(16500);
  manual.AdvanceUs(16500);
  clock.Elapsed();
  EXPECT_EQ(clock.GetLastStep(), 33u);
  // The counts are the console's: a second is its frequency, 33 ms the
  // counts of 33 ms rounded up.
  EXPECT_EQ(platform::ManualClock::CountsOf(1000000), platform::kConsoleCounterFrequency);
  EXPECT_EQ(platform::ManualClock::CountsOf(33000), 24200000u);
  EXPECT_EQ(platform::ManualClock::CountsOf(3000000000ull), 3ull * 1000 * platform::kConsoleCounterFrequency);
  platform::SetClock(previous);
}

}  // namespace
