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

namespace {

// The range's fire team and its truck: "range_truck_board" sends Alpha to the
// truck's four team seats, one soldier a seat; the last one in turns the
// doors and sets "range_truck_boarded", once for the team. On
// "range_truck_leave" they climb out by the four exits and the last one out
// sets "range_truck_left".
TEST(VehicleSeatProgramRun, TheRangeTeamBoardsTheTruckBySeatAndGetsOutAtTheTrigger) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1300;
  setup.launch_command = "range";
  setup.consoles = {"60:Trigger.Set range_truck_board", "700:Trigger.Set range_truck_leave"};
  const ProgramRun run = RunGame("vehicle_seat_range_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string truck = SeatHex("truck");
  const std::string boarded = "trigger " + SeatHex("range_truck_boarded") + " set true";
  const std::string left = "trigger " + SeatHex("range_truck_left") + " set true";
  const std::string doors = "the doors of " + truck + " turn";
  const char* const entries[4] = {"LB_enter", "LB2_enter", "RF_enter", "RB_enter"};
  const char* const exits[4] = {"LB_exit", "LB2_exit", "RF_exit", "RB_exit"};
  for (int seat = 0; seat < 4; ++seat) {
    EXPECT_EQ(CountInLog(run.log, "gets into vehicle " + truck + " by seat " + SeatHex(entries[seat])), 1u)
        << entries[seat];
    EXPECT_EQ(CountInLog(run.log, "gets out of vehicle " + truck + " by seat " + SeatHex(exits[seat])), 1u)
        << exits[seat];
  }
  EXPECT_EQ(CountInLog(run.log, "joins the crew of " + truck), 4u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "leaves the crew of " + truck), 4u);
  EXPECT_EQ(CountInLog(run.log, boarded), 1u) << "the group's trigger is set once";
  EXPECT_EQ(CountInLog(run.log, left), 1u);
  EXPECT_EQ(CountInLog(run.log, doors), 2u) << "once in, once out";
  EXPECT_GE(CountInLog(run.log, "opens door"), 3u) << "the clips swing the seats' doors";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "manual trigger range_truck_board",
                                  ("vehicle cinematic: group " + SeatHex("Alpha") + " enters vehicle " + truck +
                                   ", 4 units")
                                      .c_str(),
                                  "state 1 -> 4",
                                  "state 4 -> 5",
                                  "done (0) in state 5, seated",
                                  doors.c_str(),
                                  boarded.c_str(),
                                  "level trigger range_truck_boarded (Manual, CExpression) turned true",
                                  "manual trigger range_truck_leave",
                                  ("vehicle cinematic: group " + SeatHex("Alpha") + " leaves vehicle " + truck).c_str(),
                                  "state 1 -> 2",
                                  "state 2 -> 3",
                                  "state 3 -> 6",
                                  "done (0) in state 6, on foot",
                                  doors.c_str(),
                                  left.c_str(),
                                  "level trigger range_truck_left (Manual, CExpression) turned true",
                              });
}

}  // namespace
