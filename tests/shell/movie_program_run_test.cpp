// The program's own start on the sample data with the pad script
// "movies.txt": both logo movies open through FFmpeg from the front end's
// package, the publisher's plays to its last frame, START skips the
// developer's part way, and the start screen follows. Each logo is pictured
// once it shows a frame.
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

std::string MovieProgramRunReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MovieProgramRun, TheLogoMoviesPlayAndAPressSkipsTheSecond) {
  platform::ForceSoftwareGl();
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("movie_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home / "shots");
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video offscreen --unpaced --verbose --frames 60 --input-script '" GAME_TEST_BINARY_DIR
      "/data/movies.txt' --screen-shots shots > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = MovieProgramRunReadFile(home / "run.log");
  std::vector<uint32_t> pictures[2];
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "shots" / "screen-006-001.png").string(), &pictures[0], &width, &height,
                                &error) &&
                    platform::ReadPngFile((home / "shots" / "screen-007-002.png").string(), &pictures[1], &width, &height,
                                &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const char* const steps[] = {
      "screen 6 NURLogoUI",
      "movie NUR.vid opened: 640x480, 6 frames at 30/1, 2 tracks",
      "screen 6 pictured in",
      "movie NUR.vid done at frame 6",
      "screen 7 CaldrithLogoUI",
      "movie Caldrith.vid opened: 640x480, 8 frames at 30/1, 2 tracks",
      "screen 7 pictured in",
      "screen movie Caldrith.vid skipped",
      "screen 170 ConsoleStartMenuUI",
      "start pressed on controller 0",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
  EXPECT_EQ(log.find("Caldrith.vid done at frame"), std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: ReleaseShellMovie"), std::string::npos) << log;

  // Each logo shows its frame counter between the black bars of a 4:3
  // display: the bars of a frame number's set bits are bright, the others
  // dark; above row 60 and below row 420 all is black.
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  for (const std::vector<uint32_t>& picture : pictures) {
    EXPECT_EQ(picture[30 * 640 + 320] & 0xFFFFFFu, 0u);
    EXPECT_EQ(picture[450 * 640 + 320] & 0xFFFFFFu, 0u);
    uint32_t bright = 0, dark = 0;
    for (uint32_t bar = 0; bar < 8; ++bar) {
      const uint32_t pixel = picture[240 * 640 + bar * 80 + 40];
      const uint32_t green = (pixel >> 8) & 0xFF;
      (green > 150 ? bright : dark) += 1;
      EXPECT_NE(pixel & 0xFFFFFFu, 0u) << "bar " << bar;
    }
    EXPECT_GE(bright, 1u);
    EXPECT_GE(dark, 1u);
  }
}

}  // namespace
