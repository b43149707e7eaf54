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
// in the hut from its gunner's place, once, and fights from it. The path
// drill's rifleman advances along his path behind the low wall point by
// point while the squad he knows of stands fully covered from him.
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
// 100, its orders given at frame 130 (or `orders_at`), and the goal trees of
// the named soldiers printed from frame `print_from` on.
// `before_orders` are more console lines given with them (each "FRAME:COMMAND"),
// and `orders_at` the frame of the orders.
ProgramRun RunRangeDrill(const std::string& name, const std::vector<std::string>& soldiers, int print_from,
                         const std::vector<std::string>& before_orders = {}, int orders_at = 130) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 700;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_goals_go", std::to_string(orders_at) + ":Trigger.Set range_goals_orders"};
  setup.consoles.insert(setup.consoles.end(), before_orders.begin(), before_orders.end());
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
                                  "cores: 0 civilians, 24 soldiers, 2 vehicles (3 records refused)",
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

// With the squad's own fire switched off (its fire in the drill comes from
// each soldier looking after himself), the rifleman behind the low wall sees
// the squad come into play, and two of Alpha step back out of his sight
// before the orders come: none of the squad then sees him to send him to
// cover, and the squad he knows of stands where he could hit it from his
// eye. He turns to it, and his order's "NoFire" has him hold cover where he
// stands with the hold-fire option (0x80 beside the use of cover's 0x04),
// deciding so again and again; the fire his use of cover starts holds every
// round.
TEST(RangeOrdersProgramRunTest, TheRiflemanUnderNoFireHoldsCoverWhereHeStandsAndFiresNoShot) {
  const ProgramRun run = RunRangeDrill("range_hold_fire", {"range_holder"}, 600,
                                       {"40:AI.SelfPreservation Alpha off", "40:AI.SelfPreservation Bravo off",
                                        "110:AI.Path Alpha 1 -5 0 -16", "110:AI.Path Alpha 2 -6 0 -16"},
                                       200);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string holder = "member soldier " + RangeOrdersHex(CrcString(0, "range_holder"));
  const std::string hold_order = holder + ": goal tree built for order " +
                                 RangeOrdersHex(CrcString(0, "range_hold_fire_order")) + " (advance " +
                                 RangeOrdersHex(CrcString(0, "SequentialAdvance"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  ("AI.SelfPreservation: team " + RangeOrdersHex(CrcString(0, "Alpha")) + " off").c_str(),
                                  ("AI.SelfPreservation: team " + RangeOrdersHex(CrcString(0, "Bravo")) + " off").c_str(),
                                  "manual trigger range_goals_go",
                                  "console: AI.Path Alpha 1 -5 0 -16",
                                  "manual trigger range_goals_orders",
                                  hold_order.c_str(),
                                  // He first turns to the squad he knows of.
                                  (holder + " decides: CMemberGoalFaceSquadThreat in CMemberGoalSearch").c_str(),
                                  (holder + " holds cover (options 0x84)").c_str(),
                                  (holder + " decides: CMemberGoalHoldFire in CMemberGoalAdvance").c_str(),
                                  "console: Group.Goals range_holder: *   CMemberGoalHoldFire",
                              });
  const size_t orders = run.log.find("manual trigger range_goals_orders");
  ASSERT_NE(orders, std::string::npos);
  // Nobody sent him to cover, and once he faced the squad every decision of
  // his held his fire.
  EXPECT_EQ(run.log.find(holder + " decides: CMemberGoalTakeCover", orders), std::string::npos);
  const size_t faces = run.log.find(holder + " decides: CMemberGoalFaceSquadThreat", orders);
  ASSERT_NE(faces, std::string::npos);
  size_t decisions = 0;
  for (size_t at = run.log.find(holder + " decides: ", faces + 1); at != std::string::npos;
       at = run.log.find(holder + " decides: ", at + 1)) {
    const std::string line = run.log.substr(at, run.log.find('\n', at) - at);
    EXPECT_EQ(line, holder + " decides: CMemberGoalHoldFire in CMemberGoalAdvance");
    ++decisions;
  }
  EXPECT_GT(decisions, 2u);
  // He holds cover where he stands (his unit is the one whose cover stays
  // where he came into play: nobody else stands there), and the fire it
  // starts at the squad ends without a shot; he fires none in the whole run.
  const size_t holds = run.log.find(holder + " holds cover (options 0x84)");
  ASSERT_NE(holds, std::string::npos);
  const size_t stays = run.log.find(" stays at (3.00, -0.00, 1.50)");
  ASSERT_NE(stays, std::string::npos) << run.log;
  const size_t unit_at = run.log.rfind("take cover: unit ", stays);
  ASSERT_NE(unit_at, std::string::npos);
  const std::string unit = run.log.substr(unit_at + 17, stays - unit_at - 17);
  const size_t fights = run.log.find("use cover: unit " + unit + " fights from where it stands", holds);
  ASSERT_NE(fights, std::string::npos) << unit;
  const size_t starts = run.log.find("soldier fire: unit " + unit + " starts in mode 0", fights);
  ASSERT_NE(starts, std::string::npos) << unit;
  EXPECT_NE(run.log.find("soldier fire: unit " + unit + " ends after 0 shots", starts), std::string::npos);
  EXPECT_EQ(run.log.find("soldier fire: unit " + unit + " shot "), std::string::npos);
  EXPECT_EQ(run.log.find(holder + " holds cover (options 0x84): no room"), std::string::npos);
}

