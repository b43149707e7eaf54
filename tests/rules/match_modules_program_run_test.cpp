// The game program on the sample level "range" with the match modules at
// work. The demolition match: the console places two explosive targets and
// sets "range_demolition"; the range's explosives module turns both on and
// hands Alpha's soldiers a charge each; soldier_a plants his team's charge at
// the first, its blast destroys it, the module counts it and the Allies win.
// The capture match: a flag stand is placed and a capture module added from
// the console; the module puts the stand's flag out, soldier_a takes it and
// is marked as its carrier, and loses the mark when he goes down and drops it.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(MatchModulesProgramRun, TheExplosivesModuleCountsTheDestroyedTargetAndTheAlliesWin) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 320;
  setup.launch_command = "range";
  setup.consoles = {"100:GameMode.Target range_charge range_charge_box 2",
                    "101:GameMode.Target range_far_charge range_box 2",
                    "102:Trigger.Set range_demolition",
                    "110:Match.Status",
                    "120:GameMode.Use soldier_a range_charge",
                    "300:Match.Status"};
  const ProgramRun run = RunGame("match_modules_explosives_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Allies E531A8FF.
  ExpectStepsInOrder(run.log, {"GameMode.Target: object 0 at range_charge_box",
                               "GameMode.Target: object 1 at range_box",
                               "Trigger.Set range_demolition",
                               "game-mode module of type 0 added",
                               "explosives module: explosive",
                               "handed to Dan",
                               "explosives module started: 2 targets, 2 at start, 1 to win, 4 explosives handed out",
                               "module: explosives, 2 targets, 0 destroyed, 1 to win",
                               "planted at target 0 by",
                               "explosive target 0: detonation 1 of 1",
                               "explosive target 0 destroyed",
                               "explosives module: 1 of 1 targets destroyed",
                               "faction E531A8FF wins the match",
                               "module: explosives, 2 targets, 1 destroyed, 1 to win, won"});
  // The far target stays standing.
  EXPECT_EQ(run.log.find("explosive target 1 destroyed"), std::string::npos) << run.log;
}

TEST(MatchModulesProgramRun, TheCaptureModulePutsTheFlagOutAndMarksItsCarrier) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 300;
  setup.launch_command = "range";
  // The stand's pick-up cinematic names none the level has, so the flag is
  // handed over at once.
  setup.consoles = {"100:GameMode.Stand range_stand range_charge_box range_no_cinematic",
                    "101:GameMode.AddModule capture ObjectsAtStart=3 ObjectsToWin=2 GenericString=range_stand "
                    "GenericString=range_missing",
                    "110:GameMode.Use soldier_a range_stand",
                    "200:AI.Health soldier_a 2",
                    "280:Match.Status"};
  const ProgramRun run = RunGame("match_modules_capture_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"GameMode.Stand: object 0 at range_charge_box",
                               "game-mode module of type 1 added",
                               "names no flag stand, skipped",
                               "flag stand 0 made flag 1",
                               "capture module started: 3 objects at start, 2 to win, 1 stands",
                               "GameMode.AddModule: module 0, capture, 1 stands, 2 to win",
                               "flag 1 picked up by",
                               "capture module: player 0 carries a flag",
                               "AI.Health: soldier",
                               "flag 1 dropped by",
                               "capture module: player 0 no longer carries a flag",
                               "module: capture, 1 stands, 2 to win"});
  // One stand: the later rounds find none free and make no second flag.
  EXPECT_EQ(run.log.find("made flag 2"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("wins the match"), std::string::npos) << run.log;
}

}  // namespace
