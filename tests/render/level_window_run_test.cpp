// The synthetic level "glsynth" started by the program itself with its start
// command, offscreen and in a window under a virtual X display: the log
// names the material programs compiled, the pieces show where the level's
// golden has them, and the window's picture is the offscreen one within the
// goldens' tolerance (0.1 % of pixels off by more than 2); the sample level
// "outpost" likewise, window against offscreen.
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

namespace {

class LevelWindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("level_window_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    std::ofstream(base_ / "pad.txt") << "1 0 insert\n";  // a pad: without one the level waits for it
    platform::ForceSoftwareGl();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Runs the program into `level` on `video`, its view fixed after the
  // level's first frame; the last frame is written to NAME.png.
  int Run(const std::string& name, const std::string& video, const std::string& environment = "",
          const std::string& level = "glsynth", const std::string& view = "0 5 -13 90 -18") {
    const std::string command =
        "cd '" + base_.string() + "' && " + environment + " XDG_DATA_HOME='" + (base_ / "data").string() +
        "' XDG_CACHE_HOME='" + (base_ / "cache").string() + "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
        "' --data '" GAME_TEST_BINARY_DIR "/data' --unpaced --verbose --input-script pad.txt --launch-command " + level +
        " --frames 60 --console 'Camera.Fixed " + view + "' --window-scale 1 --video " + video + " --screenshot " +
        name + ".png > '" + name + ".log' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Log(const std::string& name) const {
    std::ifstream in(base_ / (name + ".log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<uint32_t> Picture(const std::string& name) const {
    std::vector<uint32_t> picture;
    uint32_t w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(platform::ReadPngFile((base_ / (name + ".png")).string(), &picture, &w, &h, &error)) << error;
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    return picture;
  }
  // Pixels of NAME.png more than 2 off on a channel from OTHER.png.
  size_t PixelsOff(const std::string& name, const std::string& other) const {
    const std::vector<uint32_t> a = Picture(name), b = Picture(other);
    if (a.size() != b.size()) return SIZE_MAX;
    size_t off = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 2) {
          ++off;
          break;
        }
      }
    return off;
  }
  std::filesystem::path base_;
};

TEST_F(LevelWindowRunTest, TheSyntheticLevelLooksTheSameOffscreenAndInAWindow) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  ASSERT_EQ(Run("offscreen", "offscreen"), 0) << Log("offscreen");
  const std::string log = Log("offscreen");
  EXPECT_NE(log.find("level glsynth"), std::string::npos) << log;
  EXPECT_NE(log.find("material programs built"), std::string::npos) << log;
  EXPECT_NE(log.find("glsynth: 11 materials"), std::string::npos) << log;
  const std::vector<uint32_t> offscreen = Picture("offscreen");
  ASSERT_EQ(offscreen.size(), 640u * 480u);
  // The program presents through the display's gamma ramp, so the picture
  // is a little brighter than the in-process golden; its pieces are where
  // the golden has them: the red chain on the left, the cyan box in front,
  // the wall's wood red over blue.
  auto channel = [&offscreen](uint32_t x, uint32_t y, int shift) {
    return static_cast<int>((offscreen[y * 640 + x] >> shift) & 0xFFu);
  };
  EXPECT_GT(channel(90, 300, 16), channel(90, 300, 8) + 0x40);
  EXPECT_GT(channel(475, 300, 0), channel(475, 300, 16) + 0x40);
  EXPECT_GT(channel(320, 180, 16), channel(320, 180, 0) + 0x30);

  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (platform::SoftwareGlRequired()) FAIL() << "no display for the window run (run under xvfb-run)";
    GTEST_SKIP() << "no display (DISPLAY is unset): the window run needs xvfb-run";
  }
  // The session bus library SDL loads for the window keeps allocations the
  // leak checker cannot trace to a root; the run is checked for the rest.
  ASSERT_EQ(Run("window", "window", "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\""), 0) << Log("window");
  EXPECT_NE(Log("window").find("video: window, OpenGL llvmpipe"), std::string::npos) << Log("window");
  EXPECT_LE(PixelsOff("window", "offscreen"), 640u * 480u / 1000u) << "pixels of the window off the offscreen picture";
}

// The sample level "outpost" through its start command in a window and
// offscreen, from the level golden's view: the same picture.
TEST_F(LevelWindowRunTest, TheOutpostLooksTheSameOffscreenAndInAWindow) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (platform::SoftwareGlRequired()) FAIL() << "no display for the window run (run under xvfb-run)";
    GTEST_SKIP() << "no display (DISPLAY is unset): the window run needs xvfb-run";
  }
  ASSERT_EQ(Run("offscreen", "offscreen", "", "outpost", "-4 9 -16 45 -25"), 0) << Log("offscreen");
  EXPECT_NE(Log("offscreen").find("material programs built"), std::string::npos);
  ASSERT_EQ(Run("window", "window", "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"", "outpost", "-4 9 -16 45 -25"), 0)
      << Log("window");
  EXPECT_NE(Log("window").find("video: window, OpenGL llvmpipe"), std::string::npos) << Log("window");
  EXPECT_LE(PixelsOff("window", "offscreen"), 640u * 480u / 1000u) << "pixels of the window off the offscreen picture";
}

}  // namespace
