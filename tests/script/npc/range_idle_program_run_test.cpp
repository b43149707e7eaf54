// The program's own run of "range" with a pad that nobody touches and the
// idle drill of group orders begun from the console: the soldiers behind the
// back wall come into play as member soldiers, then each takes his group's
// idle order and idles as it says. The wanderer walks to the corners of his
// four-point circuit; the follower without a leader waits, and once a
// console names his leader far off he takes cover near him; the seeker goes
// to the firing lane to fire at the target point; the leaver walks off by
// the two-point way out and leaves play; the waiter on his one-point path
// stays; of the pair placed on one spot, the one with the smaller name hash
// steps aside.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string IdleHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string Member(const char* name) { return "member soldier " + IdleHex(CrcString(0, name)); }

std::string TreeFor(const char* name, const char* order) {
  return Member(name) + ": goal tree built for order " + IdleHex(CrcString(0, order));
}

TEST(RangeIdleProgramRunTest, EachIdleOrderOfTheDrillWalksWaitsFollowsOrLeavesAsItSays) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1200;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_idle_go", "130:Trigger.Set range_idle_orders",
                    "400:Group.Follow range_follower enemy_yard",
                    "1100:Group.Goals range_wanderer", "1101:Group.Goals range_waiter",
                    "1102:Group.Goals range_stack_mp"};
  const ProgramRun run = RunGame("range_idle", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "manual trigger range_idle_go",
                                  "manual trigger range_idle_orders",
                                  TreeFor("range_wanderer", "range_wander_order").c_str(),
                                  (Member("range_wanderer") + " decides: CMemberGoalWander to (").c_str(),
                              });
  ExpectStepsInOrder(run.log, {
                                  TreeFor("range_follower", "range_follow_order").c_str(),
                                  // Without a leader he only waits (no destination).
                                  (Member("range_follower") + " decides: CMemberGoalFollow in ").c_str(),
                                  "console: Group.Follow range_follower",
                                  (Member("range_follower") + " decides: CMemberGoalFollow to (").c_str(),
                              });
  ExpectStepsInOrder(run.log, {
                                  TreeFor("range_seeker", "range_seek_order").c_str(),
                                  (Member("range_seeker") + " decides: CMemberGoalHostileLoc to (").c_str(),
                              });
  ExpectStepsInOrder(run.log, {
                                  TreeFor("range_leaver", "range_leave_order").c_str(),
                                  (Member("range_leaver") + " decides: CMemberGoalDespawn to (").c_str(),
                                  ("despawn queued: core " + IdleHex(CrcString(0, "range_leaver"))).c_str(),
                              });
  ExpectStepsInOrder(run.log, {
                                  TreeFor("range_waiter", "range_wait_order").c_str(),
                                  (Member("range_waiter") + " decides: CMemberGoalWander in ").c_str(),
                                  "console: Group.Goals range_waiter: CMemberGoalRoot",
                              });
  // Of the stacked pair only the smaller name hash moves.
  const uint32_t mp = CrcString(0, "range_stack_mp");
  const uint32_t regular = CrcString(0, "range_stack_regular");
  const char* mover = mp < regular ? "range_stack_mp" : "range_stack_regular";
  const char* stayer = mp < regular ? "range_stack_regular" : "range_stack_mp";
  EXPECT_NE(run.log.find(Member(mover) + " decides: CMemberGoalUnstack to ("), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find(Member(stayer) + " decides: CMemberGoalUnstack"), std::string::npos);
  // The waiter never walks: his one point is where he stands.
  EXPECT_EQ(run.log.find(Member("range_waiter") + " decides: CMemberGoalWander to ("), std::string::npos);
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
  EXPECT_EQ(run.log.find("names no unit of the level"), std::string::npos);
}

// The orders given in the very frame the soldiers come into play: each
// decides at once from where he stands, not from the origin (where every one
// of them would seem to stand on the others and under fire).
TEST(RangeIdleProgramRunTest, OrdersGivenAsTheSoldiersComeIntoPlayAreDecidedFromWhereTheyStand) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 400;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_idle_go", "100:Trigger.Set range_idle_orders"};
  const ProgramRun run = RunGame("range_idle_same_frame", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  for (const char* name : {"range_wanderer", "range_seeker", "range_leaver", "range_stack_mp", "range_stack_regular"})
    ExpectStepsInOrder(run.log, {
                                    ("spawn: core " + IdleHex(CrcString(0, name))).c_str(),
                                    (Member(name) + " decides: ").c_str(),
                                });
  ExpectStepsInOrder(run.log, {(Member("range_wanderer") + " decides: CMemberGoalWander to (").c_str(),
                               (Member("range_seeker") + " decides: CMemberGoalHostileLoc to (").c_str(),
                               (Member("range_leaver") + " decides: CMemberGoalDespawn to (").c_str()});
  // Only the smaller name hash of the stacked pair steps aside; nobody else
  // stands on anybody, and nobody takes cover from the range's far targets.
  const uint32_t mp = CrcString(0, "range_stack_mp");
  const uint32_t regular = CrcString(0, "range_stack_regular");
  const char* mover = mp < regular ? "range_stack_mp" : "range_stack_regular";
  const char* stayer = mp < regular ? "range_stack_regular" : "range_stack_mp";
  EXPECT_NE(run.log.find(Member(mover) + " decides: CMemberGoalUnstack to ("), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find(Member(stayer) + " decides: CMemberGoalUnstack"), std::string::npos);
  for (const char* name : {"range_wanderer", "range_follower", "range_seeker", "range_leaver", "range_waiter"}) {
    EXPECT_EQ(run.log.find(Member(name) + " decides: CMemberGoalUnstack"), std::string::npos) << name;
    EXPECT_EQ(run.log.find(Member(name) + " decides: CMemberGoalTakeCover"), std::string::npos) << name;
  }
  EXPECT_EQ(run.log.find("ends at (0.00, 0.00, 0.00)"), std::string::npos);
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
}

}  // namespace
