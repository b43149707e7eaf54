// The game program on the sample "outpost" with the radial menus: the left
// trigger held opens the fire-team menu in hold mode, it shows after half a
// second, the stick right and the trigger's release switch to Bravo; the
// move menu takes the stick down and A, and its hot move becomes the same
// order record the buttons give, applied turns later. The picture shows the
// ring held open.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

ProgramRunSetup RadialSetup() {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/radial.txt";
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"230:Input.Radial TeamPickMove"};
  return setup;
}

TEST(RadialProgramRun, TheFireTeamAndMoveMenusGiveTheButtonsOrders) {
  const ProgramRun run = RunGame("radial_run", RadialSetup());
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string pick_team = Hex(CrcStringConst("PickTeam"));
  const std::string move = Hex(CrcStringConst("TeamPickMove"));
  ExpectStepsInOrder(run.log, {
                                  "console_radials.ini: 8 radial menus, 0 lines refused",
                                  ("radial menu " + pick_team + " opened (hold mode").c_str(),
                                  ("radial menu " + pick_team + " shown").c_str(),
                                  ("radial menu " + pick_team + ": direction 3 chosen").c_str(),
                                  "radial action SWITCH_TEAM",
                                  "InputActionSelectTeam arm 1",
                                  ("radial menu " + move + " opened (toggle mode").c_str(),
                                  ("radial menu " + move + ": direction 1 chosen").c_str(),
                                  ("radial action MOVE_ORDER parameter " + Hex(CrcStringConst("hot"))).c_str(),
                                  ("InputActionTeamMoveOrder " + Hex(CrcStringConst("hot"))).c_str(),
                                  "order move: kind 1 appended at turn",
                                  "records applied (first: team move)",
                                  ("radial menu " + pick_team + " opened (hold mode").c_str(),
                              });
  // One move order only: the menu's direction gives it, nothing else.
  EXPECT_EQ(run.log.find("InputActionTeamMoveOrder"), run.log.rfind("InputActionTeamMoveOrder")) << run.log;
  EXPECT_EQ(run.log.find("radial-menu callbacks"), std::string::npos);
  // The menu holds the input while open: the stick that picked Bravo did
  // not move the command cursor's team.
  EXPECT_EQ(run.log.find("radial menu " + pick_team + " closed"), std::string::npos);
}

// The cover menu (no pad button of the sample controls opens it: the Y
// button takes cover at once) opened by the console: its visible callbacks
// run on opening. Take cover needs the controlled soldier, falling back a
// fall-back point the team has not set, and setting one the soldier with the
// command cursor off and his flag 0x100 clear.
TEST(RadialProgramRun, TheCoverMenusVisibleCallbacksDecideItsDirections) {
  ProgramRunSetup setup = RadialSetup();
  setup.frames = 90;
  setup.consoles = {"40:Input.Radial TeamPickCover"};
  const ProgramRun run = RunGame("radial_cover", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string cover = Hex(CrcStringConst("TeamPickCover"));
  const std::string opened =
      "radial menu " + cover + " opened (hold mode, default direction 1, enabled: up down right centre)";
  ExpectStepsInOrder(run.log, {opened.c_str(), "console: radial menu TeamPickCover open"});
}

TEST(RadialProgramRun, TheHeldMenuIsDrawnAsARingAroundTheCentre) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("radial_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup = RadialSetup();
  setup.arguments = "--video offscreen --screenshot radial.png";
  setup.home = home;
  const ProgramRun run = RunGame("radial_shot", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "radial.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // The selected (up) petal in the selected style's orange above the
  // centre; the unselected petals in the enabled grey beside it.
  auto at = [&](uint32_t x, uint32_t y) { return pixels[y * width + x] & 0xFFFFFFu; };
  auto orange = [](uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;  // ARGB
    // The petal's image shades the style colour (226, 138, 12).
    return r > 120 && g > 50 && g * 4 < r * 3 && b < 40;
  };
  int orange_up = 0;
  for (uint32_t y = 200; y < 228; ++y)
    for (uint32_t x = 306; x < 334; ++x) orange_up += orange(at(x, y));
  EXPECT_GT(orange_up, 300) << "the up petal is not drawn selected";
  int orange_elsewhere = 0;
  for (uint32_t y = 244; y < 280; ++y)
    for (uint32_t x = 306; x < 334; ++x) orange_elsewhere += orange(at(x, y));
  EXPECT_LT(orange_elsewhere, 20);
}

}  // namespace
