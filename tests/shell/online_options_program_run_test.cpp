// The program's own walk over the online options against the local
// service, driven by the sample data's pad script "online_options.txt":
// bob signs in with his passcode, switches the voice through the speakers
// on and appears offline; leaving the page stores the changed voice flag in
// his profile; the sign-out question first keeps him signed in, then signs
// him out to the main menu.
#include <gtest/gtest.h>

#include <string>

#include "online/online_service_fixture.h"
#include "shell/program_run_support.h"

namespace {

TEST(OnlineOptionsProgramRun, BobSwitchesHisOptionsStoresTheVoiceFlagAndSignsOut) {
  OnlineServiceRun service;
  ASSERT_TRUE(service.ok());
  const std::string bob_accounts = service.BobFirstAccounts();
  ASSERT_FALSE(bob_accounts.empty());
  ProgramRunSetup bob;
  bob.script_path = GAME_TEST_BINARY_DIR "/data/online_options.txt";
  bob.frames = 680;
  // Paced: the sign-in screens give up on the service after a time.
  bob.paced = true;
  bob.arguments = "--online " + service.Address() + " --online-accounts '" + bob_accounts + "'";
  const ProgramRun run = RunGame("online_options_bob", bob);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"screen 99 MPMainMenuUI",
                               "flow result 2, choice 3 on screen 99",
                               "screen 100 MPOptionsUI",
                               "voice through the speakers on stored in the profile",
                               "flow result 3, choice 0 on screen 100",
                               "screen 99 MPMainMenuUI",
                               "screen 100 MPOptionsUI",
                               "flow result 2, choice 1 on screen 100",
                               "screen 98 MPSignOutConfirmUI",
                               "flow result 3, choice 0 on screen 98",
                               "screen 100 MPOptionsUI",
                               "screen 98 MPSignOutConfirmUI",
                               "flow result 2, choice 0 on screen 98",
                               "screen 19 MainMenuUI"});
  // The voice flag changed once: the profile is written once, on leaving.
  const size_t stored = run.log.find("voice through the speakers on stored in the profile");
  EXPECT_EQ(run.log.find("voice through the speakers", stored + 1), std::string::npos) << run.log;
  for (const char* page : {"MPOptionsUI (no page)", "MPSignOutConfirmUI (no page)"})
    EXPECT_EQ(run.log.find(page), std::string::npos) << page;
  EXPECT_EQ(run.log.find("gave up waiting"), std::string::npos) << run.log;
}

}  // namespace
