// The real program on the sample level "outpost": the clips' own events act
// in play. The squad walks, and every step sounds by the yard's dirt (the
// walking clips mark each foot coming down); a soldier gets into the shed
// by its rear door with the console's clip command: the get-in clip's
// events swing the door open and start the ride, and the get-out clip's
// event swings the door shut again.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(AnimationEventsProgramRun, StepsSoundOnTheDirtAndAVehicleClipSwingsTheDoorAndStartsTheRide) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 420;
  setup.launch_command = "outpost";
  setup.consoles = {"30:Char.Clip soldier_b body_guard01_get_in shed", "130:Char.Clip soldier_b body_guard02_get_in",
                    "180:Char.Info soldier_b", "200:Char.Walk 4 0", "400:Sound.Cues"};
  const ProgramRun run = RunGame("animation_events_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Both feet's steps, by the yard's dirt (material 12); the soldier's cue
  // carries no step kind.
  EXPECT_GE(CountInLog(run.log, "footstep Animation::anm_fs_dirt (material 12)"), 4u) << run.log;
  ExpectStepsInOrder(run.log, {"Char.Clip: soldier_b plays clip", "opens door", "rides with vehicle",
                               "Char.Clip: soldier_b plays clip", "closes door RB_Door_Locator"});
  EXPECT_EQ(run.log.find("stand-in: CHuman::FollowAttachedProp"), std::string::npos);
}

}  // namespace
