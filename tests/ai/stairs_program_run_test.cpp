// The game program on the sample "outpost", whose field opens onto the
// tower's staircase through a stair portal: a soldier of Alpha sent up onto
// the staircase stands on stairs ground there (the team's console listing
// says so), while before he set off nobody of the team did.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(StairsProgramRun, ASoldierSentOntoTheTowerStaircaseStandsOnStairs) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 1500;
  setup.launch_command = "outpost";
  // The yard gate opened, the team kept from looking after itself (it
  // would stop to fight the guards) and from clearing the area the
  // garrison's fire comes from (that would call him off the stairs), the
  // slot-2 soldier sent up the stairs.
  setup.consoles = {"Gate.Open yard_gate", "10:AI.SelfPreservation Alpha off", "10:AI.FireReaction Alpha off",
                    "30:AI.Team Alpha",
                    "200:AI.Path Alpha 2 22 1.5 -16", "1450:AI.Team Alpha"};
  const ProgramRun run = RunGame("stairs_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  std::smatch walker;
  ASSERT_TRUE(std::regex_search(run.log, walker, std::regex(R"(AI\.Path: unit (\d+) queued)"))) << run.log;
  const std::string unit = "AI.Team: unit " + walker[1].str() + " slot 2 ";
  const size_t sent = run.log.find("AI.Path: unit");
  // Before the walk nobody stands on the stairs; after it he does.
  EXPECT_EQ(run.log.rfind(", on the stairs", sent), std::string::npos) << run.log;
  const size_t after = run.log.find(unit, sent);
  ASSERT_NE(after, std::string::npos) << run.log;
  const size_t line_end = run.log.find('\n', after);
  EXPECT_NE(run.log.substr(after, line_end - after).find(", on the stairs"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: AIGroundIsStairs"), std::string::npos) << run.log;
}

}  // namespace
