/*
 * Checks how the per-frame update turns elapsed time into clock steps, and how pauses, the skip
 * countdown, resets and snapshots affect that. A fixture test moves a manual clock by a chosen
 * number of milliseconds, runs the status update and then the end of the frame, and reads the
 * outcome from the status and the game clock. Those two objects and the session mode are shared
 * between tests, so the fixture puts them back before and after each one. The last test drives the
 * real-time clock in the same way, with its own setup and cleanup.
 */
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "app/game_status.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"

namespace {

class GameStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock goes in first, so that the game clock is initialised against it and not
    // against the previous one.
    previous_clock_ = platform::SetClock(&clock_);
    status().Reset();
    game().Init(0);
    game().SetRate(1000);
    game().SetScale(1.0f);
    CNetSession::Get().mode = 0;
  }
  void TearDown() override {
    status().Reset();
    CNetSession::Get().mode = 0;
    // clock_ dies with the fixture, so the platform must stop pointing at it here.
    platform::SetClock(previous_clock_);
  }
  static CGameStatus& status() { return CGameStatus::Get(); }
  static CClock& game() { return CClock::GetGameClock(); }
  // One "Game" Update's share: status update, then the end of the frame.
  void Frame(uint32_t real_ms) {
    clock_.AdvanceMs(real_ms);
    status().Update();
    status().EndFrame();
  }

  platform::ManualClock clock_{5000};
  platform::IClock* previous_clock_ = nullptr;
};

TEST_F(GameStatusTest, MultiplayerAdvancesExactly33MsWhateverTheRealFrameTime) {
  CNetSession::Get().mode = 4;
  for (uint32_t real : {5u, 33u, 80u, 250u}) {
    Frame(real);
    EXPECT_EQ(game().GetLastStep(), 33u) << real;
  }
  // The real times add up to 368 ms, yet the total must be 4 * 33 = 132.
  EXPECT_EQ(game().GetTotal(), 4u * 33u);
}

TEST_F(GameStatusTest, SinglePlayerAdvancesByTheRealTimeClamped) {
  // Times up to 100 ms pass unchanged, 101 and 400 are cut to 100, and a gap of 2000 counts as
  // only 30, less than the cap.
  const struct {
    uint32_t real;
    uint32_t step;
  } frames[] = {{20, 20}, {33, 33}, {70, 70}, {400, 100}, {2000, 30}, {1, 1}, {101, 100}};
  uint32_t total = 0;
  for (const auto& f : frames) {
    Frame(f.real);
    EXPECT_EQ(game().GetLastStep(), f.step) << f.real;
    total += f.step;
  }
  EXPECT_EQ(game().GetTotal(), total);
  EXPECT_EQ(game().GetTotal(), 354u);
}

TEST_F(GameStatusTest, FixedFrameRateStepsByWholeMillisecondsOfTheRate) {
  // 1000 / 30 = 33.3 gives 33 and 1000 / 64 = 15.6 gives 15: the fraction is dropped, not rounded,
  // and the real 5 or 500 ms play no part.
  status().fixed_frame_rate = 30.0f;
  Frame(5);
  EXPECT_EQ(game().GetLastStep(), 33u);
  status().fixed_frame_rate = 64.0f;
  Frame(500);
  EXPECT_EQ(game().GetLastStep(), 15u);
}

TEST_F(GameStatusTest, AZeroFrameRateCountsAsRealTimeInsteadOfDividingByZero) {
  // Zero behaves like the default of -1: the real 45 ms are used.
  status().fixed_frame_rate = 0.0f;
  Frame(45);
  EXPECT_EQ(game().GetLastStep(), 45u);
}

TEST_F(GameStatusTest, APauseRequestTakesEffectAtTheNextUpdateAndFreezesClockAndCounter) {
  CNetSession::Get().mode = 3;
  Frame(33);
  EXPECT_EQ(status().frame_counter, 1u);
  status().user_pause_request = 1;
  EXPECT_EQ(status().user_pause, 0);
  EXPECT_FALSE(game().IsPaused());
  // The request is applied before the clock steps, so the pausing frame already adds 0 ms and the
  // resuming frame below already adds its 33.
  Frame(33);
  EXPECT_EQ(status().user_pause, 1);
  EXPECT_TRUE(game().IsPaused());
  EXPECT_EQ(game().GetLastStep(), 0u);
  EXPECT_EQ(game().GetTotal(), 33u);
  EXPECT_EQ(status().frame_counter, 1u);
  // A live level is running even when paused: there is no playback.
  EXPECT_TRUE(status().IsRunning());
  status().user_pause_request = 0;
  Frame(33);
  EXPECT_FALSE(game().IsPaused());
  EXPECT_EQ(game().GetTotal(), 66u);
  EXPECT_EQ(status().frame_counter, 2u);
}

TEST_F(GameStatusTest, SessionPauseStopsTheClockUntilItIsCleared) {
  CNetSession::Get().mode = 6;
  // Unlike the user's request, this acts at once without an Update, and the frame that follows
  // must not lift it.
  status().SetSessionPause(true);
  EXPECT_TRUE(game().IsPaused());
  Frame(33);
  EXPECT_EQ(game().GetTotal(), 0u);
  EXPECT_EQ(status().frame_counter, 0u);
  status().SetSessionPause(false);
  EXPECT_FALSE(game().IsPaused());
  Frame(33);
  EXPECT_EQ(game().GetTotal(), 33u);
}

