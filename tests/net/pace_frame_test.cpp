#include <gtest/gtest.h>

#include "net/net_session.h"
#include "platform/clock/clock.h"

namespace {

class PaceFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    session().pace_credit_ms = 0;
    session().pace_stamp_ms = clock_.TickCount();
  }
  void TearDown() override {
    session().pace_credit_ms = 0;
    platform::SetClock(previous_);
  }
  static CNetSession& session() { return CNetSession::Get(); }
  // A frame of `work_ms`, then the pacing; returns the time the pacing slept.
  uint32_t FrameSleeps(uint32_t work_ms, bool in_multiplayer = true) {
    clock_.AdvanceMs(work_ms);
    const uint32_t before = clock_.TickCount();
    session().PaceFrame(in_multiplayer);
    return clock_.TickCount() - before;
  }
  platform::ManualClock clock_{10000};
  platform::IClock* previous_ = nullptr;
};

TEST_F(PaceFrameTest, OverrunsBuildCreditThatShortFramesSpendBeforeSleeping) {
  struct Case {
    uint32_t work_ms, slept_ms, credit_after;
  };
  const Case cases[] = {
      {34, 0, 1},     // one millisecond over: a credit of 1
      {32, 0, 0},     // wait 1 paid from that credit: no sleep
      {10, 23, 0},    // short frame, no credit: sleeps the rest of 33
      {33, 0, 0},     // exact frame: nothing to sleep
      {50, 0, 17},    // overrun of 17 goes into the credit
      {30, 0, 14},    // wait 3 comes out of a larger credit
      {20, 0, 1},     // wait 13 comes out of the credit (14 - 13)
      {21, 11, 0},    // wait 12 less a credit of 1: sleeps 11, credit cleared
      {500, 0, 400},  // 467 of overrun, capped at 400
      {501, 0, 400},  // longer than 500 ms: changes nothing
      {3, 0, 370},    // wait 30 out of the credit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameSleeps(c.work_ms), c.slept_ms) << c.work_ms;
    EXPECT_EQ(session().pace_credit_ms, c.credit_after) << c.work_ms;
  }
}

TEST_F(PaceFrameTest, NothingHappensOutsideMultiplayer) {
  EXPECT_EQ(FrameSleeps(5, false), 0u);
  EXPECT_EQ(session().pace_credit_ms, 0u);
  clock_.AdvanceMs(60);
  session().PaceFrame(false);
  EXPECT_EQ(session().pace_credit_ms, 0u);
}

}  // namespace
