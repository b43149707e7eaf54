// The program's own run of "outpost" with a pad that nobody touches: the
// scripted villager spawns where the level placed him and idles (the
// script-less bystander gets none); a burst that a garrison soldier fires
// from the console within earshot makes him take the self-preservation
// action; the console lists the civilians and puts him back to idle.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string CivilianHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(CiviliansProgramRunTest, TheVillagerIdlesReactsToABurstNearbyAndIsListedAndSetFromTheConsole) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Civ.List", "150:Char.Fire garrison_2 enemy_1", "250:Civ.List", "260:Civ.State villager 3",
                    "261:Civ.State bystander 3", "262:Civ.State villager 10"};
  const ProgramRun run = RunGame("civilians", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string villager = CivilianHex(CrcString(0, "villager"));
  const std::string idle = "civilian " + villager + ": state 1 (inactive) -> 3 (idle)";
  const std::string listed_idle = "civilian 0x" + villager + " unit 0x" + villager + " state 3 (idle)";
  const std::string heard = "civilian " + villager + ": shooting heard";
  const std::string reacts = "civilian " + villager + ": state 3 (idle) -> 12 (self-preservation)";
  const std::string listed_reacting = "civilian 0x" + villager + " unit 0x" + villager + " state 12 (self-preservation)";
  const std::string back = "civilian " + villager + ": state 12 (self-preservation) -> 3 (idle)";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  idle.c_str(),
                                  listed_idle.c_str(),
                                  "1 civilian scripts",
                                  heard.c_str(),
                                  reacts.c_str(),
                                  listed_reacting.c_str(),
                                  back.c_str(),
                                  "Civ.State: bystander has no civilian script",
                                  "Civ.State: state 10 is not one to enter from the console",
                              });
}

}  // namespace
