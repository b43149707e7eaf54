// The game program on the sample "outpost" driven by a pad script: the
// controls file read and packed, the pad's presses through the gameplay
// context's handlers into order records that are stamped, recorded and
// applied; and the pad's D-pad moving the pause menu's list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_support.h"

namespace {

TEST(OrdersProgramRun, ThePadScriptsOrdersAreAppendedStampedRecordedAndApplied) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/orders.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ProgramRun run = RunOutpost("orders_run", script, 520, {});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(
      run.log, {
                   "console_controls.ini: 24 input maps, 110 button and 20 axis bindings, 0 lines refused",
                   "input maps packed: 24 maps",
                   "InputActionSelectTeam arm 1",
                   "InputActionSelectTeam arm 0",
                   "InputActionTeamMoveOrder",
                   "order move: kind 1 appended at turn",
                   "block of 1 records stamped at turn",
                   "recorded",
                   "records applied (first: team move)",
                   "AI manager received TeamMoveOrderMessage",
                   "InputActionTeamFireOrder",
                   "order fire: kind 2 appended",
                   "InputActionTakeCover",
                   "order take cover: kind 5 appended",
                   "records applied (first: team take cover)",
                   "InputActionFaceDirection",
                   "order face: kind 9 appended",
                   "records applied (first: team face)",
                   "AI manager received TeamFaceMessage",
               });
}

TEST(OrdersProgramRun, TheDPadMovesThePauseMenusListInALevel) {
  // Each DOWN moves one item (resume, replay, options, quit): ACTION on the
  // fourth asks to quit.
  std::string script = "1 0 insert\n40 0 down START\n42 0 up START\n";
  for (int frame = 80; frame <= 120; frame += 20)
    script += std::to_string(frame) + " 0 down DOWN\n" + std::to_string(frame + 2) + " 0 up DOWN\n";
  script += "150 0 down ACTION\n152 0 up ACTION\n";
  const ProgramRun run = RunOutpost("pause_down_run", script, 200, {});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(
      run.log, {"pause menu requested", "screen 62 PauseMenuUI", "menu code 2 taken", "menu code 2 taken",
                "menu code 2 taken", "menu code 0 taken", "screen 137 QuitConfirmUI"});
}

TEST(OrdersProgramRun, TheMovedTeamIsPicturedWhereTheCursorSentIt) {
  // The pad script up to the move order (no fire or cover afterwards), a
  // picture once the team has walked there.
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/orders.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  script = script.substr(0, script.find("400 0 down X"));
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("orders_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = script;
  setup.frames = 420;
  setup.launch_command = "outpost";
  setup.arguments = "--video offscreen --screenshot moved.png";
  setup.home = home;
  const ProgramRun run = RunGame("orders_shot", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "moved.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"InputActionTeamMoveOrder", "order move: kind 1 appended at turn",
                               "records applied (first: team move)", "move order: team 59D598FC",
                               "move formation: team 59D598FC kind 4 anchor"});
  EXPECT_EQ(run.log.find("order fire:"), std::string::npos);
  // Every member of Alpha walked to its slot at the cursor before the picture.
  std::istringstream lines(run.log);
  std::string line;
  int slots = 0, arrived = 0;
  std::vector<unsigned> units;
  while (std::getline(lines, line)) {
    unsigned unit = 0;
    const size_t at = line.find("move formation: unit ");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, "move formation: unit %u to slot", &unit) == 1) {
      units.push_back(unit);
      ++slots;
    }
    const size_t done = line.find("path: unit ");
    if (done != std::string::npos && line.find(" done after ") != std::string::npos &&
        std::sscanf(line.c_str() + done, "path: unit %u done", &unit) == 1 &&
        std::find(units.begin(), units.end(), unit) != units.end())
      ++arrived;
  }
  // Alpha's four and its squad leader (fire-team slot 5, formation slot 4).
  EXPECT_EQ(slots, 5) << run.log;
  EXPECT_GE(arrived, 5) << run.log;
  // The picture was drawn: the level, not one flat colour.
  ASSERT_TRUE(read) << error;
  ASSERT_GT(width * height, 0u);
  size_t differing = 0;
  for (uint32_t p : pixels) differing += (p & 0xFFFFFF) != (pixels[0] & 0xFFFFFF);
  EXPECT_GT(differing, pixels.size() / 4);
}

}  // namespace
