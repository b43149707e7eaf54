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
