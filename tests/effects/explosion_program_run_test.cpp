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
