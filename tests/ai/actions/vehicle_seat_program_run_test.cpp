// The game program on the sample level "outpost": a soldier of Alpha is
// ordered from the console into the jeep's back left seat
// ("AI.EnterVehicle"), walks to it, climbs in and rides as its crew; told
// to get out ("AI.ExitVehicle"), he waits half a second, climbs out by the
// left back exit and stands on foot again. The log names each state, the
// seat and the door.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

std::string SeatHex(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", CrcString(0, name));
  return text;
}

TEST(VehicleSeatProgramRun, ASoldierGetsIntoTheJeepRidesAndGetsOutAgain) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1200;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.EnterVehicle soldier_b jeep RB_exit", "61:AI.EnterVehicle soldier_b jeep LB_enter",
                    "800:AI.ExitVehicle soldier_b"};
  const ProgramRun run = RunGame("vehicle_seat_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string jeep = SeatHex("jeep");
  const std::string enter = "gets into vehicle " + jeep + " by seat " + SeatHex("LB_enter");
  const std::string leave = "gets out of vehicle " + jeep + " by seat " + SeatHex("LB_exit");
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "AI.EnterVehicle: RB_exit is no seat to get in by",
                                  enter.c_str(),
                                  "AI.EnterVehicle: unit",
                                  "state 0 -> 1",
                                  "walks to the seat at",
                                  "state 1 -> 4",
                                  "state 4 -> 5",
                                  ("joins the crew of " + jeep).c_str(),
                                  leave.c_str(),
                                  "AI.ExitVehicle: unit",
                                  "state 1 -> 2",
                                  "state 2 -> 3",
                                  "state 3 -> 6",
                                  ("leaves the crew of " + jeep).c_str(),
                                  "done (0) in state 6, on foot",
                              });
  EXPECT_NE(run.log.find("opens door"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("CAISoldierEnterExitVehicleAction::Start"), std::string::npos) << "no stand-in left";
}

// A soldier still seated when the level restarts, and again when the
// program ends: nothing of the seat, the ride or the action outlives its
// level (the run is checked by the address sanitiser).
TEST(VehicleSeatProgramRun, ASeatedSoldierLeavesNothingBehindWhenTheLevelEnds) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 500;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.EnterVehicle soldier_c jeep LB_enter", "250:Game.Restart",
                    "320:AI.EnterVehicle soldier_c jeep LB_enter"};
  const ProgramRun run = RunGame("vehicle_seat_restart_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string joins = "joins the crew of " + SeatHex("jeep");
  ExpectStepsInOrder(run.log, {"state Game entered", joins.c_str(), "state Game restarted", "AI.EnterVehicle: unit",
                               joins.c_str()});
}

}  // namespace
