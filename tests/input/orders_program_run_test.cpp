// The game program on the sample "outpost" driven by a pad script: the
// controls file read and packed, the pad's presses through the gameplay
// context's handlers into order records that are stamped, recorded and
// applied; and the pad's D-pad moving the pause menu's list.
#include <fstream>
#include <iterator>
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(OrdersProgramRun, ThePadScriptsOrdersAreAppendedStampedRecordedAndApplied) {
  std::ifstream in(GAME_TEST_BINARY_DIR "/data/orders.txt", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ProgramRun run = RunOutpost("orders_run", script, 520, {});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(
      run.log, {
                   "console_controls.ini: 19 input maps, 58 button and 10 axis bindings, 0 lines refused",
                   "input maps packed: 19 maps",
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

}  // namespace
