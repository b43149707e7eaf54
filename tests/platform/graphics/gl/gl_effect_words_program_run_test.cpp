// The program itself on the sample levels "glsynth" and "outpost", drawn by
// the OpenGL backend offscreen: every feature word their materials compose
// (the shadow volumes' type-4 words among them) has its program built at
// the level's start, none is left undrawn or named for bits the generator
// does not know, and the frame is written as the screenshot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"

namespace {

class GlEffectWordsProgramRun : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("gl_effect_words_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    std::ofstream(base_ / "pad.txt") << "1 0 insert\n";  // a pad: without one the level waits for it
    platform::ForceSoftwareGl();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  int Run(const std::string& level) {
    const std::string command =
        "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() + "' XDG_CACHE_HOME='" +
        (base_ / "cache").string() + "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
        "/data' --unpaced --verbose --input-script pad.txt --launch-command " +
        level + " --frames 30 --video offscreen --screenshot effects.png > run.log 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Log() const {
    std::ifstream in(base_ / "run.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path base_;
};

TEST_P(GlEffectWordsProgramRun, EveryWordOfTheLevelIsDrawn) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  const std::string level = GetParam();
  ASSERT_EQ(Run(level), 0) << Log();
  const std::string log = Log();
  // The level's programs, the shadow volumes' among them, built at its start.
  const size_t built = log.find("material programs built");
  ASSERT_NE(built, std::string::npos) << log;
  const std::string line = log.substr(built, log.find('\n', built) - built);
  EXPECT_NE(line.find("40000000"), std::string::npos) << line;
  EXPECT_NE(line.find("40000004"), std::string::npos) << line;
  EXPECT_NE(log.find(level + ": "), std::string::npos) << log;
  EXPECT_EQ(log.find("not drawn yet"), std::string::npos) << log;
  EXPECT_EQ(log.find("the program generator does not know"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot be built"), std::string::npos) << log;
  // Every program pair the level draws with, the sky's among them, has its
  // OpenGL body: no draw is refused.
  EXPECT_EQ(log.find("cannot be drawn with"), std::string::npos) << log;
  EXPECT_EQ(log.find("no OpenGL implementation"), std::string::npos) << log;
  std::vector<uint32_t> picture;
  uint32_t w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(platform::ReadPngFile((base_ / "effects.png").string(), &picture, &w, &h, &error)) << error;
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, GlEffectWordsProgramRun, ::testing::Values("glsynth", "outpost"));

}  // namespace
