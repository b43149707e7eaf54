// The game program on the sample level "range": a timed objective (kind 10,
// which no level record makes) given to soldier_a from the console is made
// by the game-mode registry, joins his inventory and is listed held by it,
// with no time left, while the match runs on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(TimedObjectiveProgramRun, TheRegistryMakesATimedObjectiveThatASoldierCarries) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 200;
  setup.launch_command = "range";
  setup.consoles = {"100:GameMode.Give soldier_a 10", "101:GameMode.Objects", "190:GameMode.Objects"};
  const ProgramRun run = RunGame("timed_objective_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const size_t given = run.log.find("GameMode.Give: object ");
  ASSERT_NE(given, std::string::npos) << run.log;
  // "GameMode.Give: object N of type 10 to soldier_a (inventory I, 1 items)"
  int object = -1, inventory = -1;
  ASSERT_EQ(std::sscanf(run.log.c_str() + given, "GameMode.Give: object %d of type 10 to soldier_a (inventory %d",
                        &object, &inventory),
            2)
      << run.log.substr(given, 120);
  const std::string listed =
      "object " + std::to_string(object) + ": type 10, holder " + std::to_string(inventory) + ", enabled, items 0";
  ExpectStepsInOrder(run.log, {"GameMode.Objects:", listed.c_str(), "0.0 s left", "GameMode.Objects:",
                               listed.c_str()});
  EXPECT_EQ(run.log.find("no object of type 10"), std::string::npos) << run.log;
}

}  // namespace
