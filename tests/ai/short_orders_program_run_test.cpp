// The game program on the sample "outpost" driven by the pad script of the
// orders: take cover, cancel and face reach the AI manager two turns after
// their presses, their handlers queue the team's actions, and the answers
// are spoken as speech cues of the sample bank; the console lists a
// soldier's voice record.
#include <fstream>
#include <iterator>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ShortOrdersProgramRun, TakeCoverCancelAndFaceActAndAreAnsweredAloud) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/orders.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ProgramRun run = RunOutpost("short_orders_run", script, 520, {"500:AI.Voice soldier_a"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order take cover: kind 5 appended",
                                  "AI manager received TeamTakeCoverMessage",
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  "speaks cue Speech::vo_soldier_0f9700bd",
                                  "speaks cue Speech::vo_soldier_5d8e2787",
                                  "order cancel: kind 6 appended",
                                  "AI manager received TeamCancelOrderMessage",
                                  "cancel order: queued CAITeamHaltAction",
                                  "order face: kind 9 appended",
                                  "AI manager received TeamFaceMessage",
                                  "face order: queued CAITeamTurnAction",
                                  "voice ",
                              });
}

}  // namespace
