// The program's own walk over every page of a local-link match's settings,
// driven by the sample data's pad script "mp_setup.txt": from the local
// link's game list the host opens the match settings, picks a co-op level
// on the match's level list (which offers its first level, since the new
// profile's stored level is not listed), the co-op difficulty that level
// leads to, types the match's name on the keyboard and creates the match.
// Each page comes from the sample menus, and each screen's handler hands
// the flow the result and choice that lead to the next one.
#include <gtest/gtest.h>

#include "program_run_support.h"

namespace {

TEST(MatchSetupProgramRun, APadPicksTheLevelTheDifficultyAndTheNameOfANewMatch) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/mp_setup.txt";
  setup.frames = 520;
  setup.consoles = {"500:Match.Options"};
  const ProgramRun run = RunGame("match_setup_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 104 MPLANGameUI",
                               "screen 103 MPCreateMatchSettingsUI",
                               "create match: row 4",
                               "flow result 2, choice 1 on screen 103",
                               "screen 115 MPLevelSelectionUI",
                               // No stored level is listed: the first level the list offers is focused.
                               "multiplayer level list: 25 row(s), row 1 focused",
                               "multiplayer level 0x864AAA76 of campaign 0xD241FEE0 chosen",
                               // A co-op level leads on to its difficulty.
                               "flow result 2, choice 1 on screen 115",
                               "screen 116 DifficultyUI",
                               "co-op difficulty 1 chosen",
                               "flow result 3, choice 0 on screen 116",
                               "screen 103 MPCreateMatchSettingsUI",
                               "create match: row 5",
                               "flow result 2, choice 2 on screen 103",
                               "screen 101 MPGameNameCreateUI",
                               "keyboard accepted \"9\"",
                               "game name saved to the profile",
                               "flow result 2, choice 0 on screen 101",
                               "screen 103 MPCreateMatchSettingsUI",
                               "create match: row 6",
                               "match settings: level 864AAA76 checked, result 4",
                               "screen 112 MPCreatingMatchUI",
                               "screen 118 MPGameLobbyFactionUI",
                               "level 864AAA76 of D241FEE0, co-op difficulty 1"});
  for (const char* page : {"MPLevelSelectionUI (no page)", "MPGameNameCreateUI (no page)", "DifficultyUI (no page)"})
    EXPECT_EQ(run.log.find(page), std::string::npos) << page;
  EXPECT_EQ(run.log.find("gave up waiting"), std::string::npos) << run.log;
}

}  // namespace
