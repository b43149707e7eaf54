// The game program on the sample level "outpost", drawn by the OpenGL
// backend offscreen:
//   game --video offscreen --launch-command outpost
//        --console "30:Camera.Fixed -34 1.6 29.8 90 0"
//        --console "60:Weapon.Fire M4 -34.45 1.5 24 -34.45 1.5 32"
//        --frames 80 --screenshot window.png
// A burst from behind the fixed camera breaks the shed window's left pane:
// the right pane stands whole beside the empty frame while the broken
// pane's glass falls toward the ground in shards. And, with the camera west
// of the watch tower, the tower's flag mid-flap. Each picture matches its
// golden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

struct ClothGlassPicture {
  int frames;
  const char* file;
  const char* golden;
  std::vector<std::string> consoles;
  std::vector<const char*> steps;
};

class WindowsClothPictureProgramRun : public ::testing::TestWithParam<ClothGlassPicture> {};

TEST_P(WindowsClothPictureProgramRun, ThePictureMatchesItsGolden) {
  const ClothGlassPicture& shot = GetParam();
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = shot.frames;
  setup.launch_command = "outpost";
  setup.consoles = shot.consoles;
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture(std::string("cloth_glass_picture_") + shot.file, setup, shot.file, &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  ExpectStepsInOrder(run.log, shot.steps);
  EXPECT_NE(run.log.find(std::string("screenshot written to ") + shot.file), std::string::npos);
  EXPECT_TRUE(platform::MatchesGolden(shot.golden, picture.pixels, picture.width, picture.height));
}

INSTANTIATE_TEST_SUITE_P(
    ShedWindowAndTowerFlag, WindowsClothPictureProgramRun,
    ::testing::Values(
        ClothGlassPicture{80,
                          "window.png",
                          "outpost_window_shards",
                          {"30:Camera.Fixed -34 1.6 29.8 90 0", "60:Weapon.Fire M4 -34.45 1.5 24 -34.45 1.5 32",
                           "79:Windows.List"},
                          {"window 806A91FB: pane A3595885 broken", "pane A3595885 shattered into",
                           "window 806A91FB: 1 whole panes", "windows: 1, shatter effects 1", "screenshot written to "}},
        ClothGlassPicture{150,
                          "flag.png",
                          "outpost_tower_flag",
                          {"30:Camera.Fixed 21 5 -17.5 0 5", "148:Cloth.Flags"},
                          {"flag F95A7813: kind 0, 8 x 6 particles", "cloth: 2 flags, wind", "screenshot written to "}}),
    [](const ::testing::TestParamInfo<ClothGlassPicture>& info) { return std::string(info.param.golden); });

}  // namespace
