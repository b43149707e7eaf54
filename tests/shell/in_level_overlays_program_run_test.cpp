// The program's own run of the overlays a level opens over the game, on the
// sample "outpost" with an objective added: the pause menu's objectives
// item shows it; the HUD's report request, a hint popup and the HUD's maps
// open their screens, and each closes back to play.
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

TEST(InLevelOverlaysProgramRun, PauseLeadsToTheObjectivesAndEachRequestOpensItsOverlay) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("overlays_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  {
    std::ofstream script(home / "level.txt");
    script << "1 0 insert\n"
              "# pause, down to the objectives item, choose it\n"
              "40 0 down START\n42 0 up START\n";
    // Presses while an overlay slides in are not taken.
    for (int frame = 70; frame <= 100; frame += 6)
      script << frame << " 0 down DOWN\n" << frame + 2 << " 0 up DOWN\n";
    script << "115 0 down ACTION\n117 0 up ACTION\n"
              "# leave the objectives, then the reports\n"
              "150 0 down BACK\n152 0 up BACK\n"
              "225 0 down BACK\n227 0 up BACK\n";
  }
  const std::string command =
      "cd '" + home.string() + "' && XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() +
      "' SQUAD_TACTICS_SIGNATURE_KEY= '" GAME_TEST_PROGRAM "' --data '" GAME_TEST_BINARY_DIR
      "/data' --video null --unpaced --verbose --frames 400 --launch-command outpost --input-script level.txt"
      " --console '30:Objective.Add outpost.objective.1' --console '180:HUD.Report'"
      " --console '250:Hint.Show outpost.objective.2 hint_a none hint_b' --console '280:Hint.Show'"
      " --console '300:HUD.SpawnPoint north_gate icon_a icon_b icon_c' --console '301:HUD.Map spawn'"
      " --console '330:HUD.Map close' --console '350:HUD.Map radar'"
      " > run.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(home / "run.log");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;

  const char* const steps[] = {
      "screen 62 PauseMenuUI",
      "objectives asked for from the pause menu",
      "screen 63 PauseMenuUI",
      "objectives overlay opened",
      "screen 79 ObjectivesUI",
      "objectives overlay shows objective 0",
      "objectives overlay closed",
      "screen 61",
      "reporting overlay opened",
      "screen 78 ReportingUI",
      "reporting overlay closed",
      "screen 61",
      "hint opened",
      "screen 77 HintUI",
      "hint overlay: 1 image(s)",
      "hint closed",
      "screen 61",
      "spawn map screen opened",
      "screen 86 SpawnMapUI",
      "spawn map shows 3 unit icon(s)",
      "screen 61",
      "radar map screen opened",
      "screen 85 RadarMapUI",
  };
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
}

}  // namespace
