// The voice-over in the game program's own path: "outpost" loads its
// voice-over table at the level start, and the take-cover order of the
// sample pad script is answered by the team leader through the table's
// lines: the event's line goes to the leader's voice record, which plays
// the speech cue of the sample bank.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(VOProgramRun, TheOutpostLoadsItsTableAndTheLeaderAnswersTheTakeCoverOrder) {
  ProgramRunSetup setup;
  setup.script = SampleScriptWithMoves("orders.txt", {});
  ASSERT_FALSE(setup.script.empty());
  setup.frames = 520;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("vo_program_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "voice-over table VOAI.csv loaded: 46 events, 10 lines, 0 relations, 0 lines dropped",
                                  "order take cover: kind 5 appended",
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  "voice-over: event 0F9700BD line \"0f9700bd\" given to soldier",
                                  "speaks cue Speech::vo_soldier_0f9700bd",
                                  "voice-over: event 5D8E2787 line \"5d8e2787\" given to soldier",
                                  "speaks cue Speech::vo_soldier_5d8e2787",
                              });
  EXPECT_EQ(run.log.find("voice-over table refused"), std::string::npos) << run.log;
  // The manager is no stand-in any more.
  EXPECT_EQ(run.log.find("stand-in: CVOManager"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: FindVOEventLevel"), std::string::npos);
}

}  // namespace
