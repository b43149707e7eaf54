// The limp figure is deterministic: two runs of the program, each in its
// own process on the virtual clock, drop the test figure onto the sample
// level, let it fall limp against the building for 600 frames and hash its
// bodies' transforms and velocities to the same bits, which are also those
// of the committed golden "ragdoll_limp_hash.log" (the project's pinned
// build: float32 per operation, no contraction, Debian's Bullet).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RagdollDeterminismTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("ragdoll_run_" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  // The run's log.
  std::string Run(const std::string& name) {
    const std::filesystem::path home = base_ / name;
    std::filesystem::create_directories(home);
    const std::string command =
        "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
        (home / "cache").string() + "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
        "/data' --video null --unpaced --frames 680 --launch-command outpost --input-script '" GAME_TEST_BINARY_DIR
        "/data/pad.txt' --console \"Char.Spawn 10\" "
        "--console \"Char.Limp 2\" --console \"665:Char.Hash\" --console \"665:Char.Info\" > run.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(home / "run.log");
    return ReadFile(home / "run.log");
  }
  static std::string HashLine(const std::string& log) {
    const size_t at = log.find("Char.Hash: ");
    if (at == std::string::npos) return std::string();
    return log.substr(at, log.find('\n', at) - at);
  }

  std::filesystem::path base_;
};

TEST_F(RagdollDeterminismTest, TwoProcessesDropTheFigureLimpAndHashItsBodiesToTheSameBits) {
  const std::string first = Run("first");
  const std::string second = Run("second");
  const std::string hash = HashLine(first);
  ASSERT_FALSE(hash.empty()) << first;
  EXPECT_EQ(hash, HashLine(second));
  EXPECT_TRUE(platform::MatchesGoldenLog("ragdoll_limp_hash", hash + "\n"));
  // The figure landed, went limp, lost its motor and came to rest limp.
  EXPECT_NE(first.find("lands at"), std::string::npos) << first;
  EXPECT_NE(first.find("goes limp: motor 10.0"), std::string::npos) << first;
  EXPECT_NE(first.find("ragdoll motor at 0"), std::string::npos) << first;
  EXPECT_NE(first.find("11 bodies, 10 constraints, limp"), std::string::npos) << first;
}

}  // namespace
