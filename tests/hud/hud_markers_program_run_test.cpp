// The game program on the sample "outpost" with the pad script win.txt: the
// formation display is set up at the level start and enabled by the team's
// HUD state; while the command cursor walks the yard the display follows
// the cursor's hint; the objective markers draw over the open objective.
#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(HUDMarkersProgramRun, TheFormationDisplayAndTheObjectiveMarkersFollowTheLevel) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("hud_markers_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 260;
  setup.launch_command = "outpost";
  // Before the cursor moves, while the stick walks it east, and after the
  // move order.
  setup.consoles = {"120:HUD.Markers", "195:HUD.Markers", "250:HUD.Markers"};
  setup.arguments = "--video offscreen --verbose";
  setup.home = home;
  const ProgramRun run = RunGame("hud_markers_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("HUD markers: mode 0, state 0, flags 0x0, enabled"), std::string::npos) << run.log;
  // The yard's objective is open from the start: one marker a frame, 1.6
  // above its point.
  ExpectStepsInOrder(run.log, {"objective markers: icon \"UI_objective_icon\", spin 0.70 rad/s, 1 drawn last frame",
                               "last at (4.00, 1.60, 2.00)", "1 drawn last frame", "1 drawn last frame"});
  EXPECT_EQ(run.log.find("stand-in: CHUDMarkers"), std::string::npos) << run.log;
}

}  // namespace
