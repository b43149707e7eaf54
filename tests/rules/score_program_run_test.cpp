// The game program on the sample "outpost" driven by the pad script
// "gate.txt": the level reads the sample "score.ini" and "feats.csv", the
// player (player 0) commands the Allies' slot and so its fire teams;
// the guard's fire downs a soldier of Bravo; Alpha's rifleman, whose first
// burst from the start strikes the farmhouse's south wall, walks along the
// yard to the corner south-east of the farmhouse, where he sees the guard
// past it, and kills him through the console's fire path; both reach the
// score-action log with their weapon and time; the shots and the kill reach
// the Allies' statistics and total; the mission's end sets the winner, and the console
// lists the statistics, the log and the feats awarded to the player.
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ScoreProgramRun, ThePlayersKillsAndLossesReachTheLogAndTheStatistics) {
  const std::string script = SampleScriptWithMoves("gate.txt", {});
  ASSERT_FALSE(script.empty());
  const ProgramRun run =
      RunOutpost("score_run", script, 1300,
                 // The squad is held from answering the enemies it sees on
                 // its own: the run counts the one kill made by the console.
                 {"10:AI.SelfPreservation Alpha off", "10:AI.SelfPreservation Bravo off",
                  "20:Char.Fire enemy_1 soldier_a", "30:Char.Fire bravo_2 enemy_1", "40:AI.Path Alpha 1 8 0 -5",
                  "600:Char.Fire enemy_1 soldier_a", "700:Char.Fire enemy_1 soldier_a", "1150:Mission.End victory",
                  "1200:Score.Stats", "1210:Score.Log", "1220:Score.Feats"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "score.ini: 16 score weights read, 10 weigh 0",
                                  "feats.csv: 32 feat line(s)",
                                  "roster: 1 player(s), local faction E531A8FF with 1 slot(s)",
                                  // Bravo's soldier is downed by the guard (the player's loss)
                                  "score: action 2: Soldier killed Soldier by bullet at (-17.0, -7.0) at time",
                                  // the player's rifleman kills the guard at the gate
                                  "score: action 1: Soldier killed Soldier by bullet at (10.0, 8.0) at time",
                                  "mission over: won",
                                  "Score.Stats: faction 0xE531A8FF total",
                                  "Score.Stats:   KILLED_ENEMY 1",
                                  "Score.Stats:   BULLETS_USED",
                                  "Score.Stats:   RECEIVED_INCAPACITATION",
                                  "Score.Stats: PLAYER_NUMBER_OF_MOVES ",
                                  "Score.Log: ",
                                  "Score.Log:   Soldier killed Soldier by bullet at (10.0, 8.0)",
                                  "Score.Feats: target 0 (Default...Kills: ",
                              });
  // The player's target counts the bullets its soldiers fired.
  EXPECT_EQ(run.log.find("Kills: 0, BulletsUsed: 0"), std::string::npos) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CScoreKeeper"), 0u);
}

}  // namespace
