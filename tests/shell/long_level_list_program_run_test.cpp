// The program's own run on the sample data in the German edition's texts:
// the second single-player campaign's level list passes the sixteen rows the
// screen shows, and moving down reaches its seventeenth level.
#include <gtest/gtest.h>

#include "shell/program_run_support.h"

namespace {

std::string LongLevelListProgramRunPress(int frame, const char* button) {
  return std::to_string(frame) + " 0 down " + button + "\n" + std::to_string(frame + 2) + " 0 up " + button + "\n";
}

TEST(LongLevelListProgramRun, TheSecondCampaignsLevelsPassSixteenRowsAndTheTextsAreGerman) {
  // START, a new profile, the second campaign ("Veterans"), play, the play
  // menu's fourth item (the level list), twenty rows down, back.
  std::string script = "1 0 insert\n" + LongLevelListProgramRunPress(20, "START") + LongLevelListProgramRunPress(40, "UP") + LongLevelListProgramRunPress(44, "ACTION") +
                       LongLevelListProgramRunPress(60, "ACTION") + LongLevelListProgramRunPress(80, "DOWN") + LongLevelListProgramRunPress(90, "ACTION") + LongLevelListProgramRunPress(110, "ACTION") +
                       LongLevelListProgramRunPress(130, "DOWN") + LongLevelListProgramRunPress(134, "DOWN") + LongLevelListProgramRunPress(138, "DOWN") + LongLevelListProgramRunPress(150, "ACTION");
  for (int row = 0; row < 20; ++row) script += LongLevelListProgramRunPress(180 + row * 4, "DOWN");
  script += LongLevelListProgramRunPress(270, "CANCEL");
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 300;
  setup.screen_shots = true;
  setup.arguments = "--language 3";
  const ProgramRun run = RunGame("long_level_list_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The Veterans campaign's id is the hash of its file name "veterans.cam".
  ExpectStepsInOrder(run.log, {"texts German.ui read", "campaign D241FEE0 chosen", "screen 42 PlayMenuUI",
                               "screen 50 RestartUI", "screen 50 pictured in",
                               "front-end bank: campaign D241FEE0, level 16", "screen 42 PlayMenuUI"});
}

}  // namespace
