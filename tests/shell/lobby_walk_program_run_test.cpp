// The program's own walk to the creation of a local-link match, driven by
// the sample data's pad script "lobby_walk.txt": from the front end through
// the multiplayer menu to the local link's game list (whose search goes
// out), X to the match settings, where the host allows spectators and the
// choice of slots and creates the match. The new profile's match level
// names the default match campaign, which the sample data does not hold:
// the match is offered on the first sample campaign's first level instead,
// passes the level check, is hosted and opens the lobby's faction screen.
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
                               "match settings: level 1C7D38F8 checked, result 4",
                               "screen 112 MPCreatingMatchUI",
                               "net: session mode 3: hosting at",
                               "creating match: level 1C7D38F8, 8 player(s), settings 0E",
                               "screen 118 MPGameLobbyFactionUI",
                               "match options (Match.Options): \"KVL\", spectators 1, manual slots 1"});
  // The profile's match level is no level of the sample campaigns: the
  // first campaign's first level (the outpost) is offered in its place.
  EXPECT_NE(run.log.find("create match: level 0x91697D92 is in no campaign; the match is on 0x1C7D38F8"),
            std::string::npos);
  EXPECT_EQ(run.log.find("screen 183 DownloadedLevelMissingUI"), std::string::npos);
  // Every page of the walk came from the sample menus.
  EXPECT_EQ(run.log.find("MPLANGameUI (no page)"), std::string::npos);
  EXPECT_EQ(run.log.find("MPCreateMatchSettingsUI (no page)"), std::string::npos);
}

}  // namespace
