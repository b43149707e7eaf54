// The range's armoured vehicle in the game program's own run: driven to a
// point, its engine starts and its loop sounds (listed among the active
// cues), its wheels throw dust and its exhaust smokes once it is under way;
// aimed, its turret's motor sounds while it turns and stops once on target;
// its smoke launcher fires, and the smoke shell goes with the level (the
// sanitised program's leak check at exit passes).
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(VehicleEffectsProgramRun, TheApcsEngineDustExhaustAndTurretFollowItsDriveAndAim) {
  ProgramRunSetup setup;
  setup.frames = 500;
  setup.launch_command = "range";
  setup.consoles = {"60:Vehicle.Path apc -4 0 17", "150:Sound.Cues", "300:Vehicle.Aim apc -12 0 30",
                    "400:Vehicle.Fire apc 2 -5 0 25"};
  const ProgramRun run = RunGame("vehicle_effects", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"vehicle D42FBE6F drives to (-4.00, 0.00, 17.00)",
                               "vehicle D42FBE6F: engine sound starts (loop D2BDD206, variable \"rpm\")",
                               "vehicle D42FBE6F: dust and exhaust at speed figure", "Cue[engine_loop] Infinite(Active)",
                               "vehicle D42FBE6F aims at (-12.0, 0.0, 30.0)", "vehicle D42FBE6F turret sound starts",
                               "vehicle D42FBE6F turret sound stops after", "vehicle D42FBE6F fires slot 2",
                               "(smoke grenade) detonates"});
  // The engine starts once, on the drive.
  const size_t first = run.log.find("engine sound starts");
  EXPECT_EQ(run.log.find("engine sound starts", first + 1), std::string::npos) << run.log;
}

}  // namespace
