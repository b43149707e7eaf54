// The program's own walk to the creation of a local-link match, driven by
// the sample data's pad script "lobby_walk.txt": from the front end through
// the multiplayer menu to the local link's game list (whose search goes
// out), X to the match settings, where the host allows spectators and the
// choice of slots and creates the match. The sample data holds no
// multiplayer campaign yet, so the default level of the match is refused by
// the level check and the missing-level notice shows.
#include <gtest/gtest.h>

#include "program_run_support.h"

namespace {

TEST(LobbyWalkProgramRun, APadReachesTheMatchSettingsFromTheFrontEndAndCreatesAMatch) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/lobby_walk.txt";
  setup.frames = 420;
  setup.consoles = {"400:Match.Options"};
  const ProgramRun run = RunGame("lobby_walk_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 19 MainMenuUI",
                               "screen 57 MultiplayerUI",
                               "screen 104 MPLANGameUI",
                               "net: search: query broadcast",
                               "screen 103 MPCreateMatchSettingsUI",
                               "create match: row 0 (spectators 1, manual slots 0",
                               "create match: row 1 (spectators 1, manual slots 1",
                               "create match: row 6 (spectators 1, manual slots 1",
                               "match settings: level 91697D92 checked, result 8",
                               "screen 183 DownloadedLevelMissingUI",
                               "match options (Match.Options): \"KVL\", spectators 1, manual slots 1"});
  // Every page of the walk came from the sample menus.
  EXPECT_EQ(run.log.find("MPLANGameUI (no page)"), std::string::npos);
  EXPECT_EQ(run.log.find("MPCreateMatchSettingsUI (no page)"), std::string::npos);
}

}  // namespace
