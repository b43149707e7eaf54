// The game program on the sample "outpost": the level's set-up builds its
// room (the two west and east rooms joined by their open wall) with the
// door's and the window's entry places, and a move order of Alpha into the
// west room steps the team off in sequence: the console mid-move shows the
// first member free to go and the last waiting, each member is let go once,
// in the sequence's order, and the move ends.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(MoveSequenceProgramRun, AlphaStepsOffIntoTheWestRoomInSequence) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 600;
  setup.launch_command = "outpost";
  setup.consoles = {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -4.0 0.0 8.0 Alpha 0 -1 -1", "40:AI.Rooms",
                    "100:AI.Sequence Alpha"};
  const ProgramRun run = RunGame("move_sequence_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"rooms: 1 built", "room 0: 2 regions, 13 walls, 1 doorways, 1 windows",
                               "4 entry places", "window cell", "1 entry places", "AI.Rooms: 1 rooms",
                               "move formation: team 59D598FC kind 4 anchor (-4.00, 0.00, 8.00)",
                               "move sequence: team 59D598FC record 0", "move sequence: team 59D598FC record 4",
                               "AI.Sequence: team 59D598FC, 5 records, built", "0 before him: may go",
                               "4 before him: waits for", "move formation: team 59D598FC done"});
}

}  // namespace
