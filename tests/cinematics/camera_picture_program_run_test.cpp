// The game program on the sample "outpost", drawn by the OpenGL backend
// offscreen and pictured at its last frame with "--screenshot":
//   game --video offscreen --launch-command outpost --input-script orders.txt
//        --console "300:Camera.Shoulder" --frames 320 --screenshot shoulder.png
// shows the view over the controlled soldier's shoulder after the pad's
// orders, and
//   game --video offscreen --launch-command outpost --input-script flyto.txt
//        --frames 156 --screenshot flight.png
// shows the view half way through the flight the D-pad's change of team
// started. Each picture matches its golden.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

// The text of the last log line holding `key`, from `key` on.
std::string LastLineFrom(const std::string& log, const std::string& key) {
  const size_t at = log.rfind(key);
  if (at == std::string::npos) return {};
  return log.substr(at, log.find('\n', at) - at);
}

// "outpost" with the sample pad script `script` for `frames` frames and
// the console's `consoles`, pictured at its last frame into `file`. False
// (and `offscreen` false) when the run had no offscreen OpenGL.
bool PictureOutpost(const std::string& name, const char* script, int frames, std::vector<std::string> consoles,
                    const std::string& file, ProgramRun* run, RunPicture* picture, bool* offscreen) {
  ProgramRunSetup setup;
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + script;
  setup.frames = frames;
  setup.launch_command = "outpost";
  setup.consoles = std::move(consoles);
  const bool pictured = RunToPicture(name, setup, file, run, picture);
  *offscreen = run->log.find("video: offscreen") != std::string::npos;
  return pictured;
}

TEST(CameraPictureProgramRun, TheShoulderViewAfterThePadsOrdersMatchesItsGolden) {
  ProgramRun run;
  RunPicture picture;
  bool offscreen = false;
  const bool pictured = PictureOutpost("shoulder_picture_run", "orders.txt", 320, {"300:Camera.Shoulder", "319:camera"},
                                       "shoulder.png", &run, &picture, &offscreen);
  if (!offscreen) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // The pad's orders were taken before the shoulder camera came in, and it
  // still shows from slot 0 at the last frame.
  ExpectStepsInOrder(run.log, {"controlled unit Marc", "console: Camera.Shoulder",
                               "camera: the shoulder camera at (", "console: camera: slot 0, controller 2 (shoulder)",
                               "screenshot written to shoulder.png"});
  EXPECT_TRUE(platform::MatchesGolden("outpost_shoulder_run", picture.pixels, picture.width, picture.height));
}

TEST(CameraPictureProgramRun, TheViewMidwayThroughTheDPadsFlightToBravoMatchesItsGolden) {
  ProgramRun run;
  RunPicture picture;
  bool offscreen = false;
  const bool pictured = PictureOutpost("flight_picture_run", "flyto.txt", 156, {"149:camera", "156:camera"},
                                       "flight.png", &run, &picture, &offscreen);
  if (!offscreen) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // The soldier camera before the press; at the pictured frame the flight's
  // blend into the soldier camera on Bravo's leader is still shown, from
  // the flight's slot.
  ExpectStepsInOrder(run.log, {"console: camera: slot 0, controller 1 (soldier)", "fly-to: mode 1 to controller 1",
                               "fly-to: state 0 -> 6", "fly-to: handed over to the blend camera",
                               "console: camera: slot 2, controller 6 (blend)", "screenshot written to flight.png"});
  EXPECT_EQ(run.log.find("fly-to: state 6 -> 0"), std::string::npos) << LastLineFrom(run.log, "fly-to:");
  EXPECT_EQ(run.log.find("fly-to: mode 4"), std::string::npos) << "the change of team was cut, not flown";
  EXPECT_TRUE(platform::MatchesGolden("outpost_team_flight_run", picture.pixels, picture.width, picture.height));
}

}  // namespace
