// The outpost's lake in the game program's own run: the crate sunk beyond
// the ground's north edge (scene.txt "lake_crate", 600.123 of mass on a
// cube of side 1) is buoyed by the water volume under the sky file's height
// (-0.2), rises, overshoots and settles floating at the surface. Nothing else
// of the outpost is in the water.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

struct Floating {
  float x = 0.0f, y = 0.0f, z = 0.0f, rising = 0.0f;
};

// The lake crate's lines of Physics.Water, in order.
std::vector<Floating> CrateListings(const std::string& log) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "in the water: %08X at (", CrcStringConst("lake_crate"));
  std::vector<Floating> found;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    Floating f;
    if (std::sscanf(line.c_str() + at + std::strlen(prefix), "%f, %f, %f), rising at %f", &f.x, &f.y, &f.z,
                    &f.rising) == 4)
      found.push_back(f);
  }
  return found;
}

TEST(WaterProgramRun, TheLakeCrateRisesToTheSurfaceAndSettlesFloating) {
  ProgramRunSetup setup;
  setup.frames = 1200;
  setup.launch_command = "outpost";
  // The world steps once the level is in play, after its intro; the crate
  // is listed from its first sub-steps in the water on.
  setup.consoles = {"2:Physics.Water",   "60:Physics.Water",   "90:Physics.Water",  "120:Physics.Water",
                    "600:Physics.Water", "1150:Physics.Water", "1190:Physics.Water"};
  const ProgramRun run = RunGame("water", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  EXPECT_NE(log.find("Physics.Water: the level has no water"), std::string::npos) << "before the level";
  EXPECT_NE(log.find("water at -0.20: 1 bodies in the water"), std::string::npos) << log;
  const std::vector<Floating> listed = CrateListings(log);
  ASSERT_GE(listed.size(), 4u) << log;
  EXPECT_NEAR(listed[0].x, 0.0f, 0.01f);
  EXPECT_NEAR(listed[0].z, 115.0f, 0.01f);
  // On its way: pushed up from where the scene put it (2 under water), it
  // rises past the surface and bobs.
  bool rose = false;
  for (size_t i = 0; i + 2 < listed.size(); ++i) rose = rose || listed[i].rising > 0.1f || listed[i].y > -0.1f;
  EXPECT_TRUE(rose) << log;
  // Settled: at the water level, its top half above it, barely moving.
  for (size_t i = listed.size() - 2; i < listed.size(); ++i) {
    EXPECT_NEAR(listed[i].y, -0.2f, 0.15f) << i;
    EXPECT_LT(std::abs(listed[i].rising), 0.2f) << i;
    EXPECT_NEAR(listed[i].z, 115.0f, 0.5f) << i;
  }
}

TEST(RenderSettingProgramRun, TheRangesRenderSettingTakesASlotAndIsApplied) {
  ProgramRunSetup setup;
  setup.frames = 30;
  setup.launch_command = "range";
  const ProgramRun run = RunGame("render_setting", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char registered[96];
  std::snprintf(registered, sizeof registered, "render setting 0x%08X registered in settings slot ",
                CrcStringConst("range_render_setting"));
  const size_t at = run.log.find(registered);
  ASSERT_NE(at, std::string::npos) << run.log;
  unsigned slot = 99;
  ASSERT_EQ(std::sscanf(run.log.c_str() + at + std::strlen(registered), "%u", &slot), 1);
  char applied[96];
  std::snprintf(applied, sizeof applied, "render setting 0x%08X applied: settings slot %u is current",
                CrcStringConst("range_render_setting"), slot);
  EXPECT_NE(run.log.find(applied, at), std::string::npos) << run.log;
}

}  // namespace
