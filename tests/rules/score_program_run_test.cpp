// The game program on the sample "outpost" driven by the pad script
// "gate.txt": the level reads the sample "score.ini" and "feats.csv", the
// player (player 0) commands the Allies' slot and so its fire teams;
// the guard's fire downs a soldier of Bravo; Alpha's rifleman, whose first
// burst from the start strikes the farmhouse's south wall, walks along the
// yard to the corner south-east of the farmhouse, where he sees the guard
// past it, and kills him through the console's fire path; both reach the
// score-action log with their weapon and time; a soldier of Alpha then walks
// into the yard, which completes the yard objective and opens the guard's,
// done at once with the guard already down, and the mission is won; the
// shots and the kill reach the Allies' statistics and total; the console
// lists the statistics, the log and the feats awarded to the player. The
// pad then turns the score screens: the overview's statistics block shows
// the Allies' lines, the objective's points, the move order, the mission
// time and the total; the medal page lists the feat and the reprimand
// awarded.
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ScoreProgramRun, ThePlayersKillsAndLossesReachTheLogAndTheStatistics) {
  std::string script = SampleScriptWithMoves("gate.txt", {});
  ASSERT_FALSE(script.empty());
  // The score screens: overview, performance, medals, then away.
  script +=
      "1250 0 down RTRIG\n1252 0 up RTRIG\n"
      "1280 0 down RTRIG\n1282 0 up RTRIG\n"
      "1310 0 down START\n1312 0 up START\n";
  const ProgramRun run =
      RunOutpost("score_run", script, 1400,
                 // The squad is held from answering the enemies it sees on
                 // its own: the run counts the one kill made by the console.
                 {"10:AI.SelfPreservation Alpha off", "10:AI.SelfPreservation Bravo off",
                  // The guard by the farmhouse's east wall downs Alpha's second
                  // soldier once he stands in the east yard (from the start the
                  // farmhouse stands between them).
                  "20:Char.Fire enemy_1 soldier_a", "40:AI.Path Alpha 1 8 0 -5", "40:AI.Path Alpha 2 6 0 -5",
                  "450:Char.Fire soldier_b enemy_1", "520:Char.Fire soldier_b enemy_1",
                  "600:Char.Fire enemy_1 soldier_a", "700:Char.Fire enemy_1 soldier_a",
                  // The soldier first sent to (8, -5), in the team's slot 2
                  // once the other is down, walks on into the yard.
                  "760:AI.Path Alpha 2 4 0 2", "1150:Mission.End victory",
                  "1200:Score.Stats", "1210:Score.Log", "1220:Score.Feats"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "score.ini: 16 score weights read, 10 weigh 0",
                                  "feats.csv: 32 feat line(s)",
                                  "roster: 1 player(s), local faction E531A8FF with 1 slot(s)",
                                  // Alpha's second soldier is downed by the guard (the
                                  // player's loss)
                                  "score: action 2: Soldier killed Soldier by bullet at (6.0, -5.0) at time",
                                  // the player's rifleman kills the guard at the gate
                                  "score: action 1: Soldier killed Soldier by bullet at (10.0, 8.0) at time",
                                  // the yard reached: the guard objective
                                  // opens and counts the guard already down
                                  "objective 0x44EC7EE5 completed: 100 points",
                                  "objective 0xD4FA2ED2 opened",
                                  "objective 0xD4FA2ED2 completed: 200 points",
                                  "mission over: won",
                                  "screen 80 ScoreOverviewUI",
                                  // the statistics block: the Allies' lines, the
                                  // guard objective's points, the squad's move
                                  // order and the mission's whole seconds
                                  "score statistics: KILLED_ENEMY 1, INJURED_ENEMY 0, BULLETS_USED ",
                                  "RECEIVED_INCAPACITATION 1, RECEIVED_CASUALTY 0, ",
                                  "objective 2 200 point(s) achieved, PLAYER_NUMBER_OF_MOVES 1, PLAYER_MISSION_TIME ",
                                  "Score.Stats: faction 0xE531A8FF total",
                                  "Score.Stats:   KILLED_ENEMY 1",
                                  "Score.Stats:   BULLETS_USED",
                                  "Score.Stats:   RECEIVED_INCAPACITATION",
                                  "Score.Stats: PLAYER_NUMBER_OF_MOVES ",
                                  "Score.Log: ",
                                  "Score.Log:   Soldier killed Soldier by bullet at (10.0, 8.0)",
                                  "Score.Feats: target 0 (Default...Kills: ",
                                  "screen 82 ScoreMedalsUI",
                                  // fewer than half the squad's soldiers fired: a reprimand
                                  // beside the feat
                                  "score medals: half_characters_never_fire x1",
                                  "score medals: 2 row(s)",
                                  "scores left: mission won",
                              });
  // The shown values are the run's own: bullets fired, seconds played and a
  // total that holds the objective's 200 points.
  const size_t shown = run.log.find("score statistics: ");
  ASSERT_NE(shown, std::string::npos);
  const std::string line = run.log.substr(shown, run.log.find('\n', shown) - shown);
  EXPECT_EQ(line.find("BULLETS_USED 0,"), std::string::npos) << line;
  EXPECT_EQ(line.find("PLAYER_MISSION_TIME 0,"), std::string::npos) << line;
  const size_t total = line.find("total ");
  ASSERT_NE(total, std::string::npos) << line;
  EXPECT_GE(std::stoi(line.substr(total + 6)), 200) << line;
  // The player's target counts the bullets its soldiers fired.
  EXPECT_EQ(run.log.find("Kills: 0, BulletsUsed: 0"), std::string::npos) << run.log;
  EXPECT_EQ(CountInLog(run.log, "stand-in: CScoreKeeper"), 0u);
}

}  // namespace
