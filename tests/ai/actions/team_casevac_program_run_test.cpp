// The game program on the sample level "outpost": a soldier of Alpha is
// downed from the console, Alpha picks him up ("AI.Recover"), the yard's
// evacuation point is opened, and Alpha is ordered onto it ("AI.Casevac",
// through the game messages): the carrier loads the casualty into the jeep
// through its door, another member restocks from the supply crate, and the
// team finishes. The run is drawn offscreen and ends in a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

TEST(TeamCasevacProgramRun, AlphaCarriesHisWoundedToTheJeepAndRestocksFromTheCrate) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("team_casevac_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 2400;
  setup.launch_command = "outpost";
  setup.consoles = {"300:AI.Health soldier_c 2", "480:AI.Recover Alpha soldier_c", "500:Trigger.Set yard_casevac_on 1",
                    "1300:AI.Casevac Alpha -11 0 15", "2300:Casevac.Drops"};
  setup.arguments = "--video offscreen --screenshot casevac.png";
  setup.home = home;
  const ProgramRun run = RunGame("team_casevac_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "casevac.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Health: soldier", "AI.Recover: order for team 59D598FC", "casevac drop 0x",
                               "carries casualty", "pickup over", "AI.Casevac: order for team 59D598FC",
                               "casualty evacuation: team 59D598FC goes to drop", "casualty evacuation: carrier",
                               "walks to the vehicle's door", "delivers (clip", "to the vehicle",
                               "walks to restock (kind 5)", "restocks, 0 rounds due", "restock over",
                               "casualty evacuation: team is done", "one use less (2 before)",
                               "casualty evacuation over", "radius 4, active, uses 1"});
  EXPECT_EQ(run.log.find("stand-in: CAITeamCASEVACAction"), std::string::npos) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  size_t differing = 0;
  for (uint32_t p : pixels) differing += (p & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu);
  EXPECT_GT(differing, pixels.size() / 4);
}

}  // namespace
