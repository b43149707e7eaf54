// The program's own run of the leaderboard screens against the local service
// with its board fixtures, driven by the sample data's pad script
// "leaderboards.txt": bob signs in with his passcode, opens the leaderboards
// from the online menu, picks the second campaign, whose board lists the
// service's ten rows; the fourth entry's detail shows; the filter lists all
// players from the bottom, then bob's friends, none of whom has a row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "online/online_service_fixture.h"
#include "platform/online/account_store.h"
#include "shell/program_run_support.h"

namespace {

TEST(LeaderBoardsProgramRun, BobPagesTheSecondCampaignsBoardAndFiltersIt) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  ASSERT_TRUE(service.AddBoardFixtures());
  // Bob's console keeps his account first.
  const std::string bob_accounts = service.BobFirstAccounts();
  ASSERT_FALSE(bob_accounts.empty());

  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/leaderboards.txt";
  bob.frames = 1000;
  // The service answers a page at most every 1.2 s: the screens wait in
  // real time.
  bob.paced = true;
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "'";
  const ProgramRun run = RunGame("leaderboards_bob", bob);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  std::vector<std::string> steps = {
      "online: bob signed in",
      "screen 99 MPMainMenuUI",
      "screen 195 LeaderBoardsCampaignSelectionUI",
      "leaderboard 2 of campaign",
      "screen 128 LeaderBoardsAccessUI",
      "screen 196 LeaderBoardsDisplayListUI",
      // bob has no row: he may not look around himself
      "leaderboard 2: local rank -1",
  };
  for (int r = 1; r <= 10; ++r) {
    char row[64];
    std::snprintf(row, sizeof row, "leaderboard row %d: rank %d, ranked-%02d", r, r, r);
    steps.push_back(row);
  }
  for (const char* step : {
           "leaderboard 2: 10 row(s) listed from rank 1 of 10, cursor on entry 0",
           "screen 197 LeaderBoardsPlayerInfoUI",
           "leaderboard player ranked-04: rank 4, 0 feat(s)",
           "screen 196 LeaderBoardsDisplayListUI",
           "leaderboard 2: 10 row(s) listed from rank 1 of 10, cursor on entry 3",
           "screen 198 LeaderBoardsFilterUI",
           "leaderboard filter applied: scope 0, filter 2",
           "screen 196 LeaderBoardsDisplayListUI",
           "leaderboard row 10: rank 10, ranked-10",
           "leaderboard 2: 10 row(s) listed from rank 1 of 10",
           "screen 198 LeaderBoardsFilterUI",
           "leaderboard filter applied: scope 1, filter 2",
           "screen 196 LeaderBoardsDisplayListUI",
           "leaderboard 2: 0 row(s) listed",
       })
    steps.push_back(step);
  std::vector<const char*> texts;
  for (const std::string& step : steps) texts.push_back(step.c_str());
  ExpectStepsInOrder(run.log, texts);
  // The pages came from the service: the top page, the last page asked by
  // the board's size, and the friends' rows.
  const std::string log = service.Log();
  EXPECT_NE(log.find("bob: leaderboard 2 page from rank 1: 10 row(s) of 10"), std::string::npos) << log;
  EXPECT_EQ(run.log.find("stand-in: CLeaderBoardView"), std::string::npos);
}

}  // namespace
