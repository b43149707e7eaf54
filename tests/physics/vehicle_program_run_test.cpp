// The jeep in the game program's own run: "outpost" launched offscreen, the
// jeep's rig built at the level start over its chassis, "Vehicle.List"
// before and after a console drive: at rest on its four wheels first, then
// rolled forward along its nose (west, -x) with its gear and speed logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_support.h"

namespace {

struct ListedVehicle {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;
  int gear = -2;
  int contacts = -1;
  int passengers = -1;
};

// "vehicle " and the vehicle's name hash.
std::string VehicleNamed(const char* name) {
  char text[32];
  std::snprintf(text, sizeof text, "vehicle %08X", CrcString(0, name));
  return text;
}
std::string Jeep() { return VehicleNamed("jeep"); }

// The vehicle's "Vehicle.List" lines, in the order logged.
std::vector<ListedVehicle> Listings(const std::string& log, const char* name) {
  std::vector<ListedVehicle> found;
  std::istringstream in(log);
  const std::string prefix = VehicleNamed(name) + " at (";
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
std::vector<ListedVehicle> JeepListings(const std::string& log) { return Listings(log, "jeep"); }

// Each text found in the log after the one before it.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& steps) {
  std::vector<const char*> texts;
  for (const std::string& step : steps) texts.push_back(step.c_str());
  ExpectStepsInOrder(log, texts);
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

// The visible run: "outpost" drawn offscreen with a slow console
// drive from frame 60, ending in a screenshot after 300 frames; beside it
// the same run without the drive. The rig is logged as built; the two
// pictures differ where the jeep stood and where it went (the runs step by
// fixed steps, so nothing else tells them apart).
struct JeepPicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  bool read = false;
  std::string error;
};

ProgramRun PictureRun(const char* name, const char* level, int frames,
                      const std::vector<std::string>& consoles, JeepPicture* picture) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     (std::string(name) + "_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.home = home;
  setup.frames = frames;
  setup.launch_command = level;
  setup.consoles = consoles;
  setup.arguments = "--verbose --video offscreen --screenshot jeep.png";
  const ProgramRun run = RunGame(name, setup);
  picture->read = platform::ReadPngFile((home / "jeep.png").string(), &picture->pixels, &picture->width,
                                        &picture->height, &picture->error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return run;
}

ProgramRun JeepPictureRun(const char* name, const std::vector<std::string>& consoles, JeepPicture* picture) {
  return PictureRun(name, "outpost", 300, consoles, picture);
}

size_t DifferingPixels(const JeepPicture& a, const JeepPicture& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return differing;
}

TEST(VehicleProgramRunTest, TheDrivenJeepIsDrawnWhereItRolledInTheScreenshot) {
  JeepPicture driven;
  const ProgramRun run =
      JeepPictureRun("vehicle_picture", {"60:Vehicle.Drive jeep 0 40", "299:Vehicle.List"}, &driven);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find(Jeep() + " rigged: 4 wheels (4 wheel nodes), mass 1500 kg, 4 gears"), std::string::npos)
      << run.log;
  EXPECT_EQ(run.log.find("stand-in: CVehicle"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CPhysicalVehicle"), std::string::npos);
  const std::vector<ListedVehicle> listed = JeepListings(run.log);
  ASSERT_EQ(listed.size(), 1u) << run.log;
  EXPECT_LT(listed[0].x, -22.5f - 1.0f) << "rolled west along its nose";
  EXPECT_EQ(listed[0].contacts, 4);
  ASSERT_TRUE(driven.read) << driven.error;

  JeepPicture parked;
  const ProgramRun still = JeepPictureRun("vehicle_picture_parked", {"299:Vehicle.List"}, &parked);
  ASSERT_TRUE(still.exited_cleanly) << still.log;
  ASSERT_TRUE(parked.read) << parked.error;
  ASSERT_EQ(driven.width, parked.width);
  ASSERT_EQ(driven.height, parked.height);
  const size_t differing = DifferingPixels(driven, parked);
  EXPECT_GT(differing, 100u) << "the jeep is drawn elsewhere";
  EXPECT_LT(differing, driven.pixels.size() / 4) << "nothing but the jeep moved";
}

// The range's truck from the program's console: a soldier boards it, rides
// it as it is driven and gets off beside it; a downed soldier is refused.
TEST(VehicleProgramRunTest, ASoldierBoardsTheRangeTruckRidesItAndGetsOff) {
  ProgramRunSetup setup;
  setup.frames = 300;
  setup.launch_command = "range";
  setup.consoles = {"30:Char.Wound 2 soldier_b",
                    "40:Vehicle.Board truck soldier_b",
                    "41:Vehicle.Board truck soldier_a",
                    "42:Vehicle.List",
                    "60:Vehicle.Drive truck 0 100 full",
                    "150:Vehicle.Drive truck 0 -100 full handbrake",
                    "290:Vehicle.List",
                    "291:Vehicle.Leave truck soldier_a",
                    "292:Vehicle.List"};
  setup.arguments = "--video offscreen";
  const ProgramRun run = RunGame("vehicle_board", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string truck = VehicleNamed("truck");
  EXPECT_NE(run.log.find(truck + " rigged: 4 wheels (4 wheel nodes)"), std::string::npos) << run.log;
  char boards[96];
  std::snprintf(boards, sizeof boards, "%s: unit %08X boards at seat 1", truck.c_str(), CrcStringConst("soldier_a"));
  char passenger[64];
  std::snprintf(passenger, sizeof passenger, "passenger %08X, riding", CrcStringConst("soldier_a"));
  char gets_off[96];
  std::snprintf(gets_off, sizeof gets_off, "%s: unit %08X gets off at (", truck.c_str(), CrcStringConst("soldier_a"));
  ExpectStepsInOrder(run.log, {"Vehicle.Board: refused: the soldier is out of action", boards, passenger,
                               passenger, gets_off});
  const std::vector<ListedVehicle> listed = Listings(run.log, "truck");
  ASSERT_EQ(listed.size(), 3u) << run.log;
  EXPECT_EQ(listed[0].passengers, 1);
  EXPECT_EQ(listed[1].passengers, 1);
  EXPECT_EQ(listed[2].passengers, 0);
  EXPECT_GT(listed[1].z - listed[0].z, 3.0f) << "driven along its nose (+z)";
  EXPECT_LT(listed[1].speed, 0.3f) << "braked to a stop";
  // He got off beside the truck where it had gone, not where it started.
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const size_t at = run.log.find(gets_off);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(run.log.c_str() + at + std::strlen(gets_off), "%f, %f, %f", &x, &y, &z), 3);
  EXPECT_NEAR(z, listed[1].z, 0.3f);
  EXPECT_NEAR(x, listed[1].x + 2.5f, 0.3f);
}

// The range's armoured vehicle in the program's own run: sent along its
// road "range_road", its drive controller takes it through every state to
// the road's end; its turret turns onto a point and the cannon fires there,
// then, ordered through the vehicle messages, its smoke launcher; a soldier
// boards it, and after enough damage it explodes, its rider dies in the
// wreck and it stays where it burnt out, no longer driving.
TEST(VehicleProgramRunTest, TheApcDrivesItsRoadTurnsFiresAndIsDestroyedWithItsRider) {
  ProgramRunSetup setup;
  setup.frames = 620;
  setup.launch_command = "range";
  // It aims and fires north over the low wall behind it: a shell that
  // struck a wall a few metres off would blast the vehicle itself.
  setup.consoles = {"60:Vehicle.Path apc range_road",
                    "330:Vehicle.List",
                    "340:Vehicle.Aim apc -12 2 60",
                    "420:Vehicle.Fire apc 0 -12 2 60",
                    "440:AI.VehicleFire apc -12 2 60 2",
                    "480:Vehicle.Board apc soldier_a",
                    "500:Object.Damage apc 60",
                    "520:Object.Damage apc 60",
                    "600:Vehicle.List"};
  setup.arguments = "--verbose";
  const ProgramRun run = RunGame("vehicle_road", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string apc = VehicleNamed("apc");
  char rider[64];
  std::snprintf(rider, sizeof rider, ": its rider %08X dies in the wreck", CrcStringConst("soldier_a"));
  ExpectInOrder(
      run.log,
      {"tanks.ini: [Tanks] 20 of 20 keys read (cruise 6.0 m/s", apc + " drive controller: Idle -> Driving",
       apc + " drives to (-3.00, 0.00, 15.50) along 3 path points",
       apc + " drive controller: Driving -> Braking", apc + " drive controller: Stopping -> Idle",
       apc + " aims at (-12.0, 2.0, 60.0)", apc + " turret sound starts", apc + " turret sound stops after",
       apc + " fires slot 0 at (-12.0, 2.0, 60.0)", "vehicle script 0xD42FBE6F fires weapon 2",
       apc + " fires slot 2", "Vehicle.Board: unit", apc + " abandoned by its crew at 39% health",
       apc + rider, apc + " destroyed at"});
  // Nothing but the console's damage destroys it.
  EXPECT_EQ(run.log.find("explosion damages object D42FBE6F"), std::string::npos) << run.log;
  // At the road's end, within the drive's stopping distance.
  const std::vector<ListedVehicle> listed = Listings(run.log, "apc");
  ASSERT_EQ(listed.size(), 2u) << run.log;
  EXPECT_NEAR(listed[0].x, -3.0f, 1.5f) << run.log;
  EXPECT_NEAR(listed[0].z, 15.5f, 1.5f) << run.log;
  // The wreck: no rider left, standing where it was destroyed.
  EXPECT_EQ(listed[1].passengers, 0);
  EXPECT_NEAR(listed[1].x, listed[0].x, 0.5f);
  EXPECT_NEAR(listed[1].z, listed[0].z, 0.5f);
  // No stand-in of the vehicle is left on the way.
  for (const char* name :
       {"stand-in: CVehicle", "stand-in: CPhysicalVehicle", "stand-in: CVehicleDriveController",
        "stand-in: CVehicleEffects", "stand-in: StartVehiclePlayback"})
    EXPECT_EQ(run.log.find(name), std::string::npos) << name;
}

}  // namespace
