// The real program on the sample level "outpost": the pad picks Bravo, the
// replay camera is toggled on and off and the debug chase camera spins from
// the console; then every soldier of the player's side goes down. The kill
// cam shows the last fall, and with no unit left it hands the view to the
// prop camera, which falls to the ground while its lens cracks through.
// On the front end's road the level is left with the prop camera still
// showing: the change of state finds nothing of it held when the engine heap
// goes, and the next level starts clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The eye heights the `camera` command printed while the prop camera showed.
std::vector<float> PropEyeHeights(const std::string& log) {
  std::vector<float> heights;
  const std::string mark = "camera: slot 3, controller 12 (prop), eye (";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (std::sscanf(log.c_str() + at + mark.size(), "%f, %f, %f", &x, &y, &z) == 3) heights.push_back(y);
  }
  return heights;
}

// Console commands that, at `frame`, down every soldier of the player's
// side on the outpost (Alpha's and Bravo's).
void DownThePlayersSide(int frame, std::vector<std::string>* consoles) {
  for (const char* soldier : {"bravo_1", "bravo_2", "soldier_c", "soldier_d", "soldier_e", "soldier_a", "soldier_b"})
    consoles->push_back(std::to_string(frame) + ":Char.Wound 2 " + soldier);
}

TEST(PropCameraProgramRunTest, TheLastFallHandsTheViewToAFallingPropWhoseLensCracks) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n150 0 down RIGHT\n152 0 up RIGHT\n";
  setup.frames = 460;
  setup.launch_command = "outpost";
  setup.consoles = {"200:Camera.Replay", "202:camera", "210:Camera.Replay", "220:Camera.Chase",
                    "240:camera",        "250:Camera.Chase"};
  DownThePlayersSide(300, &setup.consoles);
  for (int frame = 320; frame <= 420; frame += 20) setup.consoles.push_back(std::to_string(frame) + ":camera");
  const ProgramRun run = RunGame("prop_camera", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "hud: controlled unit Marc",
                                  "replay camera: on at",
                                  "camera: slot 5, controller 8 (replay)",
                                  "replay camera: off, controller 1 shown",
                                  "debug chase camera: on, chasing nothing (spin)",
                                  "camera: slot 6, controller 10 (debug chase), eye (0.00, 20.00, 0.00)",
                                  "debug chase camera: off",
                                  "hud: controlled unit none",
                                  "kill cam: showing the kill of",
                                  "kill cam: show over",
                                  "prop camera: falling from",
                                  "camera: slot 3, controller 12 (prop)",
                                  "prop camera: the lens is cracked through (20 cracks)",
                              });
  // The prop fell from the kill cam's view to the ground and stayed there:
  // the player never had a unit again.
  const std::vector<float> heights = PropEyeHeights(run.log);
  ASSERT_GE(heights.size(), 3u) << run.log;
  EXPECT_GT(heights.front(), 1.0f);
  EXPECT_LT(heights.back(), heights.front() - 1.0f);
  // It fell as the level's camera prop (half extents 0.15, 0.12 and 0.25)
  // and lies on the yard's ground, at height 0 there: its centre no lower
  // than its smallest half extent and no higher than its largest.
  EXPECT_NE(run.log.find("as the camera prop template"), std::string::npos) << run.log;
  EXPECT_GT(heights.back(), 0.11f);
  EXPECT_LT(heights.back(), 0.26f);
  EXPECT_EQ(run.log.find("prop camera: the player has a unit again"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CPropCamera"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CCameraLensFX::Draw"), std::string::npos);
}

// The pad's road through the front end (road.txt): on the outpost every
// soldier of the player's side goes down, so the prop camera shows the lost
// battle; the mission's end (a console command) then leaves the level for
// the front end with the prop camera live, and the campaign's next level is
// played and left. Each change of state resets the engine heap; none finds
// the prop camera's lens material or body still held, nothing logs an
// error, and the run (under the sanitizers) exits cleanly.
TEST(PropCameraProgramRunTest, LeavingALevelWithThePropCameraLiveLeavesNothingInTheResetHeap) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/road.txt";
  DownThePlayersSide(450, &setup.consoles);
  setup.consoles.push_back("499:camera");
  setup.consoles.push_back("500:Mission.End victory");
  const ProgramRun run = RunGame("prop_camera_road", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "level 'outpost' initialised",
                                  "kill cam: show over",
                                  "prop camera: falling from",
                                  "prop camera: lens material made",
                                  "console: camera: slot 3, controller 12 (prop)",
                                  "Mission.End: victory",
                                  "level left for the front end",
                                  "state Shell entered",
                                  "state Game entered",
                                  "level 'range' initialised",
                                  "level quit for the front end",
                                  "state Shell entered",
                                  "main menu: quit",
                              });
  EXPECT_EQ(run.log.find("prop camera: the player has a unit again"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("engine heap reset while"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("[error]"), std::string::npos) << run.log;
}

}  // namespace
