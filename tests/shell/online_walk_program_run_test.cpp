// The program's own run of the online screens against the local service,
// driven by the sample data's pad script "online_walk.txt": alice invites
// bob first; bob's game then walks the multiplayer menu into the stored
// accounts, picks bob, enters a wrong passcode (the wrong-passcode page and
// the sign-in failed banner), then the right one; the sign-in runs, the
// signed-in banner and the online menu show, and alice's invitation raises
// its notice icon, in the front end and, after the play menu starts the
// first level, in the level's right-hand column. The walk waits for the
// online menu and the icon before it leaves, so the run keeps its steps on
// a loaded machine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "online/online_service_fixture.h"
#include "platform/online/account_store.h"
#include "shell/program_run_support.h"

namespace {

TEST(OnlineWalkProgramRun, BobPicksHisAccountEntersHisPasscodeAndSeesTheInvitationNotice) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string online = "--online " + service.Address() + " --online-accounts '" + service.Accounts() + "'";
  ProgramRunSetup alice;
  // Her pad does nothing but wait: for her sign-in before she lists her
  // friends, and for the service's list before she invites bob.
  alice.script =
      "1 0 insert\n"
      "30 0 wait online: alice signed in\n"
      "50 0 wait online: friend list:\n";
  alice.frames = 80;
  alice.consoles = {"10:Online.SignIn alice", "40:Online.Friends", "60:Online.Invite bob"};
  alice.arguments = online;
  const ProgramRun invited = RunGame("online_walk_alice", alice);
  ASSERT_TRUE(invited.exited_cleanly) << invited.log;
  ExpectStepsInOrder(invited.log, {"online: alice signed in", "input script: frame 30 waited",
                                   "input script: frame 50 waited", "online: game invitation sent to bob"});
  ExpectStepsInOrder(invited.log, {"online: friend list:", "input script: frame 50 waited"});

  // Bob's console keeps his account first: its automatic sign-in stops at
  // his passcode.
  const std::string bob_accounts = service.BobFirstAccounts();
  ASSERT_FALSE(bob_accounts.empty());

  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/online_walk.txt";
  bob.frames = 820;
  // Paced: the sign-in screens give up on the service after a time, which
  // an unpaced run's clock would pass in a moment of a loaded machine.
  bob.paced = true;
  bob.consoles = {"810:Shell.Overlay"};
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "'";
  const ProgramRun run = RunGame("online_walk_bob", bob);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "the stored account asks for its passcode",
                                  "overlay: sign-in failed banner (state 4)",
                                  "overlay: status line sign-in failed \"Not signed in: the account needs its passcode\"",
                                  "screen 57 MultiplayerUI",
                                  "screen 92 MPChooseAccountsUI",
                                  "overlay: banner \"Signed in as bob\" (state 2)",
                                  "account \"bob\" chosen: its passcode is asked for",
                                  "screen 93 ConsolePasscodeEntryUI",
                                  "passcode: 4 of 4 button(s) entered",
                                  "passcode of \"bob\": wrong (result 5)",
                                  "screen 94 ConsolePasscodeInvalidUI",
                                  // the automatic sign-in asked for the passcode
                                  "overlay: sign-in failed banner (state 4)",
                                  "screen 93 ConsolePasscodeEntryUI",
                                  "passcode of \"bob\": right, sign-in started",
                                  "screen 95 MPLoggingInUI",
                                  "online: bob signed in",
                                  "overlay: status line signed in \"Signed in as bob\"",
                                  "screen 99 MPMainMenuUI",
                                  "overlay: game-invitation icon shown at (120, 50)",
                                  // the walk goes on once both are shown
                                  "poll(s) for \"overlay: game-invitation icon shown\"",
                                  "screen 58 LevelLoadingUI",
                                  "overlay: icons placed for the level",
                                  "Shell.Overlay: icon game invitation at (568, 290) shown",
                              });
  // The invitation's notice follows the sign-in's answer from the service, so
  // it may come in the same frame as the online menu, before or after its
  // screen line; it always comes before its icon is shown.
  ExpectStepsInOrder(run.log, {
                                  "online: bob signed in",
                                  "notice: game invitation (1 waiting)",
                                  "overlay: game-invitation icon shown at (120, 50)",
                              });
  EXPECT_EQ(run.log.find("stand-in: CStatusDisplay"), std::string::npos);
}

}  // namespace
