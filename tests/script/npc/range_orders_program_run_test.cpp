// The program's own run of "range" with a pad that nobody touches and the
// Axis drill of group orders begun from the console: the sharpshooter and
// the rifleman come into play as member soldiers (the rifleman behind the
// low wall), and once they stand there each takes his own group's order; the
// goal trees built from them carry the leaves those orders name (the sniper's and the
// emplaced weapon's; the sequential advance along the firing lane and the
// held fire), each soldier deciding with his tree from then on, from where
// he stands; the sharpshooter, his group at full strength, snipes at the
// squad with the level's rifle and his shot leaves the weapon. The drill's
// gunner, told of the squad by his comrades, mans the free gun emplacement
// in the hut from its gunner's place, once, and fights from it.
#include <cstdio>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string RangeOrdersHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// "range" for 700 frames with the untouched pad: the drill begun at frame
// 100, its orders given at frame 130, and the goal trees of the named
// soldiers printed from frame `print_from` on.
ProgramRun RunRangeDrill(const std::string& name, const std::vector<std::string>& soldiers, int print_from) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_goals_go", "130:Trigger.Set range_goals_orders"};
  int frame = print_from;
  for (const std::string& soldier : soldiers)
    setup.consoles.push_back(std::to_string(frame++) + ":Group.Goals " + soldier);
  return RunGame(name, setup);
}

TEST(RangeOrdersProgramRunTest, TheDrillsOrdersBuildTheSniperHoldFireSequentialAndEmplacedLeaves) {
  // Printed before the gunner leaves the hut's gun free for the sniper.
  const ProgramRun run = RunRangeDrill("range_orders", {"range_sniper", "range_holder"}, 400);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string sniper = "member soldier " + RangeOrdersHex(CrcString(0, "range_sniper"));
  const std::string holder = "member soldier " + RangeOrdersHex(CrcString(0, "range_holder"));
  const std::string snipe_order = sniper + ": goal tree built for order " +
                                  RangeOrdersHex(CrcString(0, "range_snipe_order"));
  const std::string hold_order = holder + ": goal tree built for order " +
                                 RangeOrdersHex(CrcString(0, "range_hold_fire_order")) + " (advance " +
                                 RangeOrdersHex(CrcString(0, "SequentialAdvance"));
  // Both stand on the ground at their places before the orders come.
  const std::string sniper_lands =
      "character 0x" + RangeOrdersHex(CrcString(0, "range_sniper")) + " lands at (-12.00, -0.00, 8.00)";
  const std::string holder_lands =
      "character 0x" + RangeOrdersHex(CrcString(0, "range_holder")) + " lands at (3.00, -0.00, 1.50)";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "cores: 0 civilians, 22 soldiers, 1 vehicles (3 records refused)",
                                  "manual trigger range_goals_go",
                                  sniper_lands.c_str(),
                                  holder_lands.c_str(),
                                  "manual trigger range_goals_orders",
                                  snipe_order.c_str(),
                                  (sniper + " decides: ").c_str(),
                                  hold_order.c_str(),
                                  (holder + " decides: ").c_str(),
                                  "console: Group.Goals range_sniper: CMemberGoalRoot",
                                  // His last decision went to the sniper's leaf.
                                  "console: Group.Goals range_sniper: * CMemberGoalAdvance",
                                  "console: Group.Goals range_sniper:     CMemberGoalUseEmplacedWeapon",
                                  "console: Group.Goals range_sniper: *   CMemberGoalSnipe",
                                  "console: Group.Goals range_holder:   CMemberGoalAdvance",
                                  "console: Group.Goals range_holder:     CMemberGoalSequentialAdvance",
                                  "console: Group.Goals range_holder:     CMemberGoalHoldFire",
                              });
  // Both came into play at their own places.
  EXPECT_NE(run.log.find("spawn: core " + RangeOrdersHex(CrcString(0, "range_sniper")) +
                         " (soldier) at (-12.0, 0.0, 8.0)"),
            std::string::npos);
  EXPECT_NE(run.log.find("spawn: core " + RangeOrdersHex(CrcString(0, "range_holder")) +
                         " (soldier) at (3.0, 0.0, 1.5)"),
            std::string::npos);
  // Their first decisions look for cover from where they stand, not from the
  // world's origin.
  EXPECT_EQ(run.log.find("falls back to (0.00, 0.00, 0.00)"), std::string::npos);
  // The sniper's decision acts: the snipe's fire request goes to him, and
  // his fire action shoots. His unit is the one whose cover stays where he
  // came into play (nobody else stands there).
  const size_t snipes = run.log.find(sniper + " snipes (options 0x07CC0031)");
  ASSERT_NE(snipes, std::string::npos) << run.log;
  // The decision is logged once its leaf has acted.
  const size_t decides = run.log.find(sniper + " decides: CMemberGoalSnipe in CMemberGoalAdvance", snipes);
  ASSERT_NE(decides, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find(sniper + " decides: ", snipes), decides);
  const size_t stays = run.log.find(" stays at (-12.00, -0.00, 8.00)");
  ASSERT_NE(stays, std::string::npos) << run.log;
  const size_t unit_at = run.log.rfind("take cover: unit ", stays);
  ASSERT_NE(unit_at, std::string::npos);
  const std::string unit = run.log.substr(unit_at + 17, stays - unit_at - 17);
  EXPECT_NE(run.log.find("soldier fire: unit " + unit + " shot 1 at", snipes), std::string::npos) << unit;
  // His rifle is the level's own record of the built-in "DRAGUNOV" (weapon
  // 28), whose cycle time of 2.5 s is the wait before he looks again.
  EXPECT_NE(run.log.find("overrides weapon 28 (magazine 10, damage 3, cycle 2.5)"), std::string::npos);
  EXPECT_NE(run.log.find("soldier 0x" + RangeOrdersHex(CrcString(0, "range_sniper")) + " takes weapon 28"),
            std::string::npos);
  EXPECT_EQ(run.log.find(sniper + " snipes (options 0x07CC0031), looks again in 2.50 s"), snipes);
  EXPECT_EQ(run.log.find("a weapon override needs"), std::string::npos);
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
  EXPECT_EQ(run.log.find("names no unit of the level"), std::string::npos);
}

