// The program's own run of "outpost" with a pad that nobody touches: the
// villagers' day is begun from the console and the idle group takes the
// scripted villager into group idle, where each step chooses what he does
// (wander, stand, phone); a burst that a garrison soldier fires from the
// console within earshot makes him run off from the group and wait until
// nobody hostile is near, and Civ.State puts him back into the group's idle; Civ.List and Medic.List
// show the civilians and the medics.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string IdleGroupHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(CivilianIdleGroupProgramRunTest, TheVillagerIdlesInTheGroupFleesABurstAndIsSentBackFromTheConsole) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 2400;
  setup.launch_command = "outpost";
  setup.arguments = "--verbose";
  // Alpha, which counts the villagers among its foes, stands within the
  // villager's 20 m after the burst: he waits for calm until the console
  // sends him back to the group.
  setup.consoles = {"20:Trigger.Set civ_day", "200:Civ.List",  "300:Char.Fire garrison_2 enemy_1", "400:Civ.List",
                    "700:Civ.State villager 4", "710:Civ.List", "2300:Medic.List"};
  const ProgramRun run = RunGame("civilian_idle_group", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string villager = IdleGroupHex(CrcString(0, "villager"));
  const std::string joins = "civilian " + villager + ": state 0 (none) -> 4 (group idle)";
  const std::string step = "civilian " + villager + ": idle activity";
  const std::string flees = "civilian " + villager + ": state";
  const std::string back = "civilian " + villager + ": state 6 (flee) -> 4 (group idle)";
  const std::string listed_back = "civilian 0x" + villager + " unit 0x" + villager + " state 4 (group idle)";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  joins.c_str(),
                                  step.c_str(),
                                  "(idle group)",
                                  "1 civilian scripts",
                                  "Char.Fire:",
                                  flees.c_str(),
                                  "-> 6 (flee)",
                                  "waits until nobody is within 20.0",
                                  back.c_str(),
                                  listed_back.c_str(),
                                  "0 medic scripts",
                              });
}

}  // namespace
