// The game program on the sample "outpost", drawn by the OpenGL backend
// offscreen:
//   game --video offscreen --launch-command outpost
//        --console "59:HUD.Subtitles on" --console "60:Cinematic.Start intro exclusive"
//        --frames 300 --screenshot intro.png
// pictures the intro near the end of its camera sweep: the letterbox's bars,
// the view from the fan's camera node over the yard and the radio report's
// subtitle. The picture matches its golden.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

const char kIntroPicturePad[] = "1 0 insert\n";

// Rows [first, last) hold no pixel brighter than a dark grey.
bool RowsDark(const RunPicture& picture, uint32_t first, uint32_t last) {
  for (uint32_t y = first; y < last; ++y)
    for (uint32_t x = 0; x < picture.width; ++x)
      if ((picture.At(x, y) & 0xFFFFFFu) > 0x101010u) return false;
  return true;
}

TEST(CinematicPictureProgramRun, TheIntroShowsTheLetterboxTheCameraSweepAndTheReportsSubtitle) {
  ProgramRunSetup setup;
  setup.script = kIntroPicturePad;
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.consoles = {"59:HUD.Subtitles on", "60:Cinematic.Start intro exclusive", "299:camera"};
  ProgramRun run;
  RunPicture picture;
  const bool pictured = RunToPicture("intro_picture_run", setup, "intro.png", &run, &picture);
  if (run.log.find("video: offscreen") == std::string::npos) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(pictured);
  // The camera track holds slot 4 with the cinematic camera at the fan's
  // camera node, three metres up its post; the report's subtitle was taken
  // by the panel under the speaker's name, and the intro still plays.
  ExpectStepsInOrder(run.log, {"HUD.Subtitles: on", "cinematic 0xA521E37B (event 1) begins, exclusive",
                               "camera track on 0x22A125E6",
                               "subtitle of \"intro_report\" by 0x" /* the speaker's key */,
                               "report line \"intro_report\" (cue Cinematic::intro_report, 2.00 s)",
                               "console: camera: slot 4, controller 11 (fixed 2), eye (6.00, 3.00, -6.00)",
                               "screenshot written to intro.png"});
  EXPECT_EQ(CountInLog(run.log, "(no speaker name)"), 0u);
  EXPECT_EQ(CountInLog(run.log, "(event 1) finished"), 0u);
  // The letterbox's bars are closed over the top and the bottom of the view.
  EXPECT_TRUE(RowsDark(picture, 0, 40));
  EXPECT_TRUE(RowsDark(picture, 440, 480));
  EXPECT_FALSE(RowsDark(picture, 200, 280));
  EXPECT_TRUE(platform::MatchesGolden("outpost_intro_run", picture.pixels, picture.width, picture.height));
}

}  // namespace
