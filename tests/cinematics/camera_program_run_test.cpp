// The real program on the sample level "outpost": the `camera` command logs
// the view shown, the offscreen picture is drawn from behind the first
// player soldier, the pad's right stick turns that view, "Camera.Follow"
// shows the follow camera on the bunker's "CameraTarget", "Camera.Fixed"
// blends to the second fixed camera and "Camera.Shake" shakes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

struct Picture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The run's log, and its screenshot when it has one.
struct CameraRun {
  ProgramRun run;
  Picture picture;
  bool offscreen = false;
};

CameraRun RunCamera(const std::string& name, const std::string& script,
                    const std::vector<std::string>& consoles, bool picture) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 120;
  setup.launch_command = "outpost";
  setup.consoles = consoles;
  setup.home = home;
  if (picture) setup.arguments = "--video offscreen --screenshot view.png";
  CameraRun result;
  result.run = RunGame(name, setup);
  result.offscreen = result.run.log.find("video: offscreen") != std::string::npos;
  if (picture && result.offscreen) {
    std::string error;
    EXPECT_TRUE(platform::ReadPngFile((home / "view.png").string(), &result.picture.pixels,
                                      &result.picture.width, &result.picture.height, &error))
        << error;
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return result;
}

// The share of pixels whose colour differs by more than a few steps.
double DifferentShare(const Picture& a, const Picture& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0.0;
  size_t different = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
      const int d =
          static_cast<int>((a.pixels[i] >> shift) & 0xFFu) - static_cast<int>((b.pixels[i] >> shift) & 0xFFu);
      worst = std::max(worst, std::abs(d));
    }
    different += worst > 8;
  }
  return static_cast<double>(different) / static_cast<double>(a.pixels.size());
}

// The yaw the last `camera` line of the log printed.
float LastYaw(const std::string& log) {
  const size_t at = log.rfind(", yaw ");
  if (at == std::string::npos) return 1000.0f;
  return std::strtof(log.c_str() + at + 6, nullptr);
}

const char kPad[] = "1 0 insert\n";
// The right stick held full right from the twentieth frame on.
const char kPadTurning[] = "1 0 insert\n20 0 axis RSTICK_X 32767\n";

TEST(CameraProgramRun, TheSoldierCameraTurnsWithTheStickAndTheConsoleFollowsFixesAndShakes) {
  const CameraRun still = RunCamera("camera_still", kPad, {"110:camera"}, true);
  ASSERT_TRUE(still.run.exited_cleanly) << still.run.log;
  if (!still.offscreen) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << still.run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ExpectStepsInOrder(still.run.log,
                     {"camera: the soldier camera follows Sam", "camera: slot 0, controller 1 (soldier)"});
  ASSERT_EQ(still.picture.width, 640u);
  ASSERT_EQ(still.picture.height, 480u);

  const CameraRun turned = RunCamera("camera_turned", kPadTurning, {"110:camera"}, true);
  ASSERT_TRUE(turned.run.exited_cleanly) << turned.run.log;
  ExpectStepsInOrder(turned.run.log, {"camera: slot 0, controller 1 (soldier)"});
  const float still_yaw = LastYaw(still.run.log);
  const float turned_yaw = LastYaw(turned.run.log);
  EXPECT_GT(std::fabs(turned_yaw - still_yaw), 0.5f) << still_yaw << " " << turned_yaw;
  EXPECT_GT(DifferentShare(still.picture, turned.picture), 0.2) << "the stick did not turn the view";

  const CameraRun followed =
      RunCamera("camera_follow", kPad, {"10:Camera.Follow CameraTarget", "110:camera"}, true);
  ASSERT_TRUE(followed.run.exited_cleanly) << followed.run.log;
  ExpectStepsInOrder(followed.run.log,
                     {"camera: following CameraTarget", "camera: slot 0, controller 4 (follow)"});
  EXPECT_GT(DifferentShare(still.picture, followed.picture), 0.2) << "the follow camera shows the same view";

  const CameraRun fixed = RunCamera(
      "camera_fixed", kPad,
      {"60:Camera.Fixed -4 9 -16 45 -25", "61:camera", "100:camera", "101:Camera.Shake 1", "102:camera"},
      false);
  ASSERT_TRUE(fixed.run.exited_cleanly) << fixed.run.log;
  ExpectStepsInOrder(
      fixed.run.log,
      {"camera: blending to the fixed camera at (-4.00, 9.00, -16.00)",
       "camera: slot 5, controller 6 (blend), eye (",
       "camera: slot 5, controller 6 (blend), eye (-4.00, 9.00, -16.00), yaw 0.785, pitch -0.436",
       "camera: shake ", "camera: slot 5, controller 6 (blend)"});
}

}  // namespace