// The drill's gunner comes into play in the yard with the other two; the
// squad the rifleman behind the low wall sees is known to him through their
// team, and once his group's order comes he chooses the hut's gun
// emplacement, the level's one mounted weapon, and walks to it: its
// gunner's place (the mounted gun's "gunner_position" 0.8 m behind it, in
// the lee of the hut's south wall) is covered from the squad and free. The
// sharpshooter, whose order would man a free gun too, finds it taken and
// keeps sniping. Up to its handles he becomes the gun's gunner (the clip
// from standing into the gunner's pose takes it), and on the gun he takes
// it once and fights from it where he stands, until a flanker sends him to
// cover; his hands coming off it on the clip back to standing let the gun
// go, and the sharpshooter takes it then.
TEST(RangeOrdersProgramRunTest, TheDrillsGunnerMansTheHutsFreeGunFromItsGunnersPlace) {
  const ProgramRun run = RunRangeDrill("range_gunner", {"range_gunner"}, 600);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string gun = RangeOrdersHex(CrcString(0, "range_hut_gun"));
  const std::string gunner = "member soldier " + RangeOrdersHex(CrcString(0, "range_gunner"));
  const std::string sniper = "member soldier " + RangeOrdersHex(CrcString(0, "range_sniper"));
  const std::string built =
      "stationary weapon " + gun + " built: weapon " + RangeOrdersHex(CrcString(0, "CREWSERVE")) + " mounted";
  const std::string lands =
      "character 0x" + RangeOrdersHex(CrcString(0, "range_gunner")) + " lands at (12.00, -0.00, 9.00)";
  const std::string tree =
      gunner + ": goal tree built for order " + RangeOrdersHex(CrcString(0, "range_gunner_order"));
  EXPECT_NE(run.log.find(built), std::string::npos);
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "manual trigger range_goals_go",
                                  lands.c_str(),
                                  "manual trigger range_goals_orders",
                                  tree.c_str(),
                                  (gunner + " takes the mounted weapon " + gun).c_str(),
                                  (gunner + " decides: CMemberGoalUseEmplacedWeapon to (15.00, 0.00, 12.90) in "
                                            "CMemberGoalAdvance")
                                      .c_str(),
                                  ("walks to weapon " + gun).c_str(),
                                  (gunner + " mans the mounted weapon " + gun + " and fights from it").c_str(),
                                  "console: Group.Goals range_gunner: *   CMemberGoalUseEmplacedWeapon",
                              });
  // Before his order he had nothing to weigh a move against and stayed.
  const size_t takes = run.log.find(gunner + " takes the mounted weapon " + gun);
  ASSERT_NE(takes, std::string::npos) << run.log;
  EXPECT_NE(run.log.rfind(gunner + " decides: CMemberGoalWait in CMemberGoalIdle", takes), std::string::npos);
  // His walk ends at the gun.
  const size_t walks = run.log.find("equip stationary: unit ", takes);
  ASSERT_NE(walks, std::string::npos);
  const size_t unit_end = run.log.find(' ', walks + 23);
  const std::string unit = run.log.substr(walks + 23, unit_end - walks - 23);
  const size_t planned = run.log.find("path: unit " + unit + " planned ", walks);
  ASSERT_NE(planned, std::string::npos) << unit;
  const std::string plan = run.log.substr(planned, run.log.find('\n', planned) - planned);
  EXPECT_NE(plan.find(" to (15.00, 0.00, 12.22)"), std::string::npos) << plan;
  const size_t arrives = run.log.find("path: unit " + unit + " done after ", planned);
  ASSERT_NE(arrives, std::string::npos);
  // On the gun he takes it once: the next decision finds him on it and
  // fights from it where he stands.
  EXPECT_EQ(run.log.find(gunner + " takes the mounted weapon", takes + 1), std::string::npos);
  // His walk ends with the clip up to the gun's handles, whose event makes
  // him its gunner, before his goal finds him on it.
  const std::string character = "soldier 0x" + RangeOrdersHex(CrcString(0, "range_gunner"));
  const size_t hands_on = run.log.find(character + " mans the gun of 0x" + gun, planned);
  ASSERT_NE(hands_on, std::string::npos) << run.log;
  EXPECT_LT(hands_on, arrives);
  const size_t mans = run.log.find(gunner + " mans the mounted weapon " + gun + " and fights from it", arrives);
  ASSERT_NE(mans, std::string::npos);
  EXPECT_EQ(run.log.find(character + " mans the gun of", hands_on + 1), std::string::npos);
  EXPECT_EQ(run.log.find(gunner + " decides: ", arrives),
            run.log.find(gunner + " decides: CMemberGoalUseEmplacedWeapon to (15.00, 0.00, 12.90) in "
                                  "CMemberGoalAdvance",
                         arrives));
  EXPECT_EQ(run.log.find("equip stationary: unit " + unit, arrives), std::string::npos);
  const size_t fights = run.log.find("use cover: unit " + unit + " fights from where it stands", mans);
  ASSERT_NE(fights, std::string::npos);
  EXPECT_NE(run.log.find("soldier fire: unit " + unit + " starts in mode 1", fights), std::string::npos);
  // Flanked on the gun, he takes cover from the flanker and leaves it; the
  // sharpshooter, who snipes while his comrade holds it, takes it only then.
  const size_t leaves = run.log.find(gunner + " decides: CMemberGoalCoverFromFlanker", mans);
  ASSERT_NE(leaves, std::string::npos);
  const size_t sniper_takes = run.log.find(sniper + " takes the mounted weapon " + gun);
  ASSERT_NE(sniper_takes, std::string::npos);
  EXPECT_GT(sniper_takes, leaves);
  // His hands come off the gun on the way down from it (the event of the
  // clip back to standing), so the gun is free again for the sharpshooter.
  const size_t hands_off = run.log.find(character + " leaves the gun of 0x" + gun, mans);
  ASSERT_NE(hands_off, std::string::npos);
  EXPECT_LT(hands_off, sniper_takes);
  const size_t snipes = run.log.find(sniper + " snipes (options 0x07CC0031)", takes);
  EXPECT_LT(snipes, sniper_takes);
}

}  // namespace
