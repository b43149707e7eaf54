// The program's own run of "outpost" with a pad that nobody touches: the
// villagers' day is begun from the console and the idle group takes the
// three scripted villagers into group idle, where each step chooses what
// one does (wander, stand, phone); two of them meet and talk, the starter
// listening and both gesturing; a burst that a garrison soldier fires from the
// console within earshot breaks the talk up and makes them run off from
// the group and wait until nobody hostile is near, and Civ.State puts him back into the group's idle; Civ.List and Medic.List
// show the civilians and the medics.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "script/npc/civilian_script.h"
#include "shell/program_run_support.h"

namespace {

std::string IdleGroupHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(CivilianIdleGroupProgramRunTest, TheVillagersIdleTalkFleeABurstAndOneIsSentBackFromTheConsole) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 2400;
  setup.launch_command = "outpost";
  setup.arguments = "--verbose";
  // Alpha, which counts the villagers among its foes, stands within the
  // villagers' 20 m after the burst: they wait for calm; the console sends
  // the first villager back to the group.
  setup.consoles = {"20:Trigger.Set civ_day", "200:Civ.List",  "300:Char.Fire garrison_2 enemy_1", "400:Civ.List",
                    "700:Civ.State villager 4", "710:Civ.List", "2300:Medic.List"};
  const ProgramRun run = RunGame("civilian_idle_group", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string villager = IdleGroupHex(CrcString(0, "villager"));
  const std::string joins = "civilian " + villager + ": state 0 (none) -> 4 (group idle)";
  const std::string talks = "civilian " + villager + ": state 4 (group idle) -> 7 (converse)";
  const std::string leaves = "civilian " + villager + " leaves the conversation";
  const std::string flees = "civilian " + villager + ": state 7 (converse) -> 6 (flee)";
  const std::string back = "civilian " + villager + ": state 6 (flee) -> 4 (group idle)";
  const std::string listed_back = "civilian 0x" + villager + " unit 0x" + villager + " state 4 (group idle)";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  joins.c_str(),
                                  "starts a conversation",
                                  "joins the conversation of",
                                  talks.c_str(),
                                  "plays civ_HCon_idle",
                                  "plays civ_HCon_",
                                  "state 7 (converse)",
                                  "3 civilian scripts",
                                  leaves.c_str(),
                                  flees.c_str(),
                                  "waits until nobody is within 20.0",
                                  back.c_str(),
                                  listed_back.c_str(),
                                  "0 medic scripts",
                              });
  int gestures = 0;
  for (const char* gesture : CCivilianScript::kGestures)
    if (run.log.find(std::string("plays ") + gesture) != std::string::npos) ++gestures;
  EXPECT_GT(gestures, 0) << "the talkers gesture";
}

}  // namespace
