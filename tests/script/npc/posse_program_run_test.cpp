// The program's own run of "outpost" with a pad that nobody touches (the
// squad holds at its start) and the posse orders given from the console: the
// garrison's second soldier leaves the garrison's live group to follow the
// gate's first guard as a posse, decides with his idle branch's follow goal,
// goes back to the garrison's patrol order and group, and is then sent as a
// posse to a point, where he takes cover and, with no idle mode of the
// posse's own, decides to wait.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string PosseRunHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(PosseProgramRunTest, AGarrisonSoldierFollowsALeaderAsAPosseAndGoesBackToHisGroup) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Group.Follow garrison_2 enemy_1", "302:Group.List", "450:Group.Follow garrison_2",
                    "452:Group.List",  "600:Group.Posse garrison_2 4 0 6", "800:Group.Follow nobody enemy_1"};
  const ProgramRun run = RunGame("posse_follow", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string member = "member soldier " + PosseRunHex(CrcString(0, "garrison_2"));
  const std::string garrison = PosseRunHex(CrcString(0, "Garrison"));
  const std::string patrol = PosseRunHex(CrcString(0, "garrison_patrol"));
  const std::string follows = member + " follows " + PosseRunHex(CrcString(0, "enemy_1")) +
                              " as a posse (group 00000000, order " + patrol + " put aside)";
  const std::string back = member + " leaves the posse for order " + patrol + " (group " + garrison + " joined)";
  const std::string posse_point = member + ": posse order to (4.00, 0.00, 6.00)";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  follows.c_str(),
                                  "console: Group.Follow garrison_2: follows as a posse",
                                  (member + " decides: CMemberGoalFollow in CMemberGoalIdle").c_str(),
                                  back.c_str(),
                                  "console: Group.Follow garrison_2: keeps his own order",
                                  posse_point.c_str(),
                                  "console: Group.Posse garrison_2: takes the posse order",
                                  (member + " decides: CMemberGoalWait in CMemberGoalIdle").c_str(),
                                  "console: Group.Follow: no member soldier named nobody",
                              });
  // Out of the garrison's live group while he follows, back in it after.
  const std::string listed = "console: live group " + garrison + ": ";
  const size_t first = run.log.find(listed, run.log.find(follows));
  const size_t second = run.log.find(listed, run.log.find(back));
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  const std::string id = PosseRunHex(CrcString(0, "garrison_2"));
  EXPECT_EQ(run.log.substr(first, run.log.find('\n', first) - first).find(id), std::string::npos);
  EXPECT_NE(run.log.substr(second, run.log.find('\n', second) - second).find(id), std::string::npos);
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
}

}  // namespace
