// The game program on the sample level "outpost": a frag grenade thrown
// towards the sandbags sets the explosion triggers on the first fire team
// (its group and its first soldier), while the one on the garrison's
// officer, in reach but behind the farmhouse's walls, stays false; the
// gate's alarm brings the Axis encounter in, and its gunner's
// "SpawningDone" turns true once he has spawned.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
