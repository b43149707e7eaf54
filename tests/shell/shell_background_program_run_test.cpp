// The program's own front end plays the sample data's "Shell.mbk": the menus
// bind its animation block and subtitle table, and its timed radio lines
// play their cues with their subtitles at frames 45 and 180 of the loop
// (paced frames, so that the loop runs on real time as a player's does).
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ShellBackgroundProgramRun, TheFrontEndsBankPlaysItsRadioLinesWithTheirSubtitles) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 330;
  setup.paced = true;
  setup.consoles = {"320:Shell.Overlay"};
  const ProgramRun run = RunGame("shell_background", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "background animation of Shell.mbk: 300 frames, 2 track(s), 7 key(s), 2 event(s), "
                                  "2 subtitle(s)",
                                  "overlay: background event at frame 45: cue",
                                  "subtitle \"Outpost, this is command: report your status.\"",
                                  "overlay: background event at frame 180: cue",
                                  "subtitle \"Command, outpost here: all quiet on the ridge.\"",
                                  "Shell.Overlay: background",
                              });
  EXPECT_NE(run.log.find("2 track(s), 2 event(s), 2 subtitle(s)"), std::string::npos);
  EXPECT_EQ(run.log.find("not in the bank, nothing plays"), std::string::npos);
  EXPECT_EQ(run.log.find("not played"), std::string::npos);
  EXPECT_EQ(run.log.find("refused in part"), std::string::npos);
}

}  // namespace
