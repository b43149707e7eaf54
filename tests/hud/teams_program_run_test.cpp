// The game program on the sample "outpost" with the pad script teams.txt:
// the level starts on Alpha's leader, the roster names the fire teams, the
// D-pad selects Bravo, Alpha and Bravo again with the selection cue, and the
// run ends in a picture.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(TeamsProgramRun, TheDPadSelectsTheFireTeamsTheRosterShows) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/teams.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("teams_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.arguments = "--video offscreen --screenshot teams.png";
  setup.home = home;
  const ProgramRun run = RunGame("teams_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "teams.png", ec);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The roster holds Alpha (59D598FC) and Bravo (13C04204); Sam leads
  // Alpha, Marc Bravo.
  ExpectStepsInOrder(run.log, {
                                  "roster: squad mode, teams 59D598FC 13C04204 00000000 00000000",
                                  "controlled unit Sam",
                                  "selected team 59D598FC",
                                  "controlled unit Marc",
                                  "selected team 13C04204",
                                  "controlled unit Sam",
                                  "selected team 59D598FC",
                                  "controlled unit Marc",
                                  "selected team 13C04204",
                              });
  EXPECT_TRUE(written);
}

}  // namespace
