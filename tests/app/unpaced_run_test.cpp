// The program's own unpaced run of the sample level: two runs give the same
// log and the same screenshot, and the game clock moved by the fixed game
// step in every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include "game_test_paths.h"

namespace {

std::string UnpacedRunReadFile(const std::filesystem::path& path) {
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
    ASSERT_EQ(std::system(command.c_str()), 0) << UnpacedRunReadFile(home / "run.log");
    std::filesystem::rename(home / "run.log", base_ / (name + ".log"));
    std::filesystem::rename(home / "shot.png", base_ / (name + ".png"));
  }
  std::string Log(const std::string& name) const { return UnpacedRunReadFile(base_ / (name + ".log")); }
  std::string Shot(const std::string& name) const { return UnpacedRunReadFile(base_ / (name + ".png")); }

  std::filesystem::path base_;
};

// A pad in the port the start command chose, so that the level plays on.
constexpr const char* kPad = " --input-script '" GAME_TEST_BINARY_DIR "/data/pad.txt'";

TEST_F(UnpacedRunTest, TwoRunsOfTheSampleLevelGiveTheSameLogAndScreenshot) {
  Run("first", std::string("--frames 300 --launch-command outpost") + kPad);
  Run("second", std::string("--frames 300 --launch-command outpost") + kPad);
  const std::string log = Log("first");
  EXPECT_EQ(log, Log("second"));
  EXPECT_FALSE(Shot("first").empty());
  EXPECT_EQ(Shot("first"), Shot("second"));
  // The level ran 297 frames (the front end's boot and loading screens took
  // the first three); its game clock stood while the intro movie played.
  EXPECT_NE(log.find("level 'outpost' initialised"), std::string::npos) << log;
  EXPECT_NE(log.find("level left after 297 frames: game clock 9438 ms"), std::string::npos) << log;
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

TEST_F(UnpacedRunTest, AGameMessageSentFromTheConsoleIsStampedAppliedTwoTurnsLaterAndRecorded) {
  // The console runs the command after the started level's first frame; the
  // record is applied at its due turn, where the AI manager takes it.
  Run("net", std::string("--frames 100 --launch-command outpost --console \"Net.Send 5 Alpha -1\"") + kPad);
  const std::string log = Log("net");
  const size_t appended = log.find("net: Net.Send: a team take cover record appended at turn ");
  ASSERT_NE(appended, std::string::npos) << log;
  const size_t stamped = log.find("net: block of 1 records stamped at turn ", appended);
  ASSERT_NE(stamped, std::string::npos) << log;
  unsigned turn = 0, due = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + stamped, "net: block of 1 records stamped at turn %u, due at turn %u", &turn,
                        &due),
            2);
  EXPECT_EQ(due, turn + 2);
  const std::string applied = "net: turn " + std::to_string(due) + ": block of 1 records applied (first: team take cover)";
  const size_t applied_at = log.find(applied, stamped);
  ASSERT_NE(applied_at, std::string::npos) << log;
  EXPECT_NE(log.find("ai: AI manager received TeamTakeCoverMessage", applied_at), std::string::npos) << log;
  EXPECT_NE(log.find("net: block due at turn " + std::to_string(due) + " recorded", stamped), std::string::npos)
      << log;
}

}  // namespace
