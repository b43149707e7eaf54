#include "platform/physics/kit_check_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/kit_memory.h"
#include "game_test_paths.h"

namespace {

// The check scene's hash with this project's pinned build: Bullet 3.24 in
// single precision as Debian 12 ships it (libbullet 3.24+dfsg-2), Debian 12's
// libm, x86-64 with SSE2 and the project's float flags. The test build
// (-O0, sanitizers) and the release build (-O3) both give it. Another build
// of the library, or a change to the kit or the scene, changes it: then
// check that both builds still agree and write the new value here.
constexpr uint64_t kGoldenCheckSceneHash = 0x7062372664091bb9ull;

TEST(KitCheckScene, TwoRunsInOneProcessAgreeWhateverRanBetween) {
  const kit::CheckSceneResult first = kit::RunCheckScene();
  EXPECT_GT(first.events, 500u);
  EXPECT_EQ(first.substeps, 4u * kit::kCheckSceneFrames);
  // Another scene, and memory held in between, move every later address.
  const kit::CheckSceneResult other = kit::RunCheckScene(123);
  EXPECT_NE(other.hash, first.hash);
  std::vector<std::unique_ptr<char[]>> padding;
  std::vector<void*> kitPadding;
  for (int i = 1; i < 200; ++i) {
    padding.emplace_back(new char[static_cast<size_t>(i) * 37]);
    kitPadding.push_back(kit::KitAlloc(static_cast<size_t>(i) * 53));
  }
  const kit::CheckSceneResult second = kit::RunCheckScene();
  for (void* block : kitPadding) kit::KitFree(block);
  EXPECT_EQ(second.hash, first.hash);
  EXPECT_EQ(second.events, first.events);
}

TEST(KitCheckScene, HashIsTheCommittedGolden) {
  EXPECT_EQ(kit::RunCheckScene().hash, kGoldenCheckSceneHash)
      << std::hex << "the pinned build's check scene changed (see kGoldenCheckSceneHash)";
}

TEST(KitCheckScene, TheGamesConsoleCommandGivesTheSameHashInAnotherProcess) {
  const std::string game = std::string(GAME_TEST_BINARY_DIR) + "/bin/game";
  // Its writable drives in a folder of its own.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("kit_scene_" + std::to_string(::getpid()));
  for (const char* d : {"save", "content", "cache"}) std::filesystem::create_directories(scratch / d);
  const std::string command = "'" + game + "' --save '" + (scratch / "save").string() + "' --content '" +
                              (scratch / "content").string() + "' --cache '" + (scratch / "cache").string() +
                              "' --frames 1 --unpaced --console Physics.CheckScene 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
  std::filesystem::remove_all(scratch);
  const std::string marker = "physics check scene: 600 frames, ";
  const size_t line = output.find(marker);
  ASSERT_NE(line, std::string::npos) << output;
  const size_t hash = output.find("hash ", line);
  ASSERT_NE(hash, std::string::npos) << output;
  const uint64_t logged = std::strtoull(output.c_str() + hash + 5, nullptr, 16);
  EXPECT_EQ(logged, kit::RunCheckScene().hash);
}

}  // namespace
