// The game program on the sample "outpost" driven by the pad script of the
// orders: cancel, take cover and face reach the AI manager two turns after
// their presses, their handlers queue the team's actions, and the answers
// are spoken as speech cues of the sample bank; the console lists a
// soldier's voice record.
#include <fstream>
#include <iterator>
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ShortOrdersProgramRun, TakeCoverCancelAndFaceActAndAreAnsweredAloud) {
  // The cancel goes while Alpha still walks to the cursor (a team with no
  // order running refuses it), the face once the team has taken cover (a
  // team in an action nothing cancels refuses orders).
  const std::string script =
      SampleScriptWithMoves("orders.txt", {{"440 0 down CANCEL", "300"}, {"442 0 up CANCEL", "302"},
                                           {"460 0 down XTRA0", "510"}, {"462 0 up XTRA0", "512"}});
  ASSERT_FALSE(script.empty());
  // The team leader (soldier_d) speaks the answers.
  const ProgramRun run = RunOutpost("short_orders_run", script, 580, {"560:AI.Voice soldier_d"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "order cancel: kind 6 appended",
                                  "AI manager received TeamCancelOrderMessage",
                                  "cancel order: queued CAITeamHaltAction",
                                  "team halt: team",
                                  "order take cover: kind 5 appended",
                                  "AI manager received TeamTakeCoverMessage",
                                  "take-cover order: queued CAITeamTakeCoverAction",
                                  "speaks cue Speech::vo_soldier_0f9700bd",
                                  "speaks cue Speech::vo_soldier_5d8e2787",
                                  "order face: kind 9 appended",
                                  "AI manager received TeamFaceMessage",
                                  "face order: queued CAITeamTurnAction",
                                  "queued, priority",
                                  "last cue Speech::vo_soldier_5d8e2787",
                              });
}

}  // namespace
