// The game program on the sample "outpost": the jeep's AI vehicle is on the
// AI's actor list from the level start; the console makes the level's crate
// an AI prop that the AI manager then steps with its units, a hit that
// destroys the crate makes it dead and down, and damage that destroys the
// jeep (made mortal first: the level's jeep is immune) disables its AI
// vehicle for good.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(VehiclePropProgramRun, TheJeepsAIVehicleAndTheCratesAIPropWorkUntilTheirDestruction) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.consoles = {"30:AI.Vehicle jeep",
                    "40:AI.Prop prop_crate 1",
                    "100:AI.Prop prop_crate",
                    "110:Object.Damage prop_crate 100",
                    "120:AI.Prop prop_crate",
                    "130:Object.HitPoints jeep 100 100",
                    "131:Object.Damage jeep 100",
                    "140:AI.Vehicle jeep",
                    "150:AI.List"};
  const ProgramRun run = RunGame("vehicle_prop_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"active, on the actor list", "dead 0 down 0 active 1",
                               "set up: side 1, a body, no target node",
                               "on the actor list at (-16.00, 0.00, 0.00)", "stepped 0.00 s",
                               "AI.Prop: ", "damage 100 taken", "hit points 0, dead 1 down 1",
                               "vehicle 1B194CB0 destroyed", "AI vehicle 1B194CB0 disabled",
                               "damage 100 taken", "disabled, on the actor list",
                               "dead 1 down 1 active 0, 0 threats", "CAIProp"});
  // Between the prop's set-up and the hit the AI manager stepped it.
  EXPECT_TRUE(std::regex_search(run.log, std::regex("hit points [0-9]+, dead 0 down 0, stepped [1-9][0-9.]* s")))
      << run.log;
  // One disabling however the destruction came back to it.
  const std::regex disabled("AI vehicle [0-9A-F]{8} disabled");
  const auto count = std::distance(std::sregex_iterator(run.log.begin(), run.log.end(), disabled),
                                   std::sregex_iterator());
  EXPECT_EQ(count, 1) << run.log;
}

}  // namespace
