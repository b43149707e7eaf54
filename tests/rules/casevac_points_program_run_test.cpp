// The game program launched on the sample "outpost": the level starts with
// no casualty-evacuation point; the console lists an always-stocked point of
// the Allies, which stays in service frame after frame (it restocks and
// heals), restocks fire team Alpha's pool (full from the start, so it
// takes nothing) and is listed with its stock; the level's end empties the list.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

TEST(CasevacPointsProgramRun, APointOfTheConsoleIsListedRestocksATeamAndStaysInService) {
  ProgramRunSetup setup;
  setup.frames = 120;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Casevac.Points", "61:Casevac.AddPoint Allies 2 0 -3 6 0:500 4:6", "62:Casevac.Points",
                    "63:Casevac.Restock Alpha 0", "90:Casevac.Points", "91:Casevac.AddPoint Allies 1 2"};
  const ProgramRun run = RunGame("casevac_points_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char faction[12];
  std::snprintf(faction, sizeof faction, "%08X", CrcString(0, "Allies"));
  const std::string listed = std::string("casevac point 0: faction ") + faction +
                             " at (2, 0, -3) radius 6, in service, kind 0, restocks yes, heals yes, stock ";
  const std::string added =
      std::string("casualty-evacuation point 0 of faction ") + faction + " listed at (2, 0, -3), radius 6";
  const std::string full = listed + "0 500/500, 4 6/6";
  ExpectStepsInOrder(run.log, {
                                  "console: 0 casualty-evacuation points",
                                  added.c_str(),
                                  "console: Casevac.AddPoint: point 0 in service",
                                  "console: 1 casualty-evacuation points",
                                  full.c_str(),
                                  // Alpha starts with its pool full: nothing moves.
                                  "console: Casevac.Restock: point 0 gave team Alpha 0 rounds; team 0 420/420",
                                  "console: 1 casualty-evacuation points",
                                  full.c_str(),
                                  "console: usage: Casevac.AddPoint FACTION X Y Z RADIUS",
                              });
  EXPECT_EQ(run.log.find("leaves service"), std::string::npos) << run.log;
}

}  // namespace
