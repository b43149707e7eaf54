// The game program on the sample level "range" with the console waiting on
// a cursor-locator trigger (the marked spot) and a camera-direction trigger
// (a point behind the start view): the pad of pointing.txt walks the command
// cursor onto the spot, and only then does the cursor trigger set
// "range_cursor_placed"; it turns the view round, and only then does the
// camera trigger set "range_view_turned". Each manual trigger's message
// behaviour posts its text. Without the pad neither turns true.
#include <gtest/gtest.h>

#include <string>

#include "game_test_paths.h"
#include "script/posted_text_line.h"
#include "shell/program_run_support.h"

namespace {

ProgramRunSetup PointingSetup() {
  ProgramRunSetup setup;
  setup.frames = 420;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.Wait range_cursor_placed CCursorLocatorTrigger range_marked_spot 6 1.0",
                    "100:Script.Wait range_view_turned CCameraDirectionTrigger -20 2.3 -30 0.9"};
  return setup;
}

TEST(PointingTriggersProgramRun, ThePadPlacesTheCursorOnTheMarkedSpotAndTurnsTheViewRound) {
  ProgramRunSetup setup = PointingSetup();
  setup.script_path = std::string(GAME_TEST_BINARY_DIR "/data/") + "pointing.txt";
  const ProgramRun run = RunGame("pointing_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string cursor_posted = PostedTextLine("range.training.cursor");
  const std::string view_posted = PostedTextLine("range.training.view");
  ExpectStepsInOrder(run.log, {"script 1 waits on CCursorLocatorTrigger to set range_cursor_placed",
                               "script 1 waits on CCameraDirectionTrigger to set range_view_turned",
                               // the stick walks the cursor to the spot
                               "move formation: team 59D598FC kind 4 anchor (-8.12, 0.00, -2.45)",
                               "cursor locator 0x", "the cursor places the fire team on the point",
                               "the CCursorLocatorTrigger waited on is true",
                               "level trigger range_cursor_placed (Manual, CExpression) turned true",
                               cursor_posted.c_str(), "the CCameraDirectionTrigger waited on is true",
                               "level trigger range_view_turned (Manual, CExpression) turned true",
                               view_posted.c_str()});
}

TEST(PointingTriggersProgramRun, WithoutThePadNeitherTriggerTurnsTrue) {
  const ProgramRun run = RunGame("pointing_still_run", PointingSetup());
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("script 1 waits on CCameraDirectionTrigger to set range_view_turned"), std::string::npos)
      << run.log;
  for (const char* line : {"the CCursorLocatorTrigger waited on is true", "the CCameraDirectionTrigger waited on is true",
                           "range_cursor_placed (Manual, CExpression) turned true",
                           "range_view_turned (Manual, CExpression) turned true"})
    EXPECT_EQ(run.log.find(line), std::string::npos) << line;
}

}  // namespace
