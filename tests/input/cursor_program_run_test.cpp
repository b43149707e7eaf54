// The game program on the sample "outpost": the console's held stick walks
// the command cursor ahead of the squad over the level's ground, where it
// shows the amber ring; the pad's move sends Alpha to it; the target cursor
// logs its cone.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(CursorProgramRun, AHeldStickWalksTheCursorAheadAndTheMoveGoesThere) {
  // The pad selects nothing and only sends the move; the console holds the
  // stick ahead and lets it go before the move.
  const std::string script = "1 0 insert\n240 0 down ACTION\n242 0 up ACTION\n";
  const ProgramRun run = RunOutpost(
      "cursor_run", script, 300,
      {"150:Cursor.Stick 0 1", "200:cursor", "201:Cursor.Stick 0 0", "250:cursor", "290:Cursor.Target"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "cursor: stick held at (0.00, 1.00)",
                                  "cursor: mode 1 at",
                                  "onNavigation 1, hover kind 0",
                                  "ring mesh 0E7C99A8 colour FF00FF00 alpha 1.00",
                                  "cursor: stick held at (0.00, 0.00)",
                                  "order move: kind 1 appended",
                                  "records applied (first: team move)",
                                  "target cursor: active 0",
                                  "target cursor: FireCone",
                              });
}

}  // namespace
