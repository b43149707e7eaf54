// The limp figure is deterministic: two runs of the program, each in its
// own process on the virtual clock, place the test figure at the foot of the
// farmhouse's west wall (a fixed camera looks there), push it limp against
// the wall, let it lie for 600 frames and hash its
// bodies' transforms and velocities to the same bits, which are also those
// of the committed golden "ragdoll_limp_hash.log" (the project's pinned
// build: float32 per operation, no contraction, Debian's Bullet).
#include <gtest/gtest.h>

#include <cstdio>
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
        "/data/pad.txt' --console 'Camera.Fixed -14.2 3 8 0 -28.6' --console '40:Char.Spawn 1' "
        "--console '40:Char.Limp 1' --console '72:Char.Blast 2 0 0' --console '670:Char.Hash' "
        "--console '670:Char.Info' > run.log 2>&1";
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
  // The figure, placed half a metre before the wall (its outer face at
  // x -8.2), landed, went limp, lost its motor and came to rest limp at the
  // wall's foot.
  EXPECT_NE(first.find("Char.Spawn: soldier at (-8.69"), std::string::npos) << first;
  EXPECT_NE(first.find("lands at (-8.70"), std::string::npos) << first;
  EXPECT_NE(first.find("goes limp: motor 10.0"), std::string::npos) << first;
  EXPECT_NE(first.find("ragdoll motor at 0"), std::string::npos) << first;
  EXPECT_NE(first.find("11 bodies, 10 constraints, limp"), std::string::npos) << first;
  // Ten start soldiers and two civilians come first; the spawned figure is
  // the thirteenth character.
  const size_t info = first.find("Char 12: ");
  ASSERT_NE(info, std::string::npos) << first;
  const size_t cog = first.find("centre of gravity (", info);
  ASSERT_NE(cog, std::string::npos) << first;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ASSERT_EQ(std::sscanf(first.c_str() + cog + 19, "%f, %f, %f", &x, &y, &z), 3) << first.substr(cog, 60);
  EXPECT_GT(x, -10.2f);
  EXPECT_LT(x, -8.2f);
  EXPECT_LT(y, 0.5f);
}

}  // namespace
