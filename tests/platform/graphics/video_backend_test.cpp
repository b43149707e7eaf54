// The choice of video backend, the displayed frame through the gamma ramp,
// the window's placement of the frame and the clock that keeps a window
// answering while the program waits.
#include "platform/graphics/video_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/display_window.h"
#include "platform/graphics/gl/sdl_window_host.h"

namespace platform {
namespace {

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope, which is how the tests below simulate a
  // machine without a display.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string at once, because the pointer from getenv may stop
    // being valid when setenv or unsetenv changes the environment.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Held as a pointer and not copied, so the name has to outlive the scope; the string literals
  // used here do.
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty string: the destructor
  // unsets it in the first case and restores the empty string in the second.
  std::optional<std::string> old_;
};

// Names match exactly, including case, so "Window" is refused. Accepted names must also survive
// the way back through VideoChoiceName.
TEST(VideoChoice, NamesAreReadAndWrittenBack) {
  struct Case {
    const char* text;
    bool ok;
    VideoChoice choice;
  } cases[] = {
      {"auto", true, VideoChoice::kAuto},       {"window", true, VideoChoice::kWindow},
      {"offscreen", true, VideoChoice::kOffscreen}, {"null", true, VideoChoice::kNull},
      {"", false, VideoChoice::kAuto},          {"Window", false, VideoChoice::kAuto},
      {"vulkan", false, VideoChoice::kAuto},
  };
  for (const Case& c : cases) {
    VideoChoice choice = VideoChoice::kAuto;
    EXPECT_EQ(ParseVideoChoice(c.text, &choice), c.ok) << c.text;
    EXPECT_EQ(choice, c.choice) << c.text;
    if (c.ok) {
      EXPECT_STREQ(VideoChoiceName(choice), c.text);
    }
  }
}

TEST(VideoChoice, TheEnvironmentSetsTheDefaultAndABadNameChoosesAutomatically) {
  {
    ScopedEnv env("SQUAD_TACTICS_VIDEO", "offscreen");
    EXPECT_EQ(DefaultVideoChoice(), VideoChoice::kOffscreen);
  }
  {
    ScopedEnv env("SQUAD_TACTICS_VIDEO", "bogus");
    EXPECT_EQ(DefaultVideoChoice(), VideoChoice::kAuto);
  }
  {
    ScopedEnv env("SQUAD_TACTICS_VIDEO", nullptr);
    EXPECT_EQ(DefaultVideoChoice(), VideoChoice::kAuto);
  }
}

TEST(VideoBackendChoice, NullIsTheRecordingDeviceWithoutAWindow) {
  std::string error;
  VideoSettings settings;
  settings.choice = VideoChoice::kNull;
  std::unique_ptr<VideoBackend> backend = MakeVideoBackend(settings, &error);
  ASSERT_NE(backend, nullptr) << error;
  EXPECT_EQ(backend->Kind(), VideoChoice::kNull);
  EXPECT_FALSE(backend->Windowed());
  // The device that draws and the device that records are one object here, so calls made on either
  // are seen by both.
  EXPECT_EQ(&backend->Device(), &backend->Recorder());
  EXPECT_STREQ(backend->Device().BackendName(), "headless");
  EXPECT_EQ(backend->Description(), "null, the recording device (draws nothing)");
  EXPECT_EQ(DisplayWindow(), nullptr);
  EXPECT_FALSE(DisplayCloseRequested());
}

TEST(VideoBackendChoice, WithoutADisplayTheAutomaticChoiceOpensNoWindow) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(DisplayPresent());
  std::string error;
  VideoSettings settings;
  settings.choice = VideoChoice::kAuto;
  std::unique_ptr<VideoBackend> backend = MakeVideoBackend(settings, &error);
  ASSERT_NE(backend, nullptr) << error;
  // The automatic choice may settle on any kind but the window; the test leaves open which one,
  // since that can depend on the machine.
  EXPECT_NE(backend->Kind(), VideoChoice::kWindow);
  EXPECT_FALSE(backend->Windowed());
  EXPECT_EQ(DisplayWindow(), nullptr);
}

TEST(VideoBackendChoice, AWindowAskedForByNameWithoutADisplayIsAnErrorNamingThePackages) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  // Naming the x11 driver keeps SDL from picking one that needs no display, so opening the window
  // has to fail. Unlike the automatic choice, a window asked for by name must not fall back to
  // another backend.
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  std::string error;
  VideoSettings settings;
  settings.choice = VideoChoice::kWindow;
  EXPECT_EQ(MakeVideoBackend(settings, &error), nullptr);
  EXPECT_NE(error.find("the window backend cannot start: no display"), std::string::npos) << error;
  EXPECT_NE(error.find("xvfb"), std::string::npos) << error;
}

