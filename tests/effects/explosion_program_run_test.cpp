// The game program on the sample level "outpost", started from a start
// command without a pad script: the level plays (the keyboard, which no key
// reaches without a window, is the pad in port 0), and a frag grenade
// thrown from the console next to a soldier in the open explodes, hits him
// through the explosion's soldier blast and spares those behind the wall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

long NumberAfterText(const std::string& log, const std::string& key) {
  const size_t at = log.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(log.c_str() + at + key.size(), nullptr, 10);
}

TEST(ExplosionProgramRun, AGrenadeOnTheOutpostHitsTheSoldierBesideIt) {
  ProgramRunSetup setup;
  setup.frames = 260;
  setup.launch_command = "outpost";
  // Lobbed from 1.5 m east of the soldier at (10, 0, 8) to land beside him.
  setup.consoles = {"100:Weapon.Throw frag 12 1.5 8 10.5 0 8.5"};
  const ProgramRun run = RunGame("explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"(kind 1) thrown", "explosion of kind 0 at", "(frag grenade) detonates at",
                               "lethal hit on AI soldier", "explosion hits soldier 02FF437A at",
                               "soldiers in radius 9.0, 1 hit"});
  // Within a quarter of the radius the hit is certain (flags 9).
  const size_t hit = run.log.find("explosion hits soldier 02FF437A at");
  ASSERT_NE(hit, std::string::npos);
  EXPECT_NE(run.log.find("(flags 9)", hit), std::string::npos) << run.log.substr(hit, 200);
  // The soldiers beyond the farmhouse's yard wall are in the radius but
  // behind cover.
  EXPECT_NE(run.log.find("explosion: soldier FC513401 at"), std::string::npos) << run.log;
  // The soldier goes down: his health state takes the wound.
  EXPECT_NE(run.log.find("soldier 02FF437A health 0 -> 4 (cause 2)"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CEffectsManager::SpawnExplosion"), std::string::npos) << run.log;
}

// Explosions spawned from the console. A mortar round without its soldier
// blast (kind 7) by the fuel drum damages the drum and hits nobody; then a
// grenade between the soldier at (10, 0, 8) and the watch post at (12, 0, 6)
// damages the post and hits the soldier, while those behind the wall are
// spared. Each summary names the kind, the parts, the soldiers and the
// objects; both leave their fire and smoke, a scorch and a light. A kind
// outside the table, a point that is not a number and a bad mask are
// refused.
TEST(ExplosionProgramRun, ConsoleExplosionsHitWhatTheirKindsAndPartsReach) {
  ProgramRunSetup setup;
  setup.frames = 130;
  setup.launch_command = "outpost";
  setup.consoles = {"94:Effects.Explode 10 11 0 7",   "94:Effects.Explode 0 nan 0 7",
                    "94:Effects.Explode 0 11 0 7 0x1G", "95:Effects.Explode 7 8 0.2 -5",
                    "100:Effects.Explode 0 11 0.2 7",   "102:Effects.Decals",
                    "102:Effects.Particles",            "102:Render.Lights"};
  const ProgramRun run = RunGame("console_explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"Effects.Explode: 10 is not an explosion kind", "X Y Z must be finite numbers",
                               "MASK \"0x1G\" is not a 32-bit number",
                               "explosion of kind 7 at (8.00, 0.20, -5.00), radius 10.0, parts 1DF",
                               "explosion of kind 7 at (8.00, 0.20, -5.00): parts 1DF, 0 soldiers in radius 10.0, 0 hit, "
                               "1 objects damaged",
                               "explosion of kind 0 at (11.00, 0.20, 7.00), radius 9.0, parts 1FF",
                               "explosion of kind 0 spawned at (11.00, 0.20, 7.00), mask 0xFFFFFFFF",
                               "explosion damages object", "explosion hits soldier 02FF437A at",
                               "explosion of kind 0 at (11.00, 0.20, 7.00): parts 1FF, 5 soldiers in radius 9.0, 1 hit, "
                               "1 objects damaged",
                               "console: Effects.Decals", "console: Effects.Particles", "console: Render.Lights"});
  // Within a quarter of the radius the hit is certain (flags 9); those
  // beyond the yard wall are in the radius but behind cover.
  const size_t hit = run.log.find("explosion hits soldier 02FF437A at");
  ASSERT_NE(hit, std::string::npos);
  EXPECT_NE(run.log.find("(flags 9)", hit), std::string::npos) << run.log.substr(hit, 200);
  EXPECT_NE(run.log.find("explosion: soldier FC513401 at"), std::string::npos) << run.log;
  // The kind-7 blast hit no soldier at all.
  const size_t mortar = run.log.find("explosion of kind 7 at (8.00, 0.20, -5.00), radius");
  const size_t grenade = run.log.find("explosion of kind 0 at (11.00, 0.20, 7.00), radius");
  ASSERT_LT(mortar, grenade);
  EXPECT_EQ(run.log.substr(mortar, grenade - mortar).find("explosion hits soldier"), std::string::npos);
  // Two scorches and the soldier's blood in the scorch-and-blood ring.
  EXPECT_GE(NumberAfterText(run.log, "ring 1: "), 3) << run.log;
  // Each blast's fire, smoke and heat emitters, at its centre.
  EXPECT_NE(run.log.find("spawned at (8.00, 0.20, -5.00) emitters 3"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("spawned at (11.00, 0.20, 7.00) emitters 3"), std::string::npos) << run.log;
  // Both blasts' lights, each a second long.
  EXPECT_NE(run.log.find("(   8.00    0.20   -5.00)  (1.50 1.00 0.30 1.00)"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("(  11.00    0.20    7.00)  (1.50 1.00 0.30 1.00)"), std::string::npos) << run.log;
  // The refused commands made nothing.
  EXPECT_EQ(run.log.find("explosion of kind 10 at"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CEffectsManager::SpawnExplosion"), std::string::npos) << run.log;
}

// A grenade beside the soldier at (10, 0, 8) kills him outright, and its
// next update blows his body apart: with gore on (the sample profile's
// setting) the body-part burst throws the chunk prop, scattered and in a
// collision group of its own.
TEST(ExplosionProgramRun, ABlastThatKillsASoldierThrowsBodyChunks) {
  ProgramRunSetup setup;
  setup.frames = 110;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Effects.Explode 0 11 0.2 7"};
  const ProgramRun run = RunGame("gore_explosion_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"explosion of kind 0 at (11.00, 0.20, 7.00), radius", "explosion hits soldier 02FF437A at",
                               "gore chunks at (10.00,", "2 chunks, group"});
  EXPECT_EQ(run.log.find("stand-in: CGoreChunks::Burst"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("gore chunks: no template"), std::string::npos) << run.log;
}

// A soldier shot dead lies limp; once his body has settled (or ten seconds
// after his death at the latest) he is retired: a corpse, a static copy of
// his body, takes his place with its fly swarm, his core goes back to the
// spawn manager (out of play, released after the despawn delay), and no
// second corpse follows.
TEST(ExplosionProgramRun, ASoldierKilledOnTheOutpostIsRetiredAsACorpse) {
  ProgramRunSetup setup;
  setup.frames = 520;
  setup.launch_command = "outpost";
  setup.consoles = {"100:AI.Health soldier_b 4"};
  const ProgramRun run = RunGame("corpse_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"health 0 -> 4", "retired after", "a corpse takes his place", "corpse 0x",
                               "(1 kept)", "lost: core ", " leaves in "});
  EXPECT_EQ(run.log.find("stand-in: CSpawnGroup::AddCoreWithDelay"), std::string::npos) << run.log;
  const size_t retired = run.log.find("retired after");
  ASSERT_NE(retired, std::string::npos);
  EXPECT_EQ(run.log.find("retired after", retired + 1), std::string::npos) << "retired twice\n" << run.log;
  EXPECT_EQ(run.log.find("(2 kept)"), std::string::npos) << run.log;
}

TEST(ExplosionProgramRun, TheLaunchRunWithoutAPadScriptPlaysTheLevel) {
  ProgramRunSetup setup;
  setup.frames = 150;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("launch_without_pad_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_NE(run.log.find("intro movie over: the level starts"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("controller 0 pulled"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("ConsoleControllerLostUI"), std::string::npos) << run.log;
  // The game clock ran on: not held by a pause.
  EXPECT_GT(NumberAfterText(run.log, "game clock "), 1000) << run.log;
}

}  // namespace
