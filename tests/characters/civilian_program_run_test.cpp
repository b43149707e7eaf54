// The real program on the sample level "outpost": the villager, a civilian,
// walks where the debug console sends him (ahead, then off to one side
// ending on his knees): he sets off with the start clip of the direction,
// walks his travel cycles with a footstep at each foot, stops on the path's
// end and takes his end pose, and the run ends cleanly; the bystander
// smokes by his smoking clip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

TEST(CivilianProgramRun, TheVillagerWalksAPathTurningWithItsStartClipAndStops) {
  const ProgramRun run =
      RunOutpost("civilian_walk_run", "1 0 insert\n", 420,
                 {"60:Char.Walk villager 0 4", "220:Char.Walk villager 3 0 0 3"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char who[32];
  std::snprintf(who, sizeof who, "civilian 0x%08X ", CrcString(0, "villager"));
  const std::string me(who);
  const std::string walks = me + "walks a path of 1 point(s), 4.00 long, gait 0, end pose -1";
  const std::string starts = me + "starts in direction";
  const std::string stops = me + "stops (clip 0x";
  const std::string ends = me + "ends its path";
  const std::string walks_again = me + "walks a path of 1 point(s), 3.00 long, gait 0, end pose 3";
  char step[64];
  std::snprintf(step, sizeof step, "character 0x%08X footstep Animation::anm_civ_fs_dirt", CrcString(0, "villager"));
  // Ahead (direction 1), two steps heard on the yard's dirt, the stop, the
  // path's end; then to his right (direction 3, the "E" start clip) and down
  // on his knees at the end.
  const std::string ahead = me + "starts in direction 1 (clip 0x327D1AC9";
  const std::string right = me + "starts in direction 3 (clip 0x4A3B5DE6";
  ExpectStepsInOrder(run.log, {walks.c_str(), "console: Char.Walk: 1 of 1 civilians on their way", ahead.c_str(),
                               step, step, stops.c_str(), ends.c_str(), walks_again.c_str(),
                               "console: Char.Walk: 1 of 1 civilians on their way", right.c_str(), stops.c_str(),
                               "into pose 3", ends.c_str()});
  EXPECT_EQ(CrcString(0, "civ_std_toWlkRt_N_turn5"), 0x327D1AC9u);
  EXPECT_EQ(CrcString(0, "civ_std_toWlkRt_E"), 0x4A3B5DE6u);
  EXPECT_EQ(run.log.find("stand-in: CCivilian"), std::string::npos) << run.log;
}

// The bystander smokes by his clip (played from the debug console): the
// clip's own events bring the cigarette, light and put out the lighter,
// take it to his lips, the smoke and a breath of it, and put it away.
TEST(CivilianProgramRun, TheBystandersSmokingClipLightsAndSmokesByItsEvents) {
  const ProgramRun run = RunOutpost("civilian_smoke_run", "1 0 insert\n", 300, {"60:Char.Clip bystander civ_std_smoke"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char who[32];
  std::snprintf(who, sizeof who, "character 0x%08X: ", CrcString(0, "bystander"));
  const std::string me(who);
  const std::string hand = me + "cigarette in the right hand";
  const std::string lit = me + "lighter lit in the right hand (light added, radius 0.30)";
  const std::string out = me + "lighter put out (light released)";
  const std::string mouth = me + "cigarette in the mouth";
  const std::string smoke = me + "smoke from the cigarette";
  const std::string breath = me + "exhales";
  const std::string away = me + "cigarette put away";
  ExpectStepsInOrder(run.log, {"console: Char.Clip: bystander plays clip", hand.c_str(), lit.c_str(), out.c_str(),
                               mouth.c_str(), smoke.c_str(), breath.c_str(), away.c_str()});
  EXPECT_EQ(run.log.find("no smoking prop template"), std::string::npos) << run.log;
}

}  // namespace
