// The outpost's casualty-evacuation drop at the squad's approach, put up
// from the console, and two soldiers sent to it with the soldier evacuation
// action (a console of ours: nothing in play queues it). Each takes a use
// of the drop and gives it back, walks to the ammunition crate's restocking
// locator and restocks there, one at a time (the drop's busy byte), and the
// drop is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

size_t FindAfter(const std::string& log, const std::string& text, size_t from) {
  return from == std::string::npos ? std::string::npos : log.find(text, from);
}

TEST(SoldierCasevacProgramRun, TwoSoldiersUseTheOutpostsDropAndGiveTheirUsesBack) {
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.consoles = {"30:Trigger.Set casevac_on", "60:Casevac.Drops", "70:AI.SoldierCasevac soldier_a 0",
                    "80:AI.SoldierCasevac soldier_b 0", "90:AI.SoldierCasevac soldier_a 5",
                    "200:Casevac.Drops"};
  const ProgramRun run = RunGame("soldier_casevac", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  size_t at = log.find("casevac drop 0: faction E531A8FF at (9, 0, -3) radius 3, active, uses 1");
  EXPECT_NE(at, std::string::npos) << log;
  for (int soldier = 0; soldier < 2; ++soldier) {
    at = FindAfter(log, "AI.SoldierCasevac: soldier sent to drop 0", at);
    at = FindAfter(log, " goes to drop 0", at);
    at = FindAfter(log, " walks to restock at drop 0 (supply prop)", at);
    at = FindAfter(log, " restocks at drop 0", at);
    at = FindAfter(log, " done at drop 0", at);
    EXPECT_NE(at, std::string::npos) << soldier << "\n" << log;
  }
  EXPECT_EQ(log.find("has no restocking locator"), std::string::npos) << log;
  EXPECT_NE(log.find("AI.SoldierCasevac: refused (no drop 5"), std::string::npos);
  // Both uses went back: the drop is listed with its own use only.
  at = FindAfter(log, "casevac drop 0: faction E531A8FF at (9, 0, -3) radius 3, active, uses 1", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CAISoldierCASEVACAction"), std::string::npos);
}

}  // namespace