// The log's line that begins at `at`, without its end of line.
std::string RangeOrdersLineAt(const std::string& log, size_t at) {
  const size_t end = log.find('\n', at);
  return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The squad's own fire switched off, two of Alpha walk into the hut and
// stand behind its window, the other two round the back wall out of the
// yard's sight. The rifleman of the path drill comes into play in the south
// yard more than 15 m from them, learns of the two at the window only once
// they stand there (fully covered from him by its sill), and takes his
// order: he joins his path at its first point in the lee of the low wall,
// then advances to the second and to the third, each walk ending at its
// point before the next is chosen; from the last point he never advances
// and holds his fire. Nobody sees him to send him into cover, and his order
// has no falling back.
TEST(RangeOrdersProgramRunTest, TheRiflemanAdvancesPointByPointAlongHisPathInTheLowWallsLee) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1300;
  setup.launch_command = "range";
  setup.consoles = {"40:AI.SelfPreservation Alpha off", "40:AI.SelfPreservation Bravo off",
                    "60:AI.Path Alpha 1 9 0 12.6",      "60:AI.Path Alpha 2 9.8 0 12.6",
                    "60:AI.Path Alpha 3 -10 0 16",      "60:AI.Path Alpha 4 -12 0 16",
                    "700:Trigger.Set range_advance_go", "701:Trigger.Set range_advance_orders",
                    "720:AI.Threats range_advancer",    "1000:Group.Goals range_advancer"};
  const ProgramRun run = RunGame("range_path_advance", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string advancer = "member soldier " + RangeOrdersHex(CrcString(0, "range_advancer"));
  const std::string order = advancer + ": goal tree built for order " +
                            RangeOrdersHex(CrcString(0, "range_advance_order")) + " (advance " +
                            RangeOrdersHex(CrcString(0, "SequentialAdvance"));
  const std::string lands =
      "character 0x" + RangeOrdersHex(CrcString(0, "range_advancer")) + " lands at (0.00, -0.00, -6.00)";
  const std::string step = advancer + " decides: CMemberGoalSequentialAdvance to ";
  ExpectStepsInOrder(run.log, {
                                  "manual trigger range_advance_go",
                                  lands.c_str(),
                                  "manual trigger range_advance_orders",
                                  order.c_str(),
                                  (step + "(1.20, 0.00, -0.60) in CMemberGoalAdvance").c_str(),
                                  // He knows of the two at the window and of nobody else.
                                  "console: threats of ",
                                  "last known (9.00, 1.90, 12.60)",
                                  "last known (9.80, 1.90, 12.60)",
                                  (step + "(-0.80, 0.00, -0.60) in CMemberGoalAdvance").c_str(),
                                  (step + "(-2.80, 0.00, -0.60) in CMemberGoalAdvance").c_str(),
                                  "console: Group.Goals range_advancer: *   "
                                  "CMemberGoalSequentialAdvance",
                                  (advancer + " decides: CMemberGoalHoldFire in CMemberGoalAdvance").c_str(),
                              });
  // The four of Alpha stand in their places before he comes into play.
  const size_t comes = run.log.find("manual trigger range_advance_go");
  ASSERT_NE(comes, std::string::npos);
  for (const char* place :
       {"(9.00, 0.00, 12.60)", "(9.80, 0.00, 12.60)", "(-10.00, 0.00, 16.00)", "(-12.00, 0.00, 16.00)"}) {
    const size_t planned = run.log.find(std::string(" points to ") + place);
    ASSERT_NE(planned, std::string::npos) << place;
    const size_t unit_at = run.log.rfind("path: unit ", planned);
    ASSERT_NE(unit_at, std::string::npos) << place;
    const std::string walker = run.log.substr(unit_at + 11, run.log.find(' ', unit_at + 11) - unit_at - 11);
    const size_t done = run.log.find("path: unit " + walker + " done after", planned);
    ASSERT_NE(done, std::string::npos) << place;
    EXPECT_LT(done, comes) << place;
  }
  const size_t threats =
      run.log.find("console: threats of " + RangeOrdersHex(CrcString(0, "range_advancer")) + ": 2 entries");
  EXPECT_NE(threats, std::string::npos) << run.log;
  // Each step's walk is planned to its point and ends there before the next
  // step is chosen, all by the same unit.
  const char* points[] = {"(1.20, 0.00, -0.60)", "(-0.80, 0.00, -0.60)", "(-2.80, 0.00, -0.60)"};
  std::string unit;
  size_t at = run.log.find(order);
  ASSERT_NE(at, std::string::npos);
  for (const char* point : points) {
    at = run.log.find(step + point, at);
    ASSERT_NE(at, std::string::npos) << point;
    const size_t planned = run.log.find(std::string(" planned 2 points to ") + point, at);
    ASSERT_NE(planned, std::string::npos) << point;
    const size_t unit_at = run.log.rfind("path: unit ", planned);
    ASSERT_NE(unit_at, std::string::npos);
    const std::string this_unit = run.log.substr(unit_at + 11, planned - unit_at - 11);
    if (unit.empty()) unit = this_unit;
    EXPECT_EQ(this_unit, unit) << point;
    const size_t done = run.log.find("path: unit " + unit + " done after 1 plans and 0 re-plans", planned);
    ASSERT_NE(done, std::string::npos) << point;
    const size_t next = run.log.find(advancer + " decides: ", at + 1);
    ASSERT_NE(next, std::string::npos) << point;
    EXPECT_LT(done, next) << point;
    at = next;
  }
  // After the last point every decision of his holds his fire; he never takes
  // cover from a squad soldier, never falls back and fires no shot.
  const size_t last = run.log.find(step + points[2]);
  for (size_t d = run.log.find(advancer + " decides: ", last + 1); d != std::string::npos;
       d = run.log.find(advancer + " decides: ", d + 1))
    EXPECT_EQ(RangeOrdersLineAt(run.log, d),
              advancer + " decides: CMemberGoalHoldFire in CMemberGoalAdvance");
  EXPECT_EQ(run.log.find(advancer + " decides: CMemberGoalTakeCover"), std::string::npos);
  EXPECT_EQ(run.log.find(advancer + " decides: CMemberGoalFallBack"), std::string::npos);
  const size_t holds =
      run.log.find("soldier fire: unit " + unit + " starts in mode 2 at (9.00, 1.90, 12.60)", last);
  ASSERT_NE(holds, std::string::npos) << unit;
  EXPECT_NE(run.log.find("soldier fire: unit " + unit + " ends after 0 shots", holds), std::string::npos);
  EXPECT_EQ(run.log.find("soldier fire: unit " + unit + " shot "), std::string::npos);
}

}  // namespace
