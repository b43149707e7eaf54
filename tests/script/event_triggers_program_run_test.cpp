// The game program on the sample level "outpost": a frag grenade thrown
// towards the sandbags sets the explosion triggers on the first fire team
// (its group and its first soldier), while the one on the garrison's
// officer, in reach but behind the farmhouse's walls, stays false; the
// gate's alarm brings the Axis encounter in, and its gunner's
// "SpawningDone" turns true once he has spawned. A soldier of Alpha downed
// from the console starts his aid countdown, whose pick-up trigger turns
// true when Alpha's pickup action lifts him, and the countdown ends.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(EventTriggersProgramRun, AGrenadeTowardsTheSandbagsReachesAlphaNotTheGarrisonAndTheGunnerSpawns) {
  ProgramRunSetup setup;
  setup.frames = 420;
  setup.launch_command = "outpost";
  // Lobbed from the yard towards the sandbags; it comes down more than the
  // blast's radius from every soldier of the squad.
  setup.consoles = {"20:Trigger.Set gate_alarm", "100:Weapon.Throw frag -4 1.5 -3 -4 0 -7.5"};
  const ProgramRun run = RunGame("event_triggers_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The level start built the records into real triggers.
  for (const char* kind : {"kind ExplosionFrom, subject 0x59D598FC: built", "kind Explosion, subject 0xFC513401: built",
                           "kind SpawningDone, subject 0x0FBC65A3: built"})
    EXPECT_NE(run.log.find(kind), std::string::npos) << kind;
  ExpectStepsInOrder(run.log, {"(frag grenade) detonates at", "explosion trigger: kind 0 explosion reaches group 59D598FC",
                               "writes true to tAlphaBlast"});
  ExpectStepsInOrder(run.log, {"(frag grenade) detonates at", "explosion trigger: kind 0 explosion at",
                               "writes true to tDanBlast"});
  EXPECT_EQ(run.log.find("writes true to tGarrisonBlast"), std::string::npos) << run.log;
  ExpectStepsInOrder(run.log, {"manual trigger gate_alarm", "spawned: core 0FBC65A3", "spawning done: unit 0FBC65A3",
                               "writes true to tGateGunnerSpawned"});
  // Nobody was hit: the blast only reached the triggers.
  EXPECT_NE(run.log.find("0 hit"), std::string::npos) << run.log;
  for (const char* stand_in : {"stand-in: CExplosionTrigger", "stand-in: CSpawningDoneTrigger",
                               "stand-in: CPickUpTrigger", "stand-in: CCasevacTrigger"})
    EXPECT_EQ(run.log.find(stand_in), std::string::npos) << stand_in;
}

TEST(EventTriggersProgramRun, ADownedSoldierLiftedByAlphasPickupEndsHisAidCountdown) {
  ProgramRunSetup setup;
  setup.frames = 1000;
  setup.launch_command = "outpost";
  setup.consoles = {"300:AI.Health soldier_c 2", "480:AI.Recover Alpha soldier_c"};
  const ProgramRun run = RunGame("pickup_trigger_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // His script's countdown waits on the pick-up; the carrier's lift reports
  // it, the trigger of his script turns true and its callback ends the
  // countdown before any reminder.
  std::smatch countdown;
  ASSERT_TRUE(std::regex_search(run.log, countdown, std::regex(R"(unit script (\d+): aid countdown of)"))) << run.log;
  const std::string script = countdown[1].str();
  const std::vector<std::string> steps = {"console: AI.Health soldier_c 2",
                                          "unit script " + script + " down",
                                          "unit script " + script + ": aid countdown of",
                                          "pickup: team 59D598FC picks carrier",
                                          "pick-up trigger: the unit of script " + script + " was picked up",
                                          "lifts casualty",
                                          "unit script " + script + ": picked up, the aid countdown ends",
                                          "pickup over"};
  std::vector<const char*> texts;
  for (const std::string& step : steps) texts.push_back(step.c_str());
  ExpectStepsInOrder(run.log, texts);
  EXPECT_EQ(CountInLog(run.log, "picked up, the aid countdown ends"), 1u);
  EXPECT_EQ(run.log.find("no aid in time"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CPickUpTrigger"), std::string::npos);
}

}  // namespace
