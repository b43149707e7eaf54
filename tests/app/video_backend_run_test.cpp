// The program's own runs on each video backend: OpenGL offscreen writes the
// same screenshot as the recording device, a window (under a virtual X
// display) matches the offscreen image, and a backend asked for by name that
// cannot start stops the program with an error naming what is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "game_test_paths.h"

namespace platform {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VideoBackendRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("video_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    // The child runs on llvmpipe like the in-process OpenGL tests.
    ForceSoftwareGl();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Runs the program on the sample data with `arguments`; its log goes to
  // `name`.log. Returns the exit status.
  int Run(const std::string& name, const std::string& arguments, const std::string& environment = "") {
    const std::string command = "cd '" + base_.string() + "' && " + environment + " XDG_DATA_HOME='" +
                                (base_ / "data").string() + "' XDG_CACHE_HOME='" + (base_ / "cache").string() +
                                "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
                                "/data' --unpaced " +
                                arguments + " > '" + name + ".log' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Log(const std::string& name) const { return ReadFile(base_ / (name + ".log")); }
  bool Image(const std::string& name, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) const {
    std::string error;
    const bool ok = ReadPngFile((base_ / (name + ".png")).string(), pixels, width, height, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  std::filesystem::path base_;
};

TEST_F(VideoBackendRunTest, OffscreenWritesTheSameScreenshotAsTheRecordingDevice) {
  SoftwareGl gl = MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  // The first frame still shows the legal screen; the front end's own pages
  // come after it, and the recording device draws none of their text.
  ASSERT_EQ(Run("null", "--video null --frames 1 --screenshot null.png"), 0) << Log("null");
  ASSERT_EQ(Run("offscreen", "--video offscreen --frames 1 --screenshot offscreen.png"), 0) << Log("offscreen");
  const std::string log = Log("offscreen");
  EXPECT_NE(log.find("video: offscreen, OpenGL llvmpipe"), std::string::npos) << log;
  EXPECT_NE(log.find("graphics device: opengl, 640 x 480"), std::string::npos) << log;
  EXPECT_NE(Log("null").find("video: null, the recording device (draws nothing)"), std::string::npos) << Log("null");

  std::vector<uint32_t> null_image, offscreen_image;
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(Image("null", &null_image, &w1, &h1));
  ASSERT_TRUE(Image("offscreen", &offscreen_image, &w2, &h2));
  ASSERT_EQ(w1, 640u);
  ASSERT_EQ(h1, 480u);
  ASSERT_EQ(w2, w1);
  ASSERT_EQ(h2, h1);
  // The legal screen, drawn through the frame surface's lock: the same bytes.
  EXPECT_EQ(ReadFile(base_ / "offscreen.png"), ReadFile(base_ / "null.png"));
  size_t lit = 0;
  for (uint32_t p : null_image) lit += (p & 0x00FFFFFFu) != 0;
  EXPECT_GT(lit, 1000u) << "the screenshot shows nothing";
}

TEST_F(VideoBackendRunTest, TheSampleLevelRunsOffscreen) {
  SoftwareGl gl = MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  ASSERT_EQ(Run("level", "--video offscreen --frames 60 --launch-command outpost --device-log calls.txt"), 0)
      << Log("level");
  const std::string log = Log("level");
  EXPECT_NE(log.find("level 'outpost' initialised"), std::string::npos) << log;
  const std::string calls = ReadFile(base_ / "calls.txt");
  // The contract's calls are logged whichever backend carries them out, and
  // none broke a rule; nearly every one of the 60 frames is presented.
  EXPECT_NE(calls.find("\nframe 55\n"), std::string::npos);
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

TEST_F(VideoBackendRunTest, AWindowUnderAVirtualDisplayMatchesTheOffscreenImage) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (SoftwareGlRequired()) FAIL() << "no display for the window smoke test (run under xvfb-run)";
    GTEST_SKIP() << "no display (DISPLAY is unset): the window smoke test runs under xvfb-run";
  }
  // The session bus library SDL loads for the window keeps allocations the
  // leak checker cannot trace to a root (its frames carry no frame
  // pointers); the window's own run is checked for everything else.
  ASSERT_EQ(Run("window", "--video window --frames 120 --screenshot window.png",
                "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\""),
            0)
      << Log("window");
  EXPECT_NE(Log("window").find("video: window, OpenGL llvmpipe"), std::string::npos) << Log("window");
  ASSERT_EQ(Run("offscreen", "--video offscreen --frames 120 --screenshot offscreen.png"), 0) << Log("offscreen");
  std::vector<uint32_t> window_image, offscreen_image;
  uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(Image("window", &window_image, &w1, &h1));
  ASSERT_TRUE(Image("offscreen", &offscreen_image, &w2, &h2));
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  size_t off = 0;
  for (size_t i = 0; i < window_image.size(); ++i)
    for (int shift : {16, 8, 0}) {
      const int a = static_cast<int>((window_image[i] >> shift) & 0xFF);
      const int b = static_cast<int>((offscreen_image[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 2) {
        ++off;
        break;
      }
    }
  EXPECT_LE(off, window_image.size() / 1000);
}

TEST_F(VideoBackendRunTest, ABackendAskedForByNameThatCannotStartStopsTheProgram) {
  EXPECT_NE(Run("window", "--video window --frames 2", "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11"), 0);
  const std::string log = Log("window");
  EXPECT_NE(log.find("video: the window backend cannot start: no display"), std::string::npos) << log;
  EXPECT_NE(log.find("xvfb"), std::string::npos) << log;
}

TEST_F(VideoBackendRunTest, WithoutADisplayTheProgramFallsBackWithALogLine) {
  ASSERT_EQ(Run("auto", "--video auto --frames 2", "DISPLAY= WAYLAND_DISPLAY="), 0) << Log("auto");
  const std::string log = Log("auto");
  EXPECT_NE(log.find("video: no display"), std::string::npos) << log;
  EXPECT_EQ(log.find("video: window"), std::string::npos) << log;
}

TEST_F(VideoBackendRunTest, AnUnwritableScreenshotIsNamedAndEndsWithAnError) {
  EXPECT_NE(Run("shot", "--video null --frames 2 --screenshot no/such/folder/shot.png"), 0);
  EXPECT_NE(Log("shot").find("no/such/folder/shot.png"), std::string::npos) << Log("shot");
}

}  // namespace
}  // namespace platform
