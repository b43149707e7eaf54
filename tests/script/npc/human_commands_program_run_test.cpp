// The program's own run of "outpost" with the unit scripts' commands given
// from the console: the guard throws a grenade at the yard's centre, fires
// from the gun emplacement once he is placed on it, and a garrison soldier
// joins Bravo's AI team and leaves it again; each command's request shows
// in the log with the command that built it, and the save points are listed
// and cycled.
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

}  // namespace
