// The game program on the sample level "outpost": the level wind starts from
// the sky file's wind values with its looping cue, a frag grenade's
// explosion adds a blast wind that pushes around its centre and ends with the
// explosion, and the wind reaches the probe the trees sway by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The three numbers of the first "wind at (...): (x, y, z)" after `from`.
bool WindAfter(const std::string& log, size_t from, float out[3]) {
  const size_t at = log.find("): (", log.find("wind at (", from));
  if (at == std::string::npos) return false;
  const char* p = log.c_str() + at + 4;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    out[i] = std::strtof(p, &end);
    if (end == p) return false;
    p = end + 2;
  }
  return true;
}

TEST(WindProgramRun, TheOutpostWindBlowsSoundsAndTakesAGrenadesBlast) {
  ProgramRunSetup setup;
  setup.frames = 280;
  setup.launch_command = "outpost";
  // The grenade goes off about 5 s after the throw; its blast wind lasts the
  // explosion's half second.
  setup.consoles = {"100:Weapon.Throw frag 12 1.5 8 10.5 0 8.5", "90:Effects.Wind 10 1 8",
                    "256:Effects.Wind 10.5 1 8", "276:Effects.Wind 10 1 8"};
  const ProgramRun run = RunGame("wind_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"wind cue \"Ambient::amb_wind_2d\" playing",
                               "level wind: direction 1.57, change 0.05, speed 0.50..4.00, gusts 12.00 every 15.0 s",
                               "[AmbientWind]", "explosion of kind 0 at", "blast wind at (", "1 blast, 0 wake",
                               "0 blast, 0 wake"});
  EXPECT_EQ(run.log.find("stand-in: CAmbientWind"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CParticleEffectManager::CreateAmbientWind"), std::string::npos) << run.log;
  // The level wind alone: level, between 0.05 and 0.4 long (0.1 x a strength
  // of 0.5 to 4).
  float before[3];
  ASSERT_TRUE(WindAfter(run.log, run.log.find("[AmbientWind]"), before)) << run.log;
  const float calm = std::sqrt(before[0] * before[0] + before[2] * before[2]);
  EXPECT_EQ(before[1], 0.0f);
  EXPECT_GE(calm, 0.049f);
  EXPECT_LE(calm, 0.401f);
  // Beside the blast the probe is pushed well beyond the level wind.
  float blast[3];
  ASSERT_TRUE(WindAfter(run.log, run.log.find("1 blast, 0 wake"), blast)) << run.log;
  EXPECT_GT(std::sqrt(blast[0] * blast[0] + blast[1] * blast[1] + blast[2] * blast[2]), calm + 0.1f) << run.log;
}

}  // namespace
