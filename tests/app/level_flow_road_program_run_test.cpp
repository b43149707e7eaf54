// The program's own road on the sample data, driven by the pad script
// "road.txt" on port 1: the logos, the start screen, a new profile, the
// main menu, the play menu, the level list, the difficulty, the loading
// screen with the level's intro movie, the level with its HUD, the pause
// menu, the mission's end (a console command) with its missing ending movie
// and the scores, whose continue goes through "shell.pak" back to the front
// end's main menu, the level once more and back, and the main menu's quit
// ending the run with status 0. Every screen shown is pictured.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LevelFlowRoadProgramRun, APadGoesFromTheLogosIntoTheLevelAndBackTwiceThenQuits) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("road_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home / "shots");
  // No frame limit: the main menu's quit ends the run.
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= timeout 600 '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --input-script '" GAME_TEST_BINARY_DIR
      "/data/road.txt' --console '500:Mission.End victory' --console '1050:Mission.End victory'"
      " --screen-shots shots > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  size_t pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / "shots")) pictures += entry.is_regular_file();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const char* const steps[] = {
      "screen 6 NURLogoUI",
      "screen 7 CaldrithLogoUI",
      "screen 170 ConsoleStartMenuUI",
      "start pressed on controller 1",
      "screen 9 ProfileSelectionUI",
      "profile KVL created",
      "screen 19 MainMenuUI",
      "screen 42 PlayMenuUI",
      "screen 50 RestartUI",
      "screen 44 DifficultyUI",
      "difficulty 2 chosen",
      "screen 58 LevelLoadingUI",
      "state Game entered",
      "level 'outpost' initialised",
      "level movie D:\\Video\\OutpostIntro.vid requested",
      "screen 59 MovieUI",
      "intro movie over: the level starts",
      "screen 61",
      "level paused",
      "screen 62 PauseMenuUI",
      "level resumed",
      "level movie D:\\Video\\OutpostEnding.vid requested",
      "screen 60 MovieUI",
      "mission over: the scores are shown",
      "screen 80 ScoreOverviewUI",
      "shell.pak requested",
      "screen 84 LevelLoadingUI",
      "level left for the front end",
      "state Shell entered",
      "screen 19 MainMenuUI",
      "screen 42 PlayMenuUI",
      "screen 44 DifficultyUI",
      "screen 58 LevelLoadingUI",
      "state Game entered",
      "screen 59 MovieUI",
      "screen 61",
      "level paused",
      "screen 80 ScoreOverviewUI",
      "shell.pak requested",
      "state Shell entered",
      "screen 19 MainMenuUI",
      "main menu: quit",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
  EXPECT_EQ(Count(log, "state Game entered"), 2u) << log;
  EXPECT_EQ(Count(log, "level movie D:\\Video\\OutpostIntro.vid requested"), 2u) << log;
  // One picture per screen shown for more than a frame.
  EXPECT_EQ(pictures, Count(log, "pictured in")) << log;
  EXPECT_GE(pictures, 14u) << log;
}

}  // namespace
