// The range's armoured vehicle ordered from the console through the vehicle
// messages, in the game program's own run: it plans its way to a point
// behind the back wall, drives it and stops there; then, ordered to fire at
// a point, its turret turns onto it and the cannon fires there.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

size_t FindAfter(const std::string& log, const std::string& text, size_t from) {
  return from == std::string::npos ? std::string::npos : log.find(text, from);
}

TEST(VehicleActionsProgramRun, TheRangeVehicleDrivesToItsPointAndFiresAtAnother) {
  ProgramRunSetup setup;
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"50:AI.VehicleMove apc", "60:AI.VehicleMove apc -4 0 17", "500:AI.VehicleFire apc -5 0 25"};
  const ProgramRun run = RunGame("vehicle_actions", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  EXPECT_NE(log.find("usage: AI.VehicleMove NAME X Y Z"), std::string::npos) << log;
  // The order goes out as a message; applied, it queues the path action,
  // which plans straight (the way is clear), hands the path over and
  // watches the controller until it has stopped.
  size_t at = log.find("AI.VehicleMove: vehicle D42FBE6F ordered to (-4.0, 0.0, 17.0)");
  at = FindAfter(log, "vehicle D42FBE6F from (-12.0, 0.6, 17.0) to (-4.0, 0.0, 17.0): straight, 2 points", at);
  EXPECT_NE(at, std::string::npos) << log;
  for (const char* state : {"Idle -> Driving", "Driving -> Braking", "Braking -> Stopping", "Stopping -> Idle"}) {
    at = FindAfter(log, std::string("vehicle D42FBE6F drive controller: ") + state, at);
    EXPECT_NE(at, std::string::npos) << state << "\n" << log;
  }
  at = FindAfter(log, "vehicle D42FBE6F arrived", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("gives up"), std::string::npos);
  // The fire order: the vehicle script queues the point fire, whose turret
  // turns onto the point before the cannon's round leaves for it.
  at = FindAfter(log, "AI.VehicleFire: vehicle D42FBE6F ordered to fire weapon 0 at (-5.0, 0.0, 25.0)", at);
  at = FindAfter(log, "vehicle script 0xD42FBE6F fires weapon 0 at (-5.0, 0.1, 25.0)", at);
  at = FindAfter(log, "vehicle D42FBE6F fires slot 0 at (-5.0, 0.1, 25.0)", at);
  at = FindAfter(log, "vehicle D42FBE6F weapon 0 shot 1 at (-5.0, 0.1, 25.0)", at);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("stand-in: CAIVehiclePathAction"), std::string::npos);
  EXPECT_EQ(log.find("stand-in: CAIVehiclePointFireAction"), std::string::npos);
}

}  // namespace
