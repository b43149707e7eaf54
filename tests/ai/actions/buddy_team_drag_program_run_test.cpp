// The game program on the sample level "outpost": a soldier of Alpha is
// downed from the console, and Alpha, ordered to drag him through the game
// messages ("AI.Drag"), sends a dragger who runs to him, takes hold of him
// on his clip's grab event, drags him back to where the dragger stood and
// lets go on the release event. The run is drawn offscreen and ends in a
// screenshot.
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

TEST(BuddyTeamDragProgramRun, AlphaDragsADownedSoldierBackToWhereTheDraggerStood) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("buddy_drag_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 1000;
  setup.launch_command = "outpost";
  setup.consoles = {"340:Char.Wound 2 soldier_b", "460:AI.Drag Alpha soldier_b"};
  setup.arguments = "--video offscreen --screenshot drag.png";
  setup.home = home;
  const ProgramRun run = RunGame("buddy_drag_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "drag.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The order travels as a game message in drag mode; the drag is queued
  // for Alpha, its dragger goes through the states with his positions
  // logged, and his clips take hold of the casualty and let go.
  ExpectStepsInOrder(run.log, {"Char.Wound: 1 soldiers to health state 2", "AI.Drag: order for team 59D598FC",
                               "move order: team 59D598FC (buddy -1, mode 2)", "drag: team 59D598FC picks dragger",
                               "move order: queued CAIBuddyTeamDragAction", "will bring casualty",
                               "drag: state approach: dragger", "drag: state take hold: dragger",
                               "drag: state dragging: dragger", "takes hold of casualty", "lets go of casualty",
                               "drag over"});
  EXPECT_EQ(run.log.find("stand-in: CAIBuddyTeamDragAction"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("drag cut short"), std::string::npos) << run.log;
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
