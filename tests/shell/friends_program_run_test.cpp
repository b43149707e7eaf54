// The program's own run of the friends screens against the local service,
// driven by the sample data's pad script "friends.txt": bob signs in with
// his passcode, calls his friends over the online menu, where alice
// (offline) is listed with her status line; her action menu offers what a
// plain friend allows; the left trigger moves to the recent players, who
// list carol, whom bob met in a recent game; bob sends her a friend
// request, which the service records as his, and the menu then offers to
// withdraw it. Where a press needs the service's answer, the walk waits
// for the line that shows it, so the run keeps its steps on a loaded machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "online/online_service_fixture.h"
#include "platform/online/account_store.h"
#include "shell/program_run_support.h"

namespace {

TEST(FriendsProgramRun, BobSeesAliceAmongHisFriendsAndSendsCarolARequestFromTheRecentPlayers) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  // Bob's console keeps his account first.
  std::vector<platform::StoredAccount> accounts;
  const std::string bob_accounts = service.BobFirstAccounts(&accounts);
  ASSERT_FALSE(bob_accounts.empty());
  ASSERT_GE(accounts.size(), 3u);
  ASSERT_STREQ(accounts[2].name, "carol");
  const platform::StoredAccount carol = accounts[2];

  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/friends.txt";
  bob.frames = 820;
  // Paced: the sign-in screens give up on the service after a time, which
  // an unpaced run's clock would pass in a moment of a loaded machine.
  bob.paced = true;
  // Carol played in bob's last online game: she is added once bob is signed
  // in (his sign-in reads his own recent players), before the walk turns to
  // them at frame 600.
  char met[96];
  std::snprintf(met, sizeof met, "580:Shell.RecentPlayers add carol %llu %u",
                static_cast<unsigned long long>(carol.user_id), carol.user_flags);
  bob.consoles = {met, "800:Shell.RecentPlayers", "805:Online.Friends"};
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "'";
  const ProgramRun run = RunGame("friends_bob", bob);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "passcode of \"bob\": right, sign-in started",
                                  "online: bob signed in",
                                  "screen 99 MPMainMenuUI",
                                  "input script: frame 440 waited",
                                  "screen 140 FriendsListUI",
                                  "friends list: 1 friend(s), 1 named; row 0 focused: \"alice is offline\"",
                                  "input script: frame 500 waited",
                                  "screen 142 FriendsActionUI",
                                  "friend action menu: friend 0, \"alice is offline\"",
                                  "screen 140 FriendsListUI",
                                  "Shell.RecentPlayers: 0: carol",
                                  "screen 148 RecentPlayersListUI",
                                  "recent players: 1 listed, row 0: carol",
                                  "screen 149 RecentPlayersActionUI",
                                  "recent player action menu: carol, item 0 focused",
                                  "recent player action menu: carol, item 1 focused",
                                  "input script: frame 720 waited",
                                  "Shell.RecentPlayers: 0: carol",
                              });
  EXPECT_EQ(run.log.find("stand-in: CUIManager::friend_copy"), std::string::npos);
  // The request went out as bob's, to carol.
  EXPECT_NE(LinesHolding(run.log, {"friend 1: carol"}).find("request-sent"), std::string::npos) << run.log;
}

}  // namespace

namespace {

TEST(FriendsProgramRun, AliceAcceptsCarolsFriendRequestFromHerFriendsScreen) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  ProgramRunSetup alice;
  alice.script_path = GAME_TEST_BINARY_DIR "/data/friends_accept.txt";
  alice.frames = 620;
  // Paced: the sign-in screens give up on the service after a time, which
  // an unpaced run's clock would pass in a moment of a loaded machine.
  alice.paced = true;
  alice.consoles = {"610:Online.Friends"};
  alice.arguments = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  const ProgramRun run = RunGame("friends_alice", alice);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "online: alice signed in",
                                  "notice: friend request (1 waiting)",
                                  "screen 19 MainMenuUI",
                                  "input script: frame 420 waited",
                                  "screen 140 FriendsListUI",
                                  "friends list: 2 friend(s), 2 named; row 0 focused: \"bob is offline\"",
                                  "input script: frame 470 waited",
                                  "friends list: 2 friend(s), 2 named; row 1 focused: \"carol is offline\"",
                                  "screen 142 FriendsActionUI",
                                  "friend action menu: friend 1, \"carol is offline\"",
                                  // the list opened afresh starts at its first friend
                                  "screen 140 FriendsListUI",
                                  "friends list: 2 friend(s), 2 named; row 0 focused: \"bob is offline\"",
                                  "friend 1: carol (state 0x00000000: offline)",
                              });
  // The service took the answer as alice's.
  EXPECT_EQ(LinesHolding(run.log, {"friend 1: carol"}).find("request-received"), std::string::npos) << run.log;
}

}  // namespace
