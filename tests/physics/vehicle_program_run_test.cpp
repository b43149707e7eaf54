// The jeep in the game program's own run: "outpost" launched offscreen, the
// jeep's rig built at the level start over its chassis, "Vehicle.List"
// before and after a console drive: at rest on its four wheels first, then
// rolled forward along its nose (west, -x) with its gear and speed logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

struct ListedVehicle {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;
  int gear = -2;
  int contacts = -1;
  int passengers = -1;
};

// "vehicle " and the jeep's name hash.
std::string Jeep() {
  char text[32];
  std::snprintf(text, sizeof text, "vehicle %08X", CrcStringConst("jeep"));
  return text;
}

// The jeep's "Vehicle.List" lines, in the order logged.
std::vector<ListedVehicle> JeepListings(const std::string& log) {
  std::vector<ListedVehicle> found;
  std::istringstream in(log);
  const std::string prefix = Jeep() + " at (";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(prefix);
    if (at == std::string::npos || line.find("speed") == std::string::npos) continue;
    ListedVehicle v;
    float rpm = 0.0f, steering = 0.0f;
    int wheels = 0;
    if (std::sscanf(line.c_str() + at + prefix.size(),
                    "%f, %f, %f): speed %f m/s, gear %d, %f rpm, wheels on the ground %d of %d, steering %f, "
                    "passengers %d",
                    &v.x, &v.y, &v.z, &v.speed, &v.gear, &rpm, &v.contacts, &wheels, &steering, &v.passengers) == 10)
      found.push_back(v);
  }
  return found;
}

TEST(VehicleProgramRunTest, TheJeepIsRiggedAtTheStartAndAConsoleDriveRollsItForward) {
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.consoles = {"50:Vehicle.List", "60:Vehicle.Drive jeep 0 40", "290:Vehicle.List"};
  setup.arguments = "--video offscreen";
  const ProgramRun run = RunGame("vehicle_run", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  // The rig: four wheels, the block's mass, four gears.
  EXPECT_NE(run.log.find(Jeep() + " rigged: 4 wheels (4 wheel nodes), mass 1500 kg, 4 gears, primary ratio "
                         "11.275, top speed 50.0 mph, 400 Nm at 6000 rpm"),
            std::string::npos)
      << run.log;
  EXPECT_EQ(run.log.find("stands without a rig"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CVehicle::"), std::string::npos) << "the vehicle's own steps are built";
  EXPECT_NE(run.log.find(Jeep() + " drives: steering 0, throttle 12 (command 0C00)"), std::string::npos);
  const std::vector<ListedVehicle> listed = JeepListings(run.log);
  ASSERT_EQ(listed.size(), 2u) << run.log;
  const ListedVehicle& before = listed[0];
  const ListedVehicle& after = listed[1];
  // Settled where its record placed it, on its four wheels, nobody aboard.
  EXPECT_NEAR(before.x, -22.5f, 0.01f);
  EXPECT_NEAR(before.z, 14.0f, 0.01f);
  EXPECT_NEAR(before.y, 0.61f, 0.02f);
  EXPECT_LT(before.speed, 0.05f);
  EXPECT_EQ(before.contacts, 4);
  EXPECT_EQ(before.passengers, 0);
  // Driven along its nose: west, still on its wheels, not turned off its
  // line.
  EXPECT_GT(before.x - after.x, 1.0f);
  EXPECT_NEAR(after.z, before.z, 0.2f);
  EXPECT_GT(after.speed, 0.5f);
  EXPECT_GE(after.gear, 0);
  EXPECT_EQ(after.contacts, 4);
}

TEST(VehicleProgramRunTest, APathDriveTakesTheJeepToItsPointAndStopsIt) {
  ProgramRunSetup setup;
  setup.frames = 600;
  setup.launch_command = "outpost";
  // Along its nose, west, 12.5 m; then listed once it has stopped.
  setup.consoles = {"50:Vehicle.List", "60:Vehicle.Path jeep -35 0 14", "590:Vehicle.List",
                    "591:Vehicle.Path jeep nowhere", "592:Vehicle.Path jeep 1 2"};
  setup.arguments = "--video offscreen";
  const ProgramRun run = RunGame("vehicle_path", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  // The level start read the outpost's "[Tanks]".
  EXPECT_NE(run.log.find("tanks.ini: [Tanks] 20 of 20 keys read (cruise 8.0 m/s, look-ahead 5.0 m)"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find(Jeep() + " drives to (-35.00, 0.00, 14.00) along 0 path points"), std::string::npos);
  // The controller's states, in order: off, braking into its point, stopped.
  const char* const states[] = {"Idle -> Driving", "Driving -> Braking", "Braking -> Stopping", "Stopping -> Idle"};
  size_t at = 0;
  for (const char* state : states) {
    at = run.log.find(Jeep() + " drive controller: " + state, at);
    EXPECT_NE(at, std::string::npos) << state << "\n" << run.log;
    if (at == std::string::npos) break;
  }
  const std::vector<ListedVehicle> listed = JeepListings(run.log);
  ASSERT_EQ(listed.size(), 2u) << run.log;
  EXPECT_NEAR(listed[1].x, -35.0f, 1.5f);
  EXPECT_NEAR(listed[1].z, 14.0f, 0.5f);
  EXPECT_LT(listed[1].speed, 0.1f);
  EXPECT_EQ(listed[1].contacts, 4);
  EXPECT_NE(run.log.find("Vehicle.Path: no waypoint path 'nowhere'"), std::string::npos);
  EXPECT_NE(run.log.find("usage: Vehicle.Path NAME PATH | Vehicle.Path NAME X Y Z"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CPhysicalVehicle"), std::string::npos);
}

TEST(VehicleProgramRunTest, ADriveOfAVehicleThatIsNotThereIsRefused) {
  ProgramRunSetup setup;
  setup.frames = 70;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Vehicle.Drive truck 0 40", "61:Vehicle.Drive jeep 0 400"};
  const ProgramRun run = RunGame("vehicle_refused", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("Vehicle.Drive: no rigged vehicle 'truck'"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("usage: Vehicle.Drive NAME STEER -100..100 THROTTLE -100..100"), std::string::npos);
  EXPECT_EQ(run.log.find("drives: steering"), std::string::npos);
}

}  // namespace
