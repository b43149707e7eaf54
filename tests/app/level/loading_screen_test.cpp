/*
 * Drives the loading screen through its global functions and checks the bar width, the drawn
 * pixels, the present count and the log lines. An update whose second argument is 0 or more starts
 * a phase there and shows that percent; with -1 there, the first argument is a fraction of the way
 * through the current phase. The screen's state is global, so the fixture closes it around each
 * test and swaps in its own clock and graphics device. Redraw timing therefore depends only on how
 * far a test advances that clock.
 */
#include "app/level/loading_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"
#include "ui/ui_manager.h"

namespace {

// Has to differ from the colours the screen draws, or the checks for untouched pixels would pass
// on drawn ones.
constexpr uint32_t kLoadingScreenBackdrop = 0xFF123456u;
constexpr uint32_t kLoadingScreenW = platform::kDisplayWidth;

class LoadingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = platform::SetClock(&clock_);
    previousDevice_ = platform::SetGraphicsDevice(&device_);
    previousRenderer_ = GetRenderer();
    SetRenderer(nullptr);
    // Drops whatever state an earlier test left open, including the base percent, which closing
    // sets back to 0.
    CloseLoadingScreen();
    // Both buffers hold a backdrop, so untouched pixels can be told apart.
    for (int i = 0; i < 2; ++i) {
      device_.ClearColor(kLoadingScreenBackdrop);
      device_.Present();
    }
    // Taken after the two backdrop presents, so that Presents() starts at 0 in each test.
    presentsBefore_ = device_.PresentCount();
  }
  // The screen is closed while the test's clock and device are still installed. The earlier ones
  // then go back before these members are destroyed, so no global pointer is left to a dead
  // object.
  void TearDown() override {
    CloseLoadingScreen();
    SetRenderer(previousRenderer_);
    platform::SetGraphicsDevice(previousDevice_);
    platform::SetClock(previousClock_);
  }
  uint32_t Presents() const { return device_.PresentCount() - presentsBefore_; }
  // The captured frame is stored row by row from the top, one word per pixel.
  uint32_t Pixel(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) const { return frame[y * kLoadingScreenW + x]; }

  platform::ManualClock clock_{1000};
  platform::HeadlessGraphicsDevice device_;
  platform::IClock* previousClock_ = nullptr;
  platform::IGraphicsDevice* previousDevice_ = nullptr;
  CRenderer* previousRenderer_ = nullptr;
  uint32_t presentsBefore_ = 0;
};

TEST_F(LoadingScreenTest, WidthFollowsTheOverallPercentWithTheBase) {
  struct Case {
    float base;
    float percent;
    int32_t width;
  };
  // The base squeezes the reported percent into what is left above it: overall = base + percent x
  // (100 - base) / 100. The width is 40 + 6 x overall. With base 25 and percent 50 that is 62.5
  // percent, so 40 + 375 = 415 pixels.
  const Case cases[] = {{0.0f, 0.0f, 40}, {0.0f, 12.5f, 115}, {0.0f, 100.0f, 640},
                        {25.0f, 0.0f, 190}, {25.0f, 100.0f, 640}, {25.0f, 50.0f, 415}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << " percent " << c.percent);
    SetLoadingScreenBase(c.base);
    OpenLoadingScreen(true);
    LoadingScreenUpdate(100.0f, c.percent);
    EXPECT_EQ(GetLoadingScreenStatus().barWidth, c.width);
    CloseLoadingScreen();
    // Closing clears the base, which is why it is set again before each opening.
    EXPECT_EQ(GetLoadingScreenStatus().basePercent, 0.0f);
  }
}

TEST_F(LoadingScreenTest, BarNeverShrinksAcrossPhasesAndNegativePhaseEnds) {
  OpenLoadingScreen(true);
  LoadingScreenUpdate(100.0f, 60.0f);  // phase 60..100, shows 60
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 400);
  // The new phase runs 10..80 and its start alone would give 100 pixels, but the bar keeps its
  // widest value.
  LoadingScreenUpdate(80.0f, 10.0f);  // a later phase starting lower
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 400);
  // 10 + (80 - 10) x 0.5 = 45. The overall percent does go back; only the width is held.
  LoadingScreenUpdate(0.5f, -1.0f);  // 45 percent: still below
  EXPECT_FLOAT_EQ(GetLoadingScreenStatus().overallPercent, 45.0f);
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 400);
  LoadingScreenUpdate(1.0f, -1.0f);  // 80 percent passes it
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 520);

  LoadingScreenUpdate(-1.0f, 85.0f);  // shows 85 and ends the phase at -1
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 550);
  EXPECT_EQ(GetLoadingScreenStatus().phaseEnd, -1.0f);
  // The update that ended the phase left its start at 10, not 85, so the fraction still counts
  // from there.
  LoadingScreenUpdate(0.5f, -1.0f);  // 10 + (-1 - 10) x 0.5 = 4.5 percent
  EXPECT_FLOAT_EQ(GetLoadingScreenStatus().overallPercent, 4.5f);
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 550);

  // Opening again starts from an empty bar but keeps the base.
  SetLoadingScreenBase(25.0f);
  OpenLoadingScreen(true);
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 0);
  LoadingScreenUpdate(10.0f, 0.0f);
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 190);
}

