// The program's own walk of a friend's removal against the local service,
// driven by the sample data's pad script "friend_remove.txt": bob opens
// what may be done with alice and asks to remove her; keeping her on the
// question goes back to the menu and leaves her listed; the second time
// he confirms, and the service's friend list no longer holds her.
#include <gtest/gtest.h>

#include <string>

#include "online/online_service_fixture.h"
#include "shell/program_run_support.h"

namespace {

TEST(FriendRemoveProgramRun, BobKeepsAliceOnceThenRemovesHerFromHisFriends) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string bob_accounts = service.BobFirstAccounts();
  ASSERT_FALSE(bob_accounts.empty());
  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/friend_remove.txt";
  bob.frames = 760;
  // Paced: the sign-in screens give up on the service after a time.
  bob.paced = true;
  bob.consoles = {"600:Online.Friends", "740:Online.Friends"};
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "'";
  const ProgramRun run = RunGame("friend_remove_bob", bob);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"online: bob signed in",
                               "screen 140 FriendsListUI",
                               "screen 142 FriendsActionUI",
                               "screen 143 FriendsRemoveConfirmUI",
                               "flow result 3, choice 0 on screen 143",
                               "screen 142 FriendsActionUI",
                               "screen 143 FriendsRemoveConfirmUI",
                               "flow result 2, choice 0 on screen 143"});
  // Kept at first, gone after the confirmation.
  ExpectStepsInOrder(run.log, {"flow result 3, choice 0 on screen 143", "bob has 1 friend(s)",
                               "flow result 2, choice 0 on screen 143", "bob has 0 friend(s)"});
  EXPECT_EQ(run.log.find("FriendsRemoveConfirmUI (no page)"), std::string::npos);
  EXPECT_EQ(run.log.find("gave up waiting"), std::string::npos) << run.log;
}

}  // namespace
