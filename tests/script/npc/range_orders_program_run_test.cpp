// The program's own run of "range" with a pad that nobody touches and the
// Axis drill of group orders begun from the console: the sharpshooter and
// the rifleman come into play as member soldiers, each takes his own
// group's order, and the goal trees built from them carry the leaves those
// orders name (the sniper's and the emplaced weapon's; the sequential
// advance along the firing lane and the held fire), each soldier deciding
// with his tree from then on.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string RangeOrdersHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(RangeOrdersProgramRunTest, TheDrillsOrdersBuildTheSniperHoldFireSequentialAndEmplacedLeaves) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_goals_go", "600:Group.Goals range_sniper", "601:Group.Goals range_holder"};
  const ProgramRun run = RunGame("range_orders", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string sniper = "member soldier " + RangeOrdersHex(CrcString(0, "range_sniper"));
  const std::string holder = "member soldier " + RangeOrdersHex(CrcString(0, "range_holder"));
  const std::string snipe_order = sniper + ": goal tree built for order " +
                                  RangeOrdersHex(CrcString(0, "range_snipe_order"));
  const std::string hold_order = holder + ": goal tree built for order " +
                                 RangeOrdersHex(CrcString(0, "range_hold_fire_order")) + " (advance " +
                                 RangeOrdersHex(CrcString(0, "SequentialAdvance"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "cores: 0 civilians, 21 soldiers, 1 vehicles (3 records refused)",
                                  "manual trigger range_goals_go",
                                  snipe_order.c_str(),
                                  (sniper + " decides: ").c_str(),
                                  hold_order.c_str(),
                                  (holder + " decides: ").c_str(),
                                  "console: Group.Goals range_sniper: CMemberGoalRoot",
                                  "console: Group.Goals range_sniper:   CMemberGoalAdvance",
                                  "console: Group.Goals range_sniper:     CMemberGoalUseEmplacedWeapon",
                                  "console: Group.Goals range_sniper:     CMemberGoalSnipe",
                                  "console: Group.Goals range_holder:   CMemberGoalAdvance",
                                  "console: Group.Goals range_holder:     CMemberGoalSequentialAdvance",
                                  "console: Group.Goals range_holder:     CMemberGoalHoldFire",
                              });
  // Both came into play at their own places.
  EXPECT_NE(run.log.find("spawn: core " + RangeOrdersHex(CrcString(0, "range_sniper")) +
                         " (soldier) at (-12.0, 0.0, 8.0)"),
            std::string::npos);
  EXPECT_NE(run.log.find("spawn: core " + RangeOrdersHex(CrcString(0, "range_holder")) +
                         " (soldier) at (14.0, 0.0, 6.0)"),
            std::string::npos);
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
  EXPECT_EQ(run.log.find("names no unit of the level"), std::string::npos);
}

}  // namespace
