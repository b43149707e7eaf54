// The program's save storage across runs: what one run stored, the next
// finds, also when a file of it was damaged in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "program_run_support.h"

namespace {

// The pad on port 1 from the start screen to a new profile "KVL" and the
// main menu.
constexpr const char* kNewProfileScript =
    "1 1 insert\n"
    "20 1 down START\n22 1 up START\n"
    "40 1 down UP\n42 1 up UP\n44 1 down ACTION\n46 1 up ACTION\n"
    "60 1 down ACTION\n62 1 up ACTION\n"
    "80 1 down ACTION\n82 1 up ACTION\n";

class SaveStorageProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("save_storage_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  ProgramRun Run(const std::string& script, int frames) {
    ProgramRunSetup setup;
    setup.script = script;
    setup.frames = frames;
    setup.home = home_;
    return RunGame("save_storage", setup);
  }
  // Flips one byte of every stored file of that name; how many there were.
  int Damage(const std::string& file, size_t at) {
    int damaged = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_ / "data")) {
      if (!entry.is_regular_file() || entry.path().filename() != file) continue;
      std::fstream io(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
      io.seekg(static_cast<std::streamoff>(at));
      char byte = 0;
      if (!io.get(byte)) continue;
      io.seekp(static_cast<std::streamoff>(at));
      io.put(static_cast<char>(byte ^ 0x01));
      ++damaged;
    }
    return damaged;
  }
  std::filesystem::path home_;
};

TEST_F(SaveStorageProgramRun, DamagedSettingsAreMadeAgainAndTheProfilesOfTheLastRunKept) {
  const ProgramRun first = Run(kNewProfileScript, 120);
  ASSERT_TRUE(first.exited_cleanly) << first.log;
  ExpectStepsInOrder(first.log, {"profile KVL created", "screen 19 MainMenuUI"});
  ASSERT_EQ(Damage("Profile-Settings", 40), 1);

  // Default and "KVL" are still there after the settings were made again.
  const ProgramRun second = Run("", 30);
  ASSERT_TRUE(second.exited_cleanly) << second.log;
  ExpectStepsInOrder(second.log, {"Profile-Settings' does not verify", "profile settings damaged; making them again",
                                  "2 player profiles"});

  // The settings made again verify.
  const ProgramRun third = Run("", 30);
  ASSERT_TRUE(third.exited_cleanly) << third.log;
  EXPECT_EQ(CountInLog(third.log, "does not verify"), 0u) << third.log;
  EXPECT_EQ(CountInLog(third.log, "2 player profiles"), 1u) << third.log;
}

}  // namespace
