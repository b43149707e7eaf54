// The game program on its own path through the sample levels' HUD
// behaviours: on "outpost" the grenade hint's trigger set from the console
// pops the hint up with its two stick pictures, and its end timer takes it
// down again; on "range" the training step switches the cover entry of the
// team menu off for a tap (the console's Script.UIMask shows it), renames
// Bravo and posts its message; its demolition drill walks a mortar series
// along the crossing path point by point, fires a rocket from the target
// post at the yard's enemy and raises smoke over the target.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(HudBehavioursProgramRun, TheOutpostHintPopsUpWithItsStickPicturesAndItsTimerTakesItDown) {
  const ProgramRun run = RunOutpost("hud_hint_run", "1 0 insert\n", 400, {"60:Trigger.Set outpost_hint"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "Trigger.Set outpost_hint",
                                  "hint popup shown: text key",
                                  "hint opened",
                                  "screen 77 HintUI",
                                  "hint overlay: 2 image(s)",
                                  "hint closed",
                                  "screen 61",
                              });
}

TEST(HudBehavioursProgramRun, TheRangeTrainingStepSwitchesTheCoverEntryOffAndRenamesBravo) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 160;
  setup.launch_command = "range";
  setup.consoles = {"60:Trigger.Set range_training", "120:Script.UIMask"};
  const ProgramRun run = RunGame("hud_training_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"Trigger.Set range_training", "UI element TeamPickCover disabled: mask 0x00000004",
                               "UI mask 0x00000004", "TeamPickCover off: tap"});
  EXPECT_NE(run.log.find("1 fire team(s) of faction"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("message behaviour"), std::string::npos);
  EXPECT_NE(run.log.find("posted"), std::string::npos) << run.log;
}

TEST(HudBehavioursProgramRun, TheRangeDrillWalksItsMortarSeriesAlongThePathAndFiresItsRocket) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 260;
  setup.launch_command = "range";
  setup.consoles = {"60:Trigger.Set range_drill", "250:Effects.Decals"};
  const ProgramRun run = RunGame("drill_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"Trigger.Set range_drill",
                               "blast 1 of kind 6 at (0.00, 0.00, -4.00)",
                               "explosion of kind 6 at (0.00, 0.00, -4.00)",
                               "blast 2 of kind 6 at (5.00, 0.00, -6.00)",
                               "blast 3 of kind 6 at (10.00, 0.00, -4.00)",
                               "console: Effects.Decals"});
  EXPECT_NE(run.log.find("rocket 1 from (10.00, 0.00, 0.00)"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("effect 0x"), std::string::npos);
  EXPECT_NE(run.log.find("started at its locator"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("blast 4 of kind 6"), std::string::npos);
}

}  // namespace
