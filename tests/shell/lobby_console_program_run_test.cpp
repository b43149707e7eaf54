// The lobby's and the match options' console commands in a running game:
// "outpost" started alone logs the match record with its campaign-option
// list and the lobby's one single-player row.
#include <gtest/gtest.h>

#include "program_run_support.h"

namespace {

TEST(LobbyConsoleProgramRun, TheMatchOptionsAndTheLobbyRowsAreLogged) {
  const ProgramRun run = RunOutpost("lobby_console_run", "1 0 insert\n", 120, {"60:Match.Options", "61:Lobby.Show"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"match options (Match.Options): \"KVL\", spectators 0, manual slots 0, recycle 1",
                               "Match.Options: 0 campaign option(s)", "lobby rows (Lobby.Show): 1", "  row 0: ",
                               "Lobby.Show: 1 row(s)"});
}

}  // namespace