TEST_F(LoadingScreenTest, CallsWhileClosedDoNothing) {
  const LoadingScreenStatus before = GetLoadingScreenStatus();
  LoadingScreenUpdate(100.0f, 50.0f);
  // Longer than the redraw interval, so the limit on redraws can't be what keeps the closed screen
  // from drawing.
  clock_.AdvanceMs(100);
  LoadingScreenUpdate(1.0f, -1.0f);
  EXPECT_FALSE(GetLoadingScreenStatus().active);
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, before.barWidth);
  EXPECT_EQ(GetLoadingScreenStatus().phaseEnd, before.phaseEnd);
  EXPECT_EQ(GetLoadingScreenStatus().drawCount, before.drawCount);
  EXPECT_EQ(Presents(), 0u);
  const std::vector<uint32_t> frame = device_.CaptureFrame();
  EXPECT_EQ(Pixel(frame, 0, kLoadingBarTop), kLoadingScreenBackdrop);
}

TEST_F(LoadingScreenTest, FullScreenFormRedrawsAtMostEvery50MsAndPresents) {
  OpenLoadingScreen(false);
  // Later checks compare against this count, so nothing is assumed about draws made by earlier
  // openings or by this one.
  const uint32_t draws = GetLoadingScreenStatus().drawCount;
  clock_.AdvanceMs(10);
  LoadingScreenUpdate(100.0f, 0.0f);
  EXPECT_EQ(GetLoadingScreenStatus().drawCount, draws);  // 10 ms after opening
  EXPECT_EQ(Presents(), 0u);
  clock_.AdvanceMs(40);
  // The update at 10 ms drew nothing but still set the phase 0..100, which this fraction relies
  // on.
  LoadingScreenUpdate(0.5f, -1.0f);  // 50 percent, 50 ms after opening
  EXPECT_EQ(GetLoadingScreenStatus().drawCount, draws + 1);
  EXPECT_EQ(Presents(), 1u);
  // The interval now runs from the last redraw, not from the opening: 49 ms is one too few.
  clock_.AdvanceMs(49);
  LoadingScreenUpdate(0.75f, -1.0f);  // the width grows but nothing is drawn
  EXPECT_EQ(GetLoadingScreenStatus().barWidth, 490);
  EXPECT_EQ(Presents(), 1u);

  // The frame shows the 340-pixel bar of the last redraw.
  const std::vector<uint32_t> frame = device_.CaptureFrame();
  const int32_t width = 340;
  // The two border lines span the whole screen, so they are also checked at 639, beyond the end of
  // the bar.
  for (uint32_t x : {0u, 100u, 639u}) {
    EXPECT_EQ(Pixel(frame, x, kLoadingBarTop - 1), kLoadingScreenBackdrop);
    EXPECT_EQ(Pixel(frame, x, kLoadingBarTop), kLoadingLineColour);
    EXPECT_EQ(Pixel(frame, x, kLoadingBarBottom), kLoadingLineColour);
    EXPECT_EQ(Pixel(frame, x, kLoadingBarBottom + 1), kLoadingScreenBackdrop);
  }
  // The scan pattern is aligned to the bar's right end: texel = x + 640 - width. At width 340, x
  // 334 shows texel 634. Right of the bar the strip is black.
  for (uint32_t y = kLoadingBarTop + 1; y < kLoadingBarBottom; ++y) {
    EXPECT_EQ(Pixel(frame, 0, y), kLoadingScanColour);
    EXPECT_EQ(Pixel(frame, width - 7, y), kLoadingScanColour);
    EXPECT_EQ(Pixel(frame, width - 6, y), kLoadingScanMarkColour);  // texel 634
    EXPECT_EQ(Pixel(frame, width - 3, y), kLoadingScanMarkColour);  // texel 637
    EXPECT_EQ(Pixel(frame, width - 1, y), kLoadingScanColour);
    EXPECT_EQ(Pixel(frame, width, y), 0xFF000000u);
    EXPECT_EQ(Pixel(frame, 639, y), 0xFF000000u);
  }

  clock_.AdvanceMs(1);
  LoadingScreenUpdate(1.0f, -1.0f);
  EXPECT_EQ(Presents(), 2u);
  const std::vector<uint32_t> full = device_.CaptureFrame();
  // At the full 640 pixels the shift is 0, so x and texel are the same.
  EXPECT_EQ(Pixel(full, 639, kLoadingBarTop + 5), kLoadingScanColour);
  EXPECT_EQ(Pixel(full, 634, kLoadingBarTop + 5), kLoadingScanMarkColour);
}

