// The program's own run of "outpost" with "gate.txt": Alpha walks east along
// the yard. Once the villagers' day is begun from the console, the idle
// group takes them, each villager chooses what to do next, and the first
// squad recruits a villager it passes; the consoles list the behaviours
// and the posse.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string DayHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(CivilianDayProgramRunTest, TheIdleGroupTakesTheVillagersAndTheSquadRecruitsOne) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 1200;
  setup.launch_command = "outpost";
  setup.consoles = {"20:Civ.Behaviours", "30:Trigger.Set civ_day", "1100:Civ.Behaviours", "1110:Posse.List"};
  const ProgramRun run = RunGame("civilian_day", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string villager = DayHex(CrcString(0, "villager"));
  const std::string activity = "civilian " + villager + ": idle activity";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "CCivIdle 0x",
                                  "CCivIdle 0x",
                                  "holds 2 unit(s)",
                                  "idle behaviour 0x",
                                  activity.c_str(),
                                  "civilian behaviours",
                                  "recruitment 0x",
                              });
  EXPECT_NE(run.log.find("joins the posse of"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("CRecruitment::IsUnitRecruited"), std::string::npos) << "no stand-in left";
  EXPECT_EQ(run.log.find("CCivIdle (the civilian idle group's least"), std::string::npos) << "no stand-in left";
}

}  // namespace
