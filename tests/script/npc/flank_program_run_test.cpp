// The program's own run of "outpost" with the pad script "flank.txt": the
// pad sends Bravo round the farmhouse's west wall to its north-west corner
// while Alpha stays at the start; once Bravo comes into the garrison's sight
// each garrison soldier leaves his patrol and takes cover from it (the react
// branch of his goal tree), and every decision arms the next one; a garrison
// soldier whose flanked reaction is armed throws a frag at Bravo.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string FlankedMember(const char* name) {
  char text[32];
  std::snprintf(text, sizeof text, "member soldier %08X", CrcString(0, name));
  return text;
}

TEST(FlankProgramRunTest, BravoRoundTheFarmhouseMakesEachGarrisonSoldierTakeCoverFromIt) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/flank.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"1400:Group.Goals garrison_1"};
  const ProgramRun run = RunGame("flank", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string bravo_order = "move order: team 13C04204 (buddy -1, mode 0) to (";
  for (const char* name : {"garrison_1", "garrison_2"}) {
    SCOPED_TRACE(name);
    const std::string patrols = FlankedMember(name) + " decides: CMemberGoalPatrol";
    const std::string covers = FlankedMember(name) + " decides: CMemberGoalTakeCover in CMemberGoalReact";
    ExpectStepsInOrder(run.log, {"state Game entered", patrols.c_str(), "selected team 13C04204",
                                 bravo_order.c_str(), covers.c_str()});
  }
  // Bravo's destination lies beyond the farmhouse's north wall, west of it.
  const size_t at = run.log.find(bravo_order);
  ASSERT_NE(at, std::string::npos);
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ASSERT_EQ(std::sscanf(run.log.c_str() + at + bravo_order.size(), "%f, %f, %f", &x, &y, &z), 3);
  EXPECT_LT(x, 2.0f);
  EXPECT_GT(z, 10.0f);
  // Alpha was given no order: the garrison reacts to Bravo alone.
  EXPECT_EQ(run.log.find("move order: team 59D598FC ("), std::string::npos);
  ExpectStepsInOrder(run.log, {bravo_order.c_str(), "Group.Goals garrison_1: CMemberGoalRoot"});
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
}

// The garrison's reactions to a flanker armed from the console as Bravo
// comes round the farmhouse: the officer takes the cover there is, and the
// regular, with none left to take, throws one of his frags at Bravo; it
// leaves his hand and goes off.
TEST(FlankProgramRunTest, AFlankedGarrisonSoldierThrowsAFragAtBravoThatGoesOff) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/flank.txt";
  setup.frames = 1000;
  setup.launch_command = "outpost";
  setup.consoles = {"450:Group.React garrison_1 flanked", "450:Group.React garrison_2 flanked",
                    "450:Group.React garrison_2 sideways",
                    "990:Group.Member garrison_2"};
  const ProgramRun run = RunGame("flank_grenade", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char body[32];
  std::snprintf(body, sizeof body, "soldier 0x%08X", CrcString(0, "garrison_2"));
  const std::string member = FlankedMember("garrison_2");
  const std::string flanked = member + " reacts: flanked by ";
  const std::string throws = member + " throws a grenade at (";
  const std::string lets_go = std::string(body) + " throws its grenade (";
  ExpectStepsInOrder(run.log, {"Group.React garrison_2: flanked armed", flanked.c_str(), throws.c_str(),
                               "ThrowGrenade queues a throw (", "(kind 2, variant 1, thrown)",
                               "takes a grenade (kind 2) into the right hand", lets_go.c_str(),
                               "(frag grenade) detonates at", "Group.Member garrison_2: "});
  EXPECT_NE(run.log.find("Group.React: sideways is no reaction of ours"), std::string::npos);
  // He throws at the flanker who set his reaction off, once.
  const size_t at = run.log.find(flanked);
  ASSERT_NE(at, std::string::npos);
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ASSERT_EQ(std::sscanf(run.log.c_str() + at + flanked.size() + 9, "at (%f, %f, %f)", &x, &y, &z), 3);
  char target[64];
  std::snprintf(target, sizeof target, "%s%.2f, %.2f, %.2f)", throws.c_str(), x, y, z);
  EXPECT_EQ(CountInLog(run.log, target), 1u) << target;
  EXPECT_EQ(CountInLog(run.log, throws), 1u);
}

}  // namespace
