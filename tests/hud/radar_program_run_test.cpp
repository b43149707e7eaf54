// The game program on the sample "outpost" with the pad script radar.txt:
// the contact tracker holds the player's own units (slot 1) and the enemies
// Alpha sees (slot 2); the radar opened from the console's HUD.Radar through
// the HUD's radar state is displayed half a second later; a flick of the
// left stick moves the selection to Bravo and A takes control of Bravo's
// leader. The run is drawn offscreen and ends in a picture.
#include <filesystem>
#include <random>
#include <regex>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(RadarProgramRun, SightingsFillTheTrackerAndAFlickOnTheRadarSelectsBravo) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("radar_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/radar.txt";
  setup.frames = 260;
  setup.launch_command = "outpost";
  setup.consoles = {"140:HUD.Contacts", "150:HUD.Radar", "185:HUD.Contacts"};
  setup.arguments = "--video offscreen --screenshot radar.png";
  setup.home = home;
  const ProgramRun run = RunGame("radar_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "radar.png", ec);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The player's seven soldiers are held in slot 1 from the start; by the
  // radar's opening Alpha has seen an enemy of the outpost.
  EXPECT_NE(run.log.find("HUD.Contacts: 7 record(s), 0 mark(s)"), std::string::npos) << run.log;
  EXPECT_TRUE(std::regex_search(run.log, std::regex("contact [0-9A-F]{8} kind 1 latest 1 1:0\\.00")));
  EXPECT_TRUE(std::regex_search(run.log, std::regex("contact [0-9A-F]{8} kind 1 latest 2 2:")));
  ExpectStepsInOrder(run.log, {"controlled unit Sam", "HUD state: HUDStateTeamInactive -> HUDStateTeamRadar",
                               "radar map opened", "radar displayed (unit mode)",
                               "HUD state: HUDStateTeamRadar -> HUDStateTeamInactive", "controlled unit Marc",
                               "selected team"});
  EXPECT_EQ(run.log.find("stand-in: CRadar"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CContactTracker::Serialize"), std::string::npos) << run.log;
  EXPECT_TRUE(written);
}

}  // namespace
