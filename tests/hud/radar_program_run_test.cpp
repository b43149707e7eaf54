// The game program on the sample "outpost" with the pad script radar.txt:
// the contact tracker holds the player's own units (slot 1) and the enemies
// Alpha sees (slot 2); the radar opened from the console's HUD.Radar through
// the HUD's radar state is displayed half a second later; a flick of the
// left stick moves the selection to Bravo and A takes control of Bravo's
// leader, a change every console applies (game message kind 32). The run is
// drawn offscreen and ends in a picture. Opened from the
// console alone, the radar screen's picture is kept as a golden.
#include <filesystem>
#include <random>
#include <regex>
#include <string>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_picture.h"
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
                               "selected team",
                               // The change of control goes to every console as game message kind 32.
                               "records applied (first: controlled unit change)"});
  EXPECT_EQ(run.log.find("stand-in: CRadar"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CContactTracker::Serialize"), std::string::npos) << run.log;
  EXPECT_TRUE(written);
}

// game --video offscreen --launch-command outpost --console "200:HUD.Radar"
// --console "250:Screen.Shot radar" --screen-shots shots: the radar screen
// over the level, its title, both teams' labels ("FT A" selected and
// pulsing, "FT B"), the spawn point and the legends.
TEST(RadarProgramRun, TheRadarScreenOpenedFromTheConsoleMatchesItsGolden) {
  platform::ForceSoftwareGl();
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 260;
  setup.launch_command = "outpost";
  setup.consoles = {"200:HUD.Radar", "250:Screen.Shot radar"};
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToScreenShot("radar_golden_run", setup, "radar", &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  ExpectStepsInOrder(run.log, {"HUD state: HUDStateTeamInactive -> HUDStateTeamRadar", "radar map opened",
                               "screen 85 RadarMapUI", "radar displayed (unit mode)", "frame pictured in shots/radar.png"});
  EXPECT_EQ(run.log.find("HUD state: HUDStateTeamRadar -> "), std::string::npos) << "the radar stayed open";
  // The title's white letters at the top centre.
  int white = 0;
  for (uint32_t y = 38; y < 60; ++y)
    for (uint32_t x = 250; x < 390; ++x) {
      const uint32_t c = picture.At(x, y);
      white += ((c >> 16) & 0xFF) > 0xD0 && ((c >> 8) & 0xFF) > 0xD0 && (c & 0xFF) > 0xD0;
    }
  EXPECT_GT(white, 30);
  EXPECT_TRUE(platform::MatchesGolden("radar", picture.pixels, picture.width, picture.height));
}

}  // namespace
