// The game program on the sample "outpost" driven by the pad script
// "gate.txt": the level reads the sample "score.ini" and "feats.csv", Alpha's
// move order reaches the move-order counter, a soldier of Bravo put down
// reaches its faction's statistics and total, the mission's end sets the
// winner, and the console lists the statistics, the score-action log and
// the feats awarded to the local player (player 0).
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ScoreProgramRun, TheGateRunIsCountedAndAwarded) {
  const std::string script = SampleScriptWithMoves("gate.txt", {});
  ASSERT_FALSE(script.empty());
  const ProgramRun run = RunOutpost("score_run", script, 1300,
                                    {"1000:AI.Health bravo_2 2", "1150:Mission.End victory", "1200:Score.Stats",
                                     "1210:Score.Log", "1220:Score.Feats"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "score.ini: 16 score weights read, 10 weigh 0",
                                  "feats.csv: 32 feat line(s)",
                                  "InputActionTeamMoveOrder",
                                  "mission over: won",
                                  "Score.Stats: faction 0xE531A8FF total -10",
                                  "Score.Stats:   RECEIVED_INCAPACITATION 1",
                                  "Score.Stats: PLAYER_NUMBER_OF_MOVES 1,",
                                  "Score.Log: ",
                                  "Score.Feats: target 0 (Default...Kills: 0, BulletsUsed: 0)",
                                  // no civilian was harmed
                                  "Score.Feats:   feat 19 x1",
                              });
  EXPECT_EQ(CountInLog(run.log, "stand-in: CScoreKeeper"), 0u);
}

}  // namespace
