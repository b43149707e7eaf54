// The program's own unpaced run of the sample level: two runs give the same
// log and the same screenshot, and the game clock moved by the fixed game
// step in every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class UnpacedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ =
        std::filesystem::temp_directory_path() / ("unpaced_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // Runs the program with fresh save, content and cache folders at the same
  // paths each time; keeps its log and screenshot under `name`.
  void Run(const std::string& name, const std::string& arguments) {
    const std::filesystem::path home = base_ / "home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string command = "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() +
                                "' XDG_CACHE_HOME='" + (home / "cache").string() +
                                "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM
                                "' --data '" GAME_TEST_BINARY_DIR
                                "/data' --unpaced --verbose --screenshot shot.png " +
                                arguments + " > run.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(home / "run.log");
    std::filesystem::rename(home / "run.log", base_ / (name + ".log"));
    std::filesystem::rename(home / "shot.png", base_ / (name + ".png"));
  }
  std::string Log(const std::string& name) const { return ReadFile(base_ / (name + ".log")); }
  std::string Shot(const std::string& name) const { return ReadFile(base_ / (name + ".png")); }

  std::filesystem::path base_;
};

TEST_F(UnpacedRunTest, TwoRunsOfTheSampleLevelGiveTheSameLogAndScreenshot) {
  Run("first", "--frames 300 --launch-command outpost");
  Run("second", "--frames 300 --launch-command outpost");
  const std::string log = Log("first");
  EXPECT_EQ(log, Log("second"));
  EXPECT_FALSE(Shot("first").empty());
  EXPECT_EQ(Shot("first"), Shot("second"));
  // The level ran 299 frames of 33 ms each.
  EXPECT_NE(log.find("level 'outpost' initialised"), std::string::npos) << log;
  EXPECT_NE(log.find("level left after 299 frames: game clock 9867 ms"), std::string::npos) << log;
}

TEST_F(UnpacedRunTest, TheLegalScreenWaitCostsNoRealTime) {
  // The front end keeps the legal screen up for five seconds of the virtual
  // clock; the run still ends at once and shows the same frame each time.
  Run("first", "--frames 30");
  Run("second", "--frames 30");
  EXPECT_EQ(Log("first"), Log("second"));
  EXPECT_EQ(Shot("first"), Shot("second"));
  EXPECT_NE(Log("first").find("frame 1: state Shell entered"), std::string::npos) << Log("first");
}

}  // namespace
