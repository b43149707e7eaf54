// The game program on the sample level "outpost": the GPS state has the
// controlled soldier take the map out, the map opens on his team, its buddy
// team and the mission's objective in the level's map frame; a script message posted
// through the console scrolls on the message ticker; a named report lights
// the report indicator for 30 seconds; leaving the GPS state puts the map
// away.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(GPSMapProgramRun, TheGPSStateOpensTheMapAMessageScrollsAndAReportLightsTheIndicator) {
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.consoles = {"120:HUD.State HUDStateGPS", "160:HUD.GPS",          "170:HUD.Message Gate is clear",
                    "175:VO.Report gate_report", "180:VO.Reports",       "240:HUD.State HUDStateTeamInactive",
                    "250:HUD.GPS"};
  const ProgramRun run = RunGame("gps_map_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The level's named reports are read at its load.
  EXPECT_NE(run.log.find("VOReports.csv loaded: 3 reports"), std::string::npos) << run.log;
  // The map out in the soldier's hand, opened with its items.
  ExpectStepsInOrder(run.log, {"-> HUDStateGPS", "GPS map out in the hand of character", "(held)", "GPS map opened:",
                               "GPS: frame centre", "GPS: view of team", ", active", "GPS: static list"});
  const size_t shown = run.log.find("GPS: static list");
  ASSERT_NE(shown, std::string::npos);
  const std::string listing = run.log.substr(shown, run.log.find("HUD: message", shown) - shown);
  // The faction has the squad interface: the player's fire team with its
  // letter label, its buddy team with its own, and the mission's objective.
  ExpectStepsInOrder(listing, {"icon 3 HUD_GPS_FIRETEAM", "icon 11 HUD_GPS_LABELA at", ", child"});
  EXPECT_NE(listing.find("HUD_GPS_LABELB"), std::string::npos) << listing;
  EXPECT_NE(listing.find("HUD_GPS_OBJECTIVE"), std::string::npos) << listing;
  // The level's map box is the yard: the frame the map keeps.
  EXPECT_NE(run.log.find("GPS: frame centre (0, 0), half extents 20 x 20"), std::string::npos) << run.log;
  // The device in the hand is drawn: its screen from its three locators, the
  // view cone and the icons, with the map's own material.
  const size_t drawn = run.log.find("device with its three locators, material made; last drawn: 1 views, ");
  ASSERT_NE(drawn, std::string::npos) << run.log;
  const std::string counts = run.log.substr(drawn, run.log.find('\n', drawn) - drawn);
  EXPECT_NE(counts.find(", 1 cones"), std::string::npos) << counts;
  EXPECT_EQ(counts.find(", 0 items"), std::string::npos) << counts;
  EXPECT_EQ(run.log.find("stand-in: CGPSMap::DrawViews"), std::string::npos) << run.log;
  // The message posted on the ticker, the report lit.
  ExpectStepsInOrder(run.log, {"HUD: message \"Gate is clear\" posted", "voice-over report", "indicator lit",
                               "VO: 3 reports", "indicator lit"});
  // Leaving the GPS state puts the map away: no view is out at the end.
  const size_t last = run.log.rfind("GPS: frame centre");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(run.log.find("GPS: view of team", last), std::string::npos) << run.log.substr(last);
}

// The pad's Back button in the team's inactive state switches to the GPS
// state: the soldier takes the map out, it opens and its device is drawn.
TEST(GPSMapProgramRun, ThePadsBackButtonTakesTheMapOut) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/gps.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  ProgramRunSetup setup;
  setup.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  setup.frames = 200;
  setup.launch_command = "outpost";
  setup.consoles = {"180:HUD.GPS"};
  const ProgramRun run = RunGame("gps_pad_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"HUDStateTeamInactive -> HUDStateGPS", "GPS map out in the hand of character",
                               "GPS map opened:", "last drawn: 1 views", "GPS: view of team", ", held, active"});
}

}  // namespace
