// The game program on the sample "outpost": Alpha ordered (through the
// console's doorway order, sent as a move order the way the pad's goes, and
// the move order's own doorway step) onto the field's stair opening finds
// the stair portal and the tower's edge beyond it, stacks beside the opening, climbs the staircase and reserves the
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
  // The console sent a move order onto the portal; the AI manager took it
  // as the game's message and the move order's doorway step made it the
  // cover of the stair portal.
  std::smatch sent;
  ASSERT_TRUE(std::regex_search(run.log, sent,
                                std::regex(R"(AI\.Portal: order for team [0-9A-F]{8} onto portal \d+ at \(19\.80, 0\.00, -16\.00\) sent)")))
      << run.log;
  ExpectStepsInOrder(run.log, {
                                  sent[0].str().c_str(),
                                  "AI manager received TeamMoveOrderMessage",
                                  "move order: team ",
                                  "queued CAITeamCoverPortalAction",
                              });
  std::smatch found;
  // The search is logged as the order queues the action.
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

TEST(PortalProgramRun, ThePadsMoveOrderOntoTheStairOpeningCoversItAndClimbs) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/portal.txt";
  setup.frames = 1200;
  setup.launch_command = "outpost";
  // The yard gate opened, the team kept from stopping to fight the guards
  // and from breaking off its cover to clear the area the garrison's fire
  // comes from (the garrison keeps its weapons on the squad), the view fixed
  // behind the team looking down the field (the pad script steers the
  // cursor away from it).
  setup.consoles = {"Gate.Open yard_gate", "10:AI.SelfPreservation Alpha off", "10:AI.FireReaction Alpha off",
                    "20:Camera.Fixed -20.7 3 -2.4 0 0"};
  const ProgramRun run = RunGame("portal_pad_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The pad's order, snapped onto the stair opening, is the move order's
  // doorway case: no console command stands in for it.
  EXPECT_EQ(run.log.find("AI.Portal"), std::string::npos) << run.log;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(
      run.log, found, std::regex(R"(move order: team ([0-9A-F]{8}) \(buddy -1, mode 0\) to \(1[89]\.\d+, 0\.00, -1[56]\.\d+\))")))
      << run.log;
  const std::string team = found[1].str();
  ExpectStepsInOrder(run.log, {
                                  "InputActionTeamMoveOrder",
                                  "AI manager received TeamMoveOrderMessage",
                                  found[0].str().c_str(),
                              });
  const std::string steps[] = {
      "portal: team " + team + " finds portal ",
      "portal: team " + team + " stacks at (",
      "portal: team " + team + " climbs the stairs from edge",
      "stairs: team " + team + " climbs up",
      "stairs: team " + team + " reserves region",
      "stairs: region",
      "portal: team " + team + " ends its cover (portal count 0)",
  };
  size_t at = run.log.find(found[0].str());
  for (const std::string& step : steps) {
    at = run.log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" after the order:\n" << run.log;
  }
  // The portal it found is the stair opening.
  EXPECT_TRUE(std::regex_search(run.log, std::regex("portal: team " + team + R"( finds portal \d+ \(stairs\))")))
      << run.log;
  // Nothing on the way stands in for the drill's own code.
  for (const char* name : {"stand-in: CAIManager::OrderCoverPortal", "stand-in: CAITeamCoverPortalAction",
                           "stand-in: CAITeamClimbStairsAction", "stand-in: CAITeamStackAction",
                           "stand-in: AIGroundIsStairs", "stand-in: AIStrikeFromAnimationEvent"})
    EXPECT_EQ(run.log.find(name), std::string::npos) << name;
}

}  // namespace