TEST_F(GameStatusTest, SkipCountdownRunsFromPeriodMinusOneDownAndWraps) {
  // Each update lowers the countdown by one and, from 0, puts it back to 4 - 1 = 3.
  status().skip_period = 4;
  std::vector<int32_t> seen;
  for (int i = 0; i < 9; ++i) {
    Frame(10);
    seen.push_back(status().skip_countdown);
  }
  // The countdown starts at 0 after a reset, so the first update wraps.
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 2, 1, 0, 3, 2, 1, 0, 3}));
}

TEST_F(GameStatusTest, SeekHoldsTheCountdownAtOneUntilTheSeekTime) {
  CNetSession::Get().mode = 3;
  status().skip_period = 4;
  // The seek time is compared with the total before the frame's step: the third frame ends at 99
  // but saw 66, so only the fourth sees 99, clears seek_time and lets the countdown fall to 0.
  status().seek_time = 90;
  Frame(33);  // total 0 before this frame's step
  EXPECT_EQ(status().skip_countdown, 1);
  Frame(33);  // 33
  Frame(33);  // 66
  EXPECT_EQ(status().skip_countdown, 1);
  Frame(33);  // 99: reached
  EXPECT_EQ(status().skip_countdown, 0);
  EXPECT_EQ(status().seek_time, 0u);
  Frame(33);
  EXPECT_EQ(status().skip_countdown, 3);
}

TEST_F(GameStatusTest, ResetPutsEveryFieldBackAndUnpausesTheGameClock) {
  // Each value set here differs from its default, so a field that Reset missed would show.
  status().skip_period = 7;
  status().fixed_frame_rate = 30.0f;
  status().user_pause = 1;
  status().frame_counter = 99;
  status().recording_name.AssignNarrow("Night Raid");
  game().SetPaused(true);
  status().Reset();
  EXPECT_EQ(status().skip_period, 1);
  EXPECT_EQ(status().fixed_frame_rate, -1.0f);
  EXPECT_EQ(status().previous_step, 33u);
  EXPECT_EQ(status().byte_c, 1);
  EXPECT_EQ(status().user_pause, 0);
  EXPECT_EQ(status().frame_counter, 0u);
  EXPECT_TRUE(status().recording_name.IsEmpty());
  EXPECT_EQ(status().recording_name.Capacity(), 64);
  EXPECT_FALSE(game().IsPaused());
}

TEST_F(GameStatusTest, EndOfFrameCopiesTheLastStepAndClearsTheInFrameFlag) {
  // Update leaves this value alone, so EndFrame is what carries the 17 into previous_step.
  status().last_step = 17;
  status().Update();
  EXPECT_EQ(status().in_frame, 1);
  status().EndFrame();
  EXPECT_EQ(status().in_frame, 0);
  EXPECT_EQ(status().previous_step, 17u);
}

TEST_F(GameStatusTest, SnapshotWritesExactly136BitsAndRestoresTheClock) {
  CNetSession::Get().mode = 3;
  for (int i = 0; i < 5; ++i) Frame(33);
  status().last_step = 33;
  // The two steps differ so that a restore which swapped them would fail.
  status().previous_step = 31;
  CBitBuffer buffer(64);
  status().Serialize(buffer, 4);
  EXPECT_EQ(buffer.GetPosition(), 136u);
  status().Serialize(buffer, 2);  // passes without values write nothing
  EXPECT_EQ(buffer.GetPosition(), 136u);

  const uint32_t total = game().GetTotal();
  status().Reset();
  game().Init(0);
  // Reset unpauses the clock, so the pause has to be set after it. The snapshot was taken
  // unpaused, yet the pause survives the restore, which brings back only the clock's total and
  // last step.
  game().SetPaused(true);
  buffer.SetPosition(0);
  status().Serialize(buffer, 5);
  EXPECT_EQ(buffer.GetPosition(), 136u);
  EXPECT_EQ(status().last_step, 33u);
  EXPECT_EQ(status().previous_step, 31u);
  EXPECT_EQ(status().frame_counter, 5u);
  EXPECT_EQ(game().GetTotal(), total);
  EXPECT_EQ(game().GetLastStep(), 33u);
  EXPECT_TRUE(game().IsPaused());
}

}  // namespace

// A fixed-step run's real clock: a frame in which the virtual time moved by
// however long a load and its waits took counts one fixed step, a frame in
// which it stood still counts none; outside such a run the real time counts.
TEST(RealTimeStepTest, AFixedStepRunCountsOneStepWhateverTheLoadTook) {
  platform::ManualClock clock{1000};
  platform::IClock* previous = platform::SetClock(&clock);
  CClock& real = CClock::GetRealClock();
  real.Init(0);
  CGameStatus::Get().Reset();
  CGameStatus::Get().fixed_step_run = 1;
  const struct {
    uint32_t virtual_ms;
    uint32_t step;
  } frames[] = {{41, 33}, {40, 33}, {0, 0}, {25, 33}, {26, 33}, {33, 33}, {400, 33}};
  for (const auto& f : frames) {
    clock.AdvanceMs(f.virtual_ms);
    StepRealTime();
    EXPECT_EQ(real.GetLastStep(), f.step) << f.virtual_ms;
  }
  // Six of the seven frames moved the virtual time, which gives 198; the 0 ms frame adds nothing.
  EXPECT_EQ(real.GetTotal(), 6u * 33u);
  CGameStatus::Get().fixed_step_run = 0;
  // Only the 41 ms since the last step count: the 400 ms that passed as one fixed step are not
  // made up later.
  clock.AdvanceMs(41);
  StepRealTime();
  EXPECT_EQ(real.GetLastStep(), 41u);
  CGameStatus::Get().Reset();
  real.Init(0);
  // The clock is a local, so the previous one must be back before it goes out of scope. A failed
  // EXPECT does not leave the test, so this line is still reached.
  platform::SetClock(previous);
}
