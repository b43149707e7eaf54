// The game program on the sample level "range" with the pad script
// "bound.txt": the range's enemies leave (a move order is dropped while an
// enemy sees the team) and Alpha's leader walks to the end of the wall north
// of the start; the pad opens the command cursor at him, pushes it ahead
// past the wall's end, opens the move menu and gives its scout entry, the
// bounding move: the team is split, and its second buddy team takes its spot
// at the corner and fires round it before the bound goes on.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(BoundingProgramRun, ThePadsScoutMoveAtTheWallsEndSplitsTheTeamRoundTheCornerFirst) {
  const ProgramRun run = RunGame(
      "bounding_run",
      SampleScriptRun("bound.txt", "range", 700,
                      {"5:Spawn.Despawn enemy_yard Now=1", "5:Spawn.Despawn enemy_window Now=1",
                       "5:Spawn.Despawn enemy_hidden Now=1", "10:AI.SelfPreservation Alpha off",
                       "100:AI.Path Alpha 4 3 0 11"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  std::smatch walker;
  ASSERT_TRUE(std::regex_search(run.log, walker, std::regex(R"(AI\.Path: unit (\d+) queued)"))) << run.log;
  const std::string walked = "path: unit " + walker[1].str() + " done";
  const std::string menu = NameHashInLog("TeamPickMove").substr(2);
  const std::string scout = NameHashInLog("scout").substr(2);
  const std::string open = "radial menu " + menu + " opened (toggle mode, default direction 0, enabled: up down right";
  const std::string chosen = "radial menu " + menu + ": direction 3 chosen";
  const std::string action = "radial action MOVE_ORDER parameter " + scout;
  const std::string order = "InputActionTeamMoveOrder " + scout + " (team 00000101, buddy -1)";
  ExpectStepsInOrder(run.log, {walked.c_str(),
                               // The right thumb: the command cursor at the soldier, then the move menu.
                               "HUD state: HUDStateTeamInactive -> HUDStateTeamMovementCursor", open.c_str(),
                               chosen.c_str(), action.c_str(), order.c_str(),
                               // The bounding move (mode 2) past the wall's end.
                               "move order: team 59D598FC (buddy -1, mode 2)",
                               "bounding move of team 59D598FC: pre-bound step on channel",
                               "move order: queued CAIBuddyTeamMoveAction",
                               // The pre-bound splits the team; the leader stands more than a
                               // metre from the corner, so only the second buddy team moves,
                               // to half a metre out and back from it, and fires round it.
                               "AI team 59D598FC split: 2 and 2 members",
                               "pre-bound: team 59D598FC corner (2.00, 0.00, 12.00), first spot (0.00, 0.00, 0.00), "
                               "second (1.50, 0.00, 11.50)",
                               "buddy-team move: team 7794EC9E fires round the corner at (1.50, 0.00, 12.00)",
                               "starts in mode 1"});
  EXPECT_EQ(CountInLog(run.log, "pre-bound step on channel"), 1u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "move order of team 59D598FC dropped"), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAITeamPreBoundAction"), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAIBuddyTeamMoveAction"), 0u) << run.log;
}

}  // namespace
