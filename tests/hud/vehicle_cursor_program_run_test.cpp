// The game program on the sample "outpost" with the pad script
// "vehicle_cursor.txt": the console gives the HUD the jeep and its move
// state, the right stick held to the right slides the vehicle move cursor
// over the ground, and ACTION sends the jeep's move order to the point the
// cursor stands on: the jeep's path action takes that point as its goal.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/program_run_support.h"

namespace {

struct Point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Every "(x, y, z)" that follows `prefix` in the log, in order.
std::vector<Point> PointsAfter(const std::string& log, const std::string& prefix) {
  std::vector<Point> points;
  for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
    const size_t open = log.find('(', at + prefix.size());
    if (open == std::string::npos) break;
    Point p;
    if (std::sscanf(log.c_str() + open, "(%f, %f, %f)", &p.x, &p.y, &p.z) == 3) points.push_back(p);
  }
  return points;
}

TEST(VehicleCursorProgramRun, TheStickSlidesTheJeepsCursorAndActionSendsTheJeepToItsPoint) {
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/vehicle_cursor.txt");
  setup.frames = 260;
  setup.launch_command = "outpost";
  // Where the cursor stands is logged by a still stick before and after the
  // pad's stick.
  setup.consoles = {"100:HUD.Control jeep", "110:HUD.State HUDStateVehicleMove", "115:Cursor.Vehicle 0 0",
                    "155:Cursor.Vehicle 0 0", "165:HUD.Control nobody"};
  setup.arguments = "--verbose";
  const ProgramRun run = RunGame("vehicle_cursor_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"HUD.Control: controlling jeep (vehicle), state HUDStateVehicleInactive",
                               "HUD: state HUDStateVehicleMove", "Cursor.Vehicle: stick (0.00, 0.00), mode 1",
                               "Cursor.Vehicle: stick (0.00, 0.00), mode 1", "order vehicle move: kind 34 for vehicle ",
                               "HUD.Control: no unit nobody"});
  const std::vector<Point> cursor = PointsAfter(run.log, "Cursor.Vehicle: stick (0.00, 0.00), mode 1 at ");
  ASSERT_EQ(cursor.size(), 2u) << run.log;
  // A second of the stick moved the cursor on the ground.
  const float moved = std::hypot(cursor[1].x - cursor[0].x, cursor[1].z - cursor[0].z);
  EXPECT_GT(moved, 1.0f) << run.log;
  // The order goes to the point the cursor stands on.
  const std::vector<Point> order = PointsAfter(run.log, "order vehicle move: kind 34 for vehicle ");
  ASSERT_EQ(order.size(), 1u) << run.log;
  EXPECT_NEAR(order[0].x, cursor[1].x, 0.006f);
  EXPECT_NEAR(order[0].y, cursor[1].y, 0.006f);
  EXPECT_NEAR(order[0].z, cursor[1].z, 0.006f);
  // The order reaches the jeep: its path action heads for that point
  // (logged to a tenth).
  std::vector<Point> path_goals;
  for (size_t at = run.log.find("vehicle path action "); at != std::string::npos;
       at = run.log.find("vehicle path action ", at + 1)) {
    const std::vector<Point> p = PointsAfter(run.log.substr(at, run.log.find('\n', at) - at), ") to ");
    if (!p.empty()) path_goals.push_back(p.front());
  }
  ASSERT_EQ(path_goals.size(), 1u) << run.log;
  EXPECT_NEAR(path_goals[0].x, cursor[1].x, 0.051f);
  EXPECT_NEAR(path_goals[0].z, cursor[1].z, 0.051f);
  EXPECT_EQ(run.log.find("stand-in: CVehicleMoveCursor"), std::string::npos) << run.log;
}

}  // namespace
