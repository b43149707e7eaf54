// The game program on the sample level "outpost": the GPS state has the
// controlled soldier take the map out, the map opens on his team, its buddy
// team and the mission's objective in the level's map frame; a script message posted
// through the console scrolls on the message ticker; a named report lights
// the report indicator for 30 seconds; leaving the GPS state puts the map
// away.
#include <gtest/gtest.h>

#include <string>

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
  // The message posted on the ticker, the report lit.
  ExpectStepsInOrder(run.log, {"HUD: message \"Gate is clear\" posted", "voice-over report", "indicator lit",
                               "VO: 3 reports", "indicator lit"});
  // Leaving the GPS state puts the map away: no view is out at the end.
  const size_t last = run.log.rfind("GPS: frame centre");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(run.log.find("GPS: view of team", last), std::string::npos) << run.log.substr(last);
}

}  // namespace
