// The program's own run of the in-level screens on the sample data: the
// level "outpost" loads once with the menu layout from its package and its
// loading screen hands over to play; START opens the pause menu, START
// again resumes through the paused view; the console's "Mission.End
// victory" opens the score overview, and START there returns to the front
// end.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

TEST(LevelMenusProgramRun, PauseResumeAndTheScoresOfAWonMissionLeadBackToTheFrontEnd) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("level_menus_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  {
    std::ofstream script(home / "level.txt");
    script << "1 0 insert\n"
              "# pause, then resume from the pause menu\n"
              "40 0 down START\n42 0 up START\n"
              "100 0 down START\n102 0 up START\n"
              "# the score overview: continue\n"
              "300 0 down START\n302 0 up START\n";
  }
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --frames 420 --launch-command outpost"
      " --input-script level.txt --console '200:Mission.End victory' > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const char* const steps[] = {
      "screen 58 LevelLoadingUI", "screen 61",        "level paused",     "screen 62 PauseMenuUI",
      "screen 63 PauseMenuUI",    "level resumed",    "screen 61",        "mission over: the scores are shown",
      "screen 80 ScoreOverviewUI", "scores left: mission won", "screen 84 LevelLoadingUI", "state Shell entered",
      "screen 19 MainMenuUI",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
  // The start command loads the level once: its loading page in the level
  // starts no second load.
  EXPECT_EQ(log.find("state Game entered", log.find("state Game entered") + 1), std::string::npos) << log;
}

}  // namespace
