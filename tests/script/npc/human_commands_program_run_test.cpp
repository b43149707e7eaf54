// The program's own run of "outpost" with the unit scripts' commands given
// from the console: the guard throws a grenade at the yard's centre, fires
// from the gun emplacement once he is placed on it, and a garrison soldier
// joins Bravo's AI team and leaves it again; each command's request shows
// in the log with the command that built it, and the save points are listed
// and cycled. A second run hits a unit from another's script and sweeps the
// player's hostiles.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

// A team's name hash as the console writes it.
std::string TeamText(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

TEST(HumanCommandsProgramRunTest, ConsoleCommandsQueueTheUnitsActionsAndMoveThemBetweenTeams) {
  ProgramRunSetup setup;
  setup.frames = 420;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Script.Command enemy_1 ThrowGrenadeAt yard_centre",
                    "150:Char.Clip enemy_1 stand gun_emplacement",
                    "160:Script.Command enemy_1 FireAtPointMounted squad_approach 1",
                    "200:Script.Command garrison_1 JoinTeam Bravo",
                    "240:Script.Command garrison_1 LeaveTeam",
                    "260:Script.Command nobody FireAtPoint 0 0 0",
                    "270:Script.Command enemy_1 NoSuchCommand",
                    "300:SavePoint.List",
                    "310:SavePoint.Next"};
  const ProgramRun run = RunGame("human_commands", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string bravo = "AI team " + TeamText("Bravo");
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "ThrowGrenade queues a throw (",
                                  "Script.Command enemy_1 ThrowGrenadeAt: true (throw vector",
                                  "holds 1 actions: CAISoldierGrenadeAction",
                                  "grenade: unit",
                                  "FireAtPointMounted aims from",
                                  "the mounted weapon's muzzle",
                                  "FireAtPointMounted queues a fire request for actor",
                                  "Script.Command enemy_1 FireAtPointMounted: true",
                                  "holds 1 actions: CAISoldierFireAction",
                                  "JoinTeam puts unit script",
                                  bravo.c_str(),
                                  "LeaveTeam takes unit script",
                                  "Script.Command: nobody names no human unit script",
                                  "Script.Command: NoSuchCommand is no command of ours",
                                  "save points, current",
                                  "SavePoint.Next: index 1",
                              });
  // The grenade's throw is the 45-degree throw toward the yard's centre
  // (4, 0, 2) from the guard's post (10, 0, 8): s = sqrt(1.5 x 8.485).
  EXPECT_NE(run.log.find("(throw vector -2.523, 3.568, -2.523)"), std::string::npos);
  // Out of Bravo again, the soldier is in no team of that name.
  const size_t left = run.log.find("Script.Command garrison_1 LeaveTeam: done");
  ASSERT_NE(left, std::string::npos);
  const size_t line_end = run.log.find('\n', run.log.find("holds", left));
  EXPECT_EQ(run.log.substr(left, line_end - left).find(bravo), std::string::npos);
}

// The hits, the target query, the point copies and the debug sweep from the
// console: the garrison soldier hit by the guard dies with the guard as his
// killer (the kill feed is asked, but a game of one console shows no kill
// line); the sweep then kills every hostile of the player's unit still
// standing, and a second sweep finds none.
TEST(HumanCommandsProgramRunTest, HitsAndTheSweepOfThePlayersHostilesKillFromTheConsole) {
  ProgramRunSetup setup;
  setup.frames = 360;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Script.Command enemy_1 GetPrimaryTarget",
                    "120:Script.Command garrison_1 HitByScript enemy_1",
                    "200:Script.Command enemy_1 CopyCharacterPoints",
                    "220:Script.Command enemy_1 IsThreatFlag1Set garrison_1",
                    "300:Script.KillHostilesOfPlayer",
                    "330:Script.KillHostilesOfPlayer",
                    "340:SavePoint.List"};
  const ProgramRun run = RunGame("human_hits", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "Script.Command enemy_1 GetPrimaryTarget: false (unit script -1",
                                  "HitBy: unit script",
                                  "with its weapon",
                                  "Script.Command garrison_1 HitByScript: done",
                                  "health 0 -> 4 (cause 0)",
                                  "health: kill feed",
                                  "Script.Command enemy_1 CopyCharacterPoints: false (0 points)",
                                  "Script.Command enemy_1 IsThreatFlag1Set: false",
                                  "Script.KillHostilesOfPlayer",
                                  "health 0 -> 4 (cause 7)",
                                  "Script.KillHostilesOfPlayer: 0 hostile soldiers killed",
                                  // The unit under the HUD is of the local
                                  // player's faction: the yard's ring shows.
                                  "1 rings drawn in the last frame",
                              });
  // The first sweep found the guard and the others standing.
  const size_t sweep = run.log.find("Script.KillHostilesOfPlayer: ");
  ASSERT_NE(sweep, std::string::npos);
  EXPECT_NE(run.log.compare(sweep, 30, "Script.KillHostilesOfPlayer: 0"), 0) << run.log.substr(sweep, 60);
  EXPECT_GE(CountInLog(run.log, "health 0 -> 4 (cause 7)"), 1u);
  // One console: the kill lines stay off the screen.
  EXPECT_EQ(CountInLog(run.log, "script: kill feed:"), 0u);
}

// The mission's own waypoint moves on the program's path: the guard's path
// walker sends him along his path and a gunner of the gate's encounter walks
// to his post; each queued move is logged with the routine that built it.
TEST(HumanCommandsProgramRunTest, TheMissionsWaypointMovesAreLoggedWithTheRoutineThatBuiltThem) {
  const ProgramRun run = RunOutpostScript("mission_moves", "lose.txt", 1500);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "walks path",
                                  "NPCMoveAlongPathPoints queues a path move for actor",
                                  "move kind 0, 3 points",
                                  "path walker",
                                  "NPCMoveToPathPoint queues a path move for actor",
                              });
}

}  // namespace