TEST_F(LoadingScreenTest, EmbeddedFormDrawsEveryCallWithoutPresenting) {
  OpenLoadingScreen(true);
  const uint32_t draws = GetLoadingScreenStatus().drawCount;
  LoadingScreenUpdate(100.0f, 0.0f);
  // The clock hasn't moved since the opening, so this form ignores the 50 ms limit.
  LoadingScreenUpdate(0.1f, -1.0f);
  EXPECT_EQ(GetLoadingScreenStatus().drawCount, draws + 2);
  EXPECT_EQ(Presents(), 0u);
  const std::vector<uint32_t> frame = device_.CaptureFrame();
  EXPECT_EQ(Pixel(frame, 99, kLoadingBarTop + 3), kLoadingScanColour);  // 100 pixels at 10 percent
  EXPECT_EQ(Pixel(frame, 100, kLoadingBarTop + 3), 0xFF000000u);
}

// Before each redraw the UI manager polls the platform's state (system
// event 0); a throttled update does not poll.
TEST_F(LoadingScreenTest, EachRedrawIsPrecededByTheUIManagersPoll) {
  CUIManager& ui = CUIManager::Get();
  OpenLoadingScreen(false);
  // A marker that the poll's event 0 would overwrite, set after the opening so that only the
  // updates are observed.
  ui.last_system_event = 0xFFFFFFFFu;
  LoadingScreenUpdate(100.0f, 50.0f);  // within 50 ms of the opening
  EXPECT_EQ(ui.last_system_event, 0xFFFFFFFFu);
  clock_.AdvanceMs(kLoadingRedrawMs);
  LoadingScreenUpdate(-1.0f, 60.0f);
  EXPECT_EQ(ui.last_system_event, 0u);
}

// The log shows a load's progress: a line for each new multiple of 10 the
// shown percent reaches, however the loaders report it.
TEST_F(LoadingScreenTest, TheLogGetsALineForEachNewTenPercentOfALoad) {
  struct Update {
    float to;
    float from;
  };
  struct Case {
    const char* what;
    float base;
    std::vector<Update> updates;
    std::vector<std::string> lines;
  };
  std::vector<Update> fine;  // a phase of 0 to 100 reported in 1/200 steps, twice over
  fine.push_back({100.0f, 0.0f});
  // The second round falls back to 0 percent and must add no lines.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i <= 200; ++i) fine.push_back({static_cast<float>(i) / 200.0f, -1.0f});
  fine.push_back({-1.0f, 100.0f});
  const std::vector<std::string> every = {"loading 0%",  "loading 10%", "loading 20%", "loading 30%",
                                          "loading 40%", "loading 50%", "loading 60%", "loading 70%",
                                          "loading 80%", "loading 90%", "loading 100%"};
  // Percents are rounded down to a multiple of 10, and a jump logs only the multiple it reaches:
  // 50 to 100 skips 60 to 90. With base 25, a reported 60 is 25 + 45 = 70. In the last case the
  // NaN adds no line, and the fraction 9 works out to 10 + (20 - 10) x 9 = 100, a line that
  // appears only once.
  const Case cases[] = {
      {"fine steps", 0.0f, fine, every},
      {"jumps and a phase that starts lower", 0.0f,
       {{-1.0f, 44.0f}, {66.0f, 50.0f}, {-1.0f, 45.0f}, {0.5f, -1.0f}, {-1.0f, 100.0f}},
       {"loading 40%", "loading 50%", "loading 100%"}},
      {"a base of 25", 25.0f, {{-1.0f, 0.0f}, {-1.0f, 60.0f}, {-1.0f, 100.0f}},
       {"loading 20%", "loading 70%", "loading 100%"}},
      {"fractions past the phase end and a NaN", 0.0f,
       {{20.0f, 10.0f}, {std::nanf(""), -1.0f}, {9.0f, -1.0f}, {-1.0f, 100.0f}},
       {"loading 10%", "loading 100%"}},
  };
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Info);
  std::vector<std::string> lines;
  // The sink holds a reference to the local list, so it has to be removed before this test
  // returns. An ASSERT that returned early would skip that.
  SetLogSink([&lines](LogLevel, const char* category, const std::string& text) {
    if (std::string(category) == "app") lines.push_back(text);
  });
  for (const Case& c : cases) {
    lines.clear();
    SetLoadingScreenBase(c.base);
    OpenLoadingScreen(false);
    // The clock stands still here, so the lines don't depend on a redraw taking place.
    for (const Update& u : c.updates) LoadingScreenUpdate(u.to, u.from);
    CloseLoadingScreen();
    LoadingScreenUpdate(-1.0f, 100.0f);  // closed: nothing
    EXPECT_EQ(lines, c.lines) << c.what;
  }
  // Each load starts counting again.
  lines.clear();
  // The last load reached 100 percent; without a fresh count, 5 percent would log nothing.
  OpenLoadingScreen(true);
  LoadingScreenUpdate(-1.0f, 5.0f);
  CloseLoadingScreen();
  EXPECT_EQ(lines, std::vector<std::string>{"loading 0%"});
  SetLogSink(nullptr);
  SetLogLevel(level);
}

}  // namespace
