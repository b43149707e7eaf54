// The game program on the sample "outpost": Alpha ordered (through the
// console's doorway order, the move order's own step) onto the field's
// stair opening finds the stair portal and the tower's edge beyond
// it, stacks beside the opening, climbs the staircase and reserves the
// stair region; the team's portal count is back at 0 when the cover ends.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(PortalProgramRun, AlphaOrderedOntoTheStairOpeningStacksAndClimbsTheTower) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 1200;
  setup.launch_command = "outpost";
  // The yard gate opened and the team kept from looking after itself (it
  // would stop to fight the guards), then the order onto the opening.
  setup.consoles = {"Gate.Open yard_gate", "10:AI.SelfPreservation Alpha off", "200:AI.Portal Alpha 19.5 0 -16",
                    "1190:AI.Team Alpha"};
  const ProgramRun run = RunGame("portal_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The order became the cover of the stair portal.
  const size_t sent = run.log.find("AI.Portal: team");
  ASSERT_NE(sent, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("queued CAITeamCoverPortalAction", sent), std::string::npos) << run.log;
  std::smatch found;
  // The search is logged as the order queues the action, before the
  // command's own line.
  const std::string& after = run.log;
  ASSERT_TRUE(std::regex_search(after, found, std::regex(R"(portal: team ([0-9A-F]{8}) finds portal \d+ \(stairs\))")))
      << run.log;
  const std::string team = found[1].str();
  EXPECT_NE(after.find("portal: team " + team + " stacks at ("), std::string::npos) << run.log;
  EXPECT_NE(after.find("portal: team " + team + " climbs the stairs from edge"), std::string::npos) << run.log;
  EXPECT_NE(after.find("stairs: team " + team + " climbs up"), std::string::npos) << run.log;
  EXPECT_NE(after.find("stairs: team " + team + " reserves region"), std::string::npos) << run.log;
  EXPECT_NE(after.find("stairs: region"), std::string::npos) << run.log;
  EXPECT_NE(after.find("portal: team " + team + " ends its cover (portal count 0)"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAITeamCoverPortalAction"), std::string::npos) << run.log;
}

}  // namespace
