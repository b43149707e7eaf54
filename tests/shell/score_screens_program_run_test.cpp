// The program's own run of the score screens on the sample "outpost": a won
// mission rebuilds the score summary, the overview shows the local faction
// and player with the victory heading, the triggers turn to the performance
// and medal pages, whose medal list holds the feat of the won level from the
// level's "feats.csv".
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

TEST(ScoreScreensProgramRun, AWonMissionShowsItsSummaryPerformanceAndMedals) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("score_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  {
    std::ofstream script(home / "level.txt");
    script << "1 0 insert\n"
              "100 0 down RTRIG\n102 0 up RTRIG\n"
              "130 0 down RTRIG\n132 0 up RTRIG\n"
              "160 0 down START\n162 0 up START\n";
  }
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --frames 260 --launch-command outpost --input-script level.txt"
      " --console '60:Mission.End victory' > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const char* const steps[] = {
      "feats.csv: 9 feat line(s)",
      "screen 80 ScoreOverviewUI",
      "score summary: 1 faction(s), local medals 0 0 0 1, reprimands 0, ribbons 0",
      "score overview: 1 faction row(s), 1 player row(s), heading \"set\"",
      "screen 81 ScorePerformanceUI",
      "screen 82 ScoreMedalsUI",
      "score medals: 1 row(s)",
      "scores left: mission won",
      "screen 19 MainMenuUI",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
}

}  // namespace
