// The game program on the sample "outpost" with the pad script teams.txt:
// the lower-left block shows the D-pad cross, the information bar names the
// controlled soldier under his fire team's name, the status panel holds the
// player's soldiers and teams as callouts, and selecting Bravo with the
// D-pad moves the information bar's name to Bravo's leader; the run is drawn
// offscreen and ends in a picture.
#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(HUDPanelsProgramRun, TheDPadTheInformationBarAndTheCalloutsFollowTheSelection) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("hud_panels_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/teams.txt";
  setup.frames = 300;
  setup.launch_command = "outpost";
  // Alpha's leader at the start; Bravo is selected at frame 150, Alpha at
  // 200 and Bravo again at 250: Alpha's name fades out for half a second
  // before Bravo's shows.
  // A unit report joins the list at frame 100: the radio icon, grey before,
  // pulses.
  setup.consoles = {"60:HUD.Panels",   "100:Reports.Add report.outpost.gate",
                    "110:HUD.Panels",  "140:HUD.Panels",
                    "155:HUD.Panels",  "190:HUD.Panels",
                    "240:HUD.Panels",  "290:HUD.Show"};
  setup.arguments = "--video offscreen --screenshot hud_panels.png";
  setup.home = home;
  const ProgramRun run = RunGame("hud_panels_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "hud_panels.png", ec);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The status panel holds the soldiers and teams of the local player.
  EXPECT_NE(run.log.find("status entry 0: kind 0"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("kind 1 state"), std::string::npos) << run.log;
  // The cross is drawn, each arm with its frame; in squad mode the selected
  // member's arm takes the selection colour.
  ExpectStepsInOrder(run.log, {"controlled unit Sam", "d-pad up: frame drawn", "info bar: name \"Fire Team Alpha: ",
                               "controlled unit Marc", "info bar: name \"Fire Team Alpha: ",
                               "info bar: name \"Fire Team Bravo: ", "controlled unit Sam",
                               "info bar: name \"Fire Team Alpha: "});
  // The ammunition percentage reads the pool the soldier's weapon draws
  // from (his team's): a full pool at the start shows 100%.
  EXPECT_NE(run.log.find("ammunition 100%"), std::string::npos) << run.log;
  // No report before frame 100: the radio is grey and still; the new one
  // starts its pulse.
  const size_t added = run.log.find("Reports.Add: report 1 (report.outpost.gate)");
  ASSERT_NE(added, std::string::npos) << run.log;
  EXPECT_EQ(run.log.substr(0, added).find(" pulsing"), std::string::npos) << run.log;
  EXPECT_NE(run.log.substr(0, added).find("radio FF808080"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(" pulsing", added), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("ammunition 0%"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("background FFFFC828"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("ce: meter"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("lower-left block shown, status panel"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CUnitStatusPanel"), std::string::npos) << run.log;
  EXPECT_TRUE(written);
}

}  // namespace
