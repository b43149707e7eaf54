// The sample level's geometry and the debug overlay on the program's own
// path: `game --launch-command outpost --device-log FILE` installs the
// level package's vertex resources over its graphics block (each a device
// buffer over the block's bytes, released at the change of state), logs how
// many it installed, and draws the shapes a console command queues through
// the game frame's debug flush.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "game_test_paths.h"

namespace {

std::string LevelDeviceLogReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t LevelDeviceLogCount(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class LevelDeviceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() /
            ("level_device_log_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  int Run(const std::string& arguments) {
    const std::string command = "cd '" + base_.string() + "' && XDG_DATA_HOME='" + (base_ / "data").string() +
                                "' XDG_CACHE_HOME='" + (base_ / "cache").string() +
                                "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                                "' --data '" GAME_TEST_BINARY_DIR "/data' --unpaced --verbose " +
                                arguments + " --device-log calls.txt > run.log 2>&1";
    return std::system(command.c_str());
  }
  std::filesystem::path base_;
};

TEST_F(LevelDeviceLogTest, TheOutpostInstallsItsGeometryInADeviceBufferOverItsGraphicsBlock) {
  ASSERT_EQ(Run("--frames 60 --launch-command outpost"), 0) << LevelDeviceLogReadFile(base_ / "run.log");
  const std::string log = LevelDeviceLogReadFile(base_ / "run.log");
  // 79 pieces: the ramp, the rifle rack's seven boxes and the jeep's seven
  // came after the first 23, the cursor's exit, no-exit and no-go rings'
  // nineteen boxes after those, the characters' head, helmet, shadow and
  // rifle, then the paper sheet and the leaf, and the nine pieces of the
  // buzzard, raven and chicken last.
  EXPECT_NE(log.find("render: outpost: 79 vertex resources, 79 primitives, 79 geometry buffers installed"),
            std::string::npos)
      << log;
  // Each change of state reports the block caches and the vertex heap.
  EXPECT_NE(log.find("render caches at the change of state: blocks "), std::string::npos) << log;

  // Besides the vertex heap's 1 MB, one buffer is laid over memory of the
  // program's own: the level's graphics block, which stays resident.
  const std::string calls = LevelDeviceLogReadFile(base_ / "calls.txt");
  std::istringstream in(calls);
  std::string line;
  std::vector<std::string> foreign;
  while (std::getline(in, line)) {
    if (line.rfind("CreateVertexBuffer ", 0) == 0 && line.find("foreign=1") != std::string::npos &&
        line.find("bytes=1048576 ") == std::string::npos)
      foreign.push_back(line);
  }
  ASSERT_EQ(foreign.size(), 1u) << calls.substr(0, 2000);
  EXPECT_EQ(calls.find("\n! "), std::string::npos) << "the run broke a device rule";
}

TEST_F(LevelDeviceLogTest, ABoxQueuedByAConsoleCommandIsDrawnByTheGameFramesDebugFlush) {
  ASSERT_EQ(Run("--frames 60 --launch-command outpost --console \"45:Debug.Box 15 2 0 5 2 5 0xFFFF0000\""), 0)
      << LevelDeviceLogReadFile(base_ / "run.log");
  // Its 12 edges are one line list of 24 vertices, drawn in one frame only.
  const size_t drawn = LevelDeviceLogCount(LevelDeviceLogReadFile(base_ / "calls.txt"), "\nDrawVertices type=2 start=0 count=24\n");
  EXPECT_EQ(drawn, 1u);
  // Without the command nothing of the kind is drawn.
  ASSERT_EQ(Run("--frames 60 --launch-command outpost"), 0) << LevelDeviceLogReadFile(base_ / "run.log");
  const std::string calls = LevelDeviceLogReadFile(base_ / "calls.txt");
  EXPECT_EQ(calls.find("DrawVertices type=2 start=0 count=24"), std::string::npos);
}

}  // namespace
