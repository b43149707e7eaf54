// The game program on the sample "outpost" with the pad script flyto.txt:
// the D-pad selects Bravo, "Camera.Fly soldier_d" flies the view back to
// Alpha's leader (the flight's mode, its states and its hand-over to the
// blend camera are in the log, and the soldier camera shows again once it
// ends), and the right thumb enters precision mode, whose camera shows from
// its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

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
