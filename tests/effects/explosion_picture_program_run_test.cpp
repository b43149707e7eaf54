// The game program on the sample level "outpost", drawn by the OpenGL
// backend offscreen, with a frag grenade's explosion spawned from the
// console on the open ground ahead of the squad's first camera:
//   game --video offscreen --launch-command outpost
//        --console "100:Effects.Explode 0 -14 0.2 10" --frames 130
//        --screenshot blast.png
// Five frames after the blast its fireball stands over the ground; a second
// after it the smoke rises over the dark scorch the blast left. Each picture
// matches its golden.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

struct BlastPicture {
  int frames;
  const char* file;
  const char* golden;
};

class ExplosionPictureProgramRun : public ::testing::TestWithParam<BlastPicture> {};

TEST_P(ExplosionPictureProgramRun, AGrenadesBlastAheadOfTheSquadMatchesItsGolden) {
  const BlastPicture& shot = GetParam();
  ProgramRunSetup setup;
  setup.frames = shot.frames;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Effects.Explode 0 -14 0.2 10", "102:Effects.Decals"};
  ProgramRun run;
  RunPicture picture;
  const bool pictured =
      RunToPicture(std::string("blast_picture_") + shot.file, setup, shot.file, &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // The explosion played its fire, its scorch on the ground below it and
  // its light before the picture was taken.
  ExpectStepsInOrder(
      run.log,
      {"explosion of kind 0 at (-14.00, 0.20, 10.00), radius 9.0, parts 1FF", "explosion fire and smoke ",
       "explosion scorch from (-14.00, 1.20, 10.00) to (-14.00, -0.80, 10.00): decal ",
       "explosion of kind 0 at (-14.00, 0.20, 10.00): parts 1FF", "ring 1: 1/100 decals",
       "screenshot written to "});
  EXPECT_EQ(run.log.find("): decal -1"), std::string::npos) << "the scorch found no ground";
  EXPECT_NE(run.log.find(std::string("screenshot written to ") + shot.file), std::string::npos);
  EXPECT_TRUE(platform::MatchesGolden(shot.golden, picture.pixels, picture.width, picture.height));
}

INSTANTIATE_TEST_SUITE_P(FireThenSmoke, ExplosionPictureProgramRun,
                         ::testing::Values(BlastPicture{105, "fire.png", "outpost_blast_fire"},
                                           BlastPicture{130, "blast.png", "outpost_blast"}),
                         [](const ::testing::TestParamInfo<BlastPicture>& info) {
                           return std::string(info.param.golden);
                         });

}  // namespace
