// The program's own run of "outpost" with a pad that nobody touches: told
// from the console to follow a soldier, the villager's script queues the
// follow action, which sends him to a spot near the soldier and keeps him
// there; the console lists him following and refuses a leader that is no
// soldier in the world.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string FollowHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(CivilianFollowProgramRunTest, TheVillagerFollowsASoldierAndKeepsNearHim) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Civ.Follow villager nobody", "61:Civ.Follow villager soldier_b", "300:Civ.List"};
  const ProgramRun run = RunGame("civilian_follow", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string villager = FollowHex(CrcString(0, "villager"));
  const std::string follows = "civilian " + villager + ": follows " + FollowHex(CrcString(0, "soldier_b")) + " at 5.0";
  const std::string listed = "civilian 0x" + villager;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "Civ.Follow: nobody is no soldier in the world",
                                  follows.c_str(),
                                  "civilian follow: unit",
                                  listed.c_str(),
                              });
  EXPECT_NE(run.log.find("action follow"), std::string::npos) << run.log;
  // Every spot he is sent to keeps within the follow distance of his
  // leader, or within the standing spot's reach round it.
  const std::string mark = " m from its leader";
  int sent = 0;
  for (size_t at = run.log.find(mark); at != std::string::npos; at = run.log.find(mark, at + 1)) {
    const size_t start = run.log.rfind(", ", at);
    ASSERT_NE(start, std::string::npos);
    const float metres = std::strtof(run.log.c_str() + start + 2, nullptr);
    EXPECT_LE(metres, 9.0f) << run.log.substr(start, at - start);
    ++sent;
  }
  EXPECT_GE(sent, 1) << run.log;
  EXPECT_EQ(run.log.find("CAICivilianFollowAction::Start"), std::string::npos) << "no stand-in left";
}

}  // namespace