TEST(GammaRamp, TheDisplayedFrameGoesThroughTheRampChannelByChannel) {
  GammaRamp ramp = GammaRamp::Identity();
  for (int i = 0; i < 256; ++i) {
    // Red is inverted, green halved and blue left at identity, so swapped channels would show. For
    // 0x80FF8040, red FF becomes 00, green 80 becomes 40, blue 40 stays, and alpha 80 passes
    // through untouched.
    ramp.red[i] = static_cast<uint8_t>(255 - i);
    ramp.green[i] = static_cast<uint8_t>(i / 2);
  }
  std::vector<uint32_t> pixels = {0xFF000000u, 0x80FF8040u, 0x00102030u};
  ApplyGammaRamp(ramp, &pixels);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFF0000u, 0x80004040u, 0x00EF1030u}));

  HeadlessGraphicsDevice device;
  ASSERT_TRUE(device.Create(PresentParams{}));
  device.Clear(kClearColour, 0xFF204060u, 1.0f, 0);
  device.Present();
  // The ramp is set after the frame was presented and still shows in it, so it is applied when the
  // displayed frame is read, not when it is drawn. Red 20 becomes DF and green 40 becomes 20.
  device.SetGammaRamp(ramp);
  const std::vector<uint32_t> shown = DisplayedFrame(device);
  ASSERT_EQ(shown.size(), size_t{640} * 480);
  EXPECT_EQ(shown[0] & 0x00FFFFFFu, 0x00DF2060u);
  // The capture itself stays before the ramp.
  EXPECT_EQ(device.CaptureFrame()[0] & 0x00FFFFFFu, 0x00204060u);
}

// The scale is the smaller of the two whole quotients: 1920 / 640 = 3 and 1080 / 480 = 2 give 2,
// so 1280x960 is drawn with borders of 320 and 60. Below the frame's size the scale turns
// fractional, and 320x480 shows it at one half. A window without area gets an empty rectangle.
TEST(WindowPlacement, TheFrameTakesTheLargestWholeScaleCentredWithBorders) {
  struct Case {
    int width, height;
    SdlWindowHost::Placement expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},   // a 1080-line screen: scale 2
      {1000, 1000, {180, 260, 640, 480}},   // resized: scale 1, black borders
      {2000, 1000, {360, 20, 1280, 960}},
      {320, 480, {0, 120, 320, 240}},       // smaller than the frame: shrunk to fit
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const SdlWindowHost::Placement p = SdlWindowHost::PlaceFrame(c.width, c.height, 640, 480);
    EXPECT_EQ(p.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(p.y, c.expected.y) << c.width << " x " << c.height;
    EXPECT_EQ(p.width, c.expected.width) << c.width << " x " << c.height;
    EXPECT_EQ(p.height, c.expected.height) << c.width << " x " << c.height;
  }
  EXPECT_EQ(SdlWindowHost::LargestScale(1920, 1080, 640, 480), 2u);
  EXPECT_EQ(SdlWindowHost::LargestScale(1920, 1040, 640, 480), 2u);
  EXPECT_EQ(SdlWindowHost::LargestScale(2560, 1440, 640, 480), 3u);
  EXPECT_EQ(SdlWindowHost::LargestScale(800, 600, 640, 480), 1u);
  // Never below 1, even where the window is smaller than the frame; shrinking is left to
  // PlaceFrame.
  EXPECT_EQ(SdlWindowHost::LargestScale(320, 200, 640, 480), 1u);
}

TEST(DisplayAnsweringClock, WaitsAsTheClockItWrapsWithoutAWindow) {
  ManualClock inner(1000);
  DisplayAnsweringClock clock(inner);
  // The wait must add up to exactly 25 ms on the wrapped clock, however it is carried out, since
  // both clocks report the same time.
  clock.Sleep(25);
  EXPECT_EQ(clock.TickCount(), 1025u);
  EXPECT_EQ(inner.TickCount(), 1025u);
  clock.Sleep(0);
  EXPECT_EQ(clock.TickCount(), 1025u);
  EXPECT_EQ(clock.PerformanceFrequency(), inner.PerformanceFrequency());
}

}  // namespace
}  // namespace platform
