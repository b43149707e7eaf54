// The game program on the sample "outpost" with the pad script flyto.txt:
// the D-pad selects Bravo, "Camera.Fly soldier_d" flies the view back to
// Alpha's leader (the flight's mode, its states and its hand-over to the
// blend camera are in the log, and the soldier camera shows again once it
// ends), and the right thumb enters precision mode, whose camera shows from
// its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

struct Vector3Text {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool found = false;
};

// The numbers after `key` in the last line holding it.
float NumberAfter(const std::string& log, const std::string& key) {
  const size_t at = log.rfind(key);
  if (at == std::string::npos) return -1000.0f;
  return std::strtof(log.c_str() + at + key.size(), nullptr);
}

TEST(FlyToProgramRun, TheViewIsFlownBetweenLeadersAndTheRightThumbShowsThePrecisionCamera) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/flyto.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  ProgramRunSetup setup;
  setup.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  setup.frames = 330;
  setup.launch_command = "outpost";
  setup.consoles = {"140:camera", "170:Camera.Fly soldier_d", "240:camera", "300:Camera.Precision"};
  setup.home = std::filesystem::temp_directory_path() / ("flyto_" + std::to_string(std::random_device{}()));
  const ProgramRun run = RunGame("flyto_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "camera: slot 0, controller 1 (soldier)",
                                  "controlled unit Marc",
                                  "fly-to: mode ",
                                  "fly-to: state 0 -> ",
                                  "camera: flying to soldier_d",
                                  "fly-to: handed over to the blend camera",
                                  "fly-to: state ",
                                  "camera: slot 0, controller 1 (soldier)",
                                  "HUDStatePrecision",
                                  "precision camera: on soldier",
                                  "camera: HUDStatePrecision, precision camera active in slot 1 (controller 3)",
                              });
  // The flight was no cut.
  EXPECT_EQ(run.log.find("fly-to: mode 4"), std::string::npos) << run.log;
  // The view shown in precision mode is the precision camera's: the blend
  // into it has ended on its eye.
  const size_t line = run.log.rfind("camera: HUDStatePrecision");
  ASSERT_NE(line, std::string::npos);
  const std::string text = run.log.substr(line, run.log.find('\n', line) - line);
  const float x = NumberAfter(text, ", eye (");
  const float shown_x = NumberAfter(text, "shown eye (");
  EXPECT_NEAR(x, shown_x, 0.05f) << text;
  // The rifle's zoom value of 0.03 zooms the view up to 10 times; the
  // precision cursor's zoom animation is under way.
  const float zoom = NumberAfter(text, "zoom ");
  EXPECT_GT(zoom, 1.5f) << text;
  EXPECT_LE(zoom, 10.0f) << text;
  // After the hand-over the flight went idle (state 0).
  const size_t handed = run.log.find("fly-to: handed over");
  ASSERT_NE(handed, std::string::npos);
  const size_t idle = run.log.find(" -> 0\n", handed);
  ASSERT_NE(idle, std::string::npos) << run.log;
  EXPECT_EQ(run.log.rfind("fly-to: state ", idle), run.log.find("fly-to: state ", handed));
}

// The eye of the n-th (from 0) line the "camera" console command printed.
Vector3Text EyeOfCameraLine(const std::string& log, int n) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = log.find("console: camera: slot ", at == 0 ? 0 : at + 1);
    if (at == std::string::npos) return {};
  }
  const size_t eye = log.find("eye (", at);
  Vector3Text v;
  v.found = std::sscanf(log.c_str() + eye, "eye (%f, %f, %f)", &v.x, &v.y, &v.z) == 3;
  return v;
}

// The D-pad's change of team on the outpost: the view is not cut but flown
// (Bravo's leader stands within the near switch distance, so the flight
// keeps the view's heading and hands over at once to the blend camera,
// which carries the view to the soldier camera on Bravo's leader); the
// soldier camera shows again once the blend has ended, and the view has
// come to Bravo's leader.
TEST(FlyToProgramRun, TheDPadsChangeOfTeamFliesTheViewToTheNewLeader) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/flyto.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  ProgramRunSetup setup;
  setup.script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  setup.frames = 200;
  setup.launch_command = "outpost";
  setup.consoles = {"149:camera", "152:camera", "158:camera", "190:camera"};
  const ProgramRun run = RunGame("team_flight", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "console: camera: slot 0, controller 1 (soldier)",
                                  "fly-to: mode 1 to controller 1 from slot 2",
                                  "fly-to: state 0 -> 6",
                                  "controlled unit Marc",
                                  "fly-to: handed over to the blend camera",
                                  "console: camera: slot 2, controller 6 (blend)",
                                  "console: camera: slot 2, controller 6 (blend)",
                                  "fly-to: state 6 -> 0",
                                  "console: camera: slot 0, controller 1 (soldier)",
                              });
  EXPECT_EQ(run.log.find("fly-to: mode 4"), std::string::npos) << run.log;
  // The view went from Alpha's leader to Bravo's, through the blend.
  const Vector3Text before = EyeOfCameraLine(run.log, 0);
  const Vector3Text during = EyeOfCameraLine(run.log, 2);
  const Vector3Text after = EyeOfCameraLine(run.log, 3);
  ASSERT_TRUE(before.found && during.found && after.found) << run.log;
  const auto flat = [](const Vector3Text& a, const Vector3Text& b) { return std::hypot(a.x - b.x, a.z - b.z); };
  EXPECT_GT(flat(before, after), 2.0f);
  EXPECT_GT(flat(before, during), 0.2f);
  EXPECT_GT(flat(during, after), 0.2f);
}

// The console's camera commands in the running game: the shoulder camera
// over Sam's shoulder shows from slot 0 and turns with the right stick, and
// back; "Camera.Fly" flies the view to Nate's soldier.
TEST(FlyToProgramRun, TheConsoleShowsTheShoulderCameraAndFliesToAUnit) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n60 0 axis RSTICK_X 32767\n80 0 axis RSTICK_X 0\n";
  setup.frames = 160;
  setup.launch_command = "outpost";
  setup.consoles = {"40:Camera.Shoulder", "58:camera", "90:camera", "100:Camera.Shoulder", "101:camera",
                    "110:Camera.Fly soldier_e", "111:camera", "112:Camera.Fly nobody"};
  setup.home = std::filesystem::temp_directory_path() / ("shoulder_" + std::to_string(std::random_device{}()));
  const ProgramRun run = RunGame("shoulder_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "camera: the shoulder camera at (",
                                  "camera: slot 0, controller 2 (shoulder)",
                                  "camera: slot 0, controller 2 (shoulder)",
                                  "camera: the soldier camera again",
                                  "camera: slot 0, controller 1 (soldier)",
                                  "fly-to: mode ",
                                  "camera: flying to soldier_e, fly-to state ",
                                  "camera: slot 2, controller 5 (fly-to)",
                                  "Camera.Fly: no unit named nobody with a soldier",
                              });
  // The stick turned the shoulder view between frames 58 and 90.
  const size_t first = run.log.find("controller 2 (shoulder)");
  const size_t second = run.log.find("controller 2 (shoulder)", first + 1);
  ASSERT_NE(second, std::string::npos);
  const float yaw_before = NumberAfter(run.log.substr(0, second), "yaw ");
  const float yaw_after = NumberAfter(run.log.substr(0, run.log.find('\n', second)), "yaw ");
  EXPECT_GT(std::fabs(yaw_after - yaw_before), 0.3f) << yaw_before << " " << yaw_after;
}

}  // namespace
