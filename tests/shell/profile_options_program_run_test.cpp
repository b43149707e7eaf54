// The program's own runs of the profile and options screens, driven by the
// sample data's pad scripts "profiles.txt" and "profiles_again.txt" on one
// save storage: the first run makes the profiles "KVL" and "9" and changes
// KVL's music and brightness; the second, after a restart, picks KVL again
// (its options come back), deletes "9" through the confirmation and backs
// out to the main menu. "UI.Walk" then lists the screens with their
// handlers and pages: none on the least handler, and the option,
// multiplayer and online pages in the sample menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "program_run_support.h"

namespace {

void ExpectInOrder(const std::string& log, std::initializer_list<const char*> steps) {
  size_t at = 0;
  for (const char* step : steps) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" in order:\n" << log;
    ++at;
  }
}

TEST(ProfileOptionsProgramRun, ProfilesMadePickedAndDeletedKeepTheirOptionsOverARestart) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("profile_options_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  ProgramRunSetup first;
  first.home = home;
  first.script_path = GAME_TEST_BINARY_DIR "/data/profiles.txt";
  first.frames = 420;
  const ProgramRun made = RunGame("profile_options_run", first);
  ProgramRunSetup second = first;
  second.script_path = GAME_TEST_BINARY_DIR "/data/profiles_again.txt";
  second.frames = 300;
  second.consoles = {"260:UI.Walk"};
  const ProgramRun again = RunGame("profile_options_run", second);
  bool nine_left = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "data"))
    if (entry.is_regular_file() && entry.path().filename() == "Profile" &&
        std::filesystem::file_size(entry.path()) > 24) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The name field, wide, at offset 22.
      if (image.compare(22, 4, std::string("9\0\0\0", 4)) == 0) nine_left = true;
    }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(made.exited_cleanly) << made.log;
  ASSERT_TRUE(again.exited_cleanly) << again.log;

  ExpectInOrder(made.log, {
                              "screen 9 ProfileSelectionUI, state 17",
                              "profile KVL created",
                              "screen 21 AudioOptionsUI, state 97",
                              "music 0.80",
                              "audio options stored in the profile",
                              "brightness 237",
                              "video options stored in the profile",
                              "screen 19 MainMenuUI, state 26",
                              "screen 9 ProfileSelectionUI, state 17",
                              "keyboard accepted \"9\"",
                              "profile 9 created",
                              "screen 16 ProfileChangeWarningUI",
                              "screen 19 MainMenuUI, state 26",
                          });
  ExpectInOrder(again.log, {
                               "screen 9 ProfileSelectionUI, state 17",
                               // KVL's own options, found again in its save
                               "audio options applied: effects 1.00, music 0.80",
                               "profile KVL picked (choice 6)",
                               "screen 16 ProfileChangeWarningUI, state 19",
                               "screen 19 MainMenuUI, state 26",
                               "screen 9 ProfileSelectionUI, state 17",
                               "flow result 2, choice 2 on screen 9",
                               "screen 12 ProfileDeleteConfirmUI, state 23",
                               "profile 9 deleted",
                               "screen 9 ProfileSelectionUI, state 17",
                               "flow result 2, choice 3 on screen 9",
                               "screen 19 MainMenuUI, state 26",
                               "UI.Walk: screen 9 ProfileSelectionUI: profile/options, page in menu.ui",
                               "UI.Walk: screen 12 ProfileDeleteConfirmUI: profile/options, page in menu.ui",
                               "UI.Walk: screen 99 MPMainMenuUI: multiplayer",
                           });
  EXPECT_EQ(again.log.find("UI.Walk: screen 21 AudioOptionsUI: profile/options (least handler)"), std::string::npos);
  EXPECT_NE(again.log.find(" screen(s), 0 on the least handler, "), std::string::npos) << again.log;
  // The option, multiplayer and online pages of the sample menus.
  for (const char* walked : {"screen 25 ControllerOptionsUI: profile/options", "screen 26 ControllerSetUpUI: back only",
                             "screen 98 MPSignOutConfirmUI: multiplayer", "screen 100 MPOptionsUI: multiplayer",
                             "screen 101 MPGameNameCreateUI: multiplayer", "screen 115 MPLevelSelectionUI: multiplayer",
                             "screen 133 MPMatchExitConfirmationUI: multiplayer",
                             "screen 143 FriendsRemoveConfirmUI: online", "screen 144 FriendsBlockConfirmUI: online",
                             "screen 150 RecentPlayersFeedbackUI: online", "screen 151 RPFeedbackConfirmationUI: online",
                             "screen 160 FRPAttachMsgUI: online", "screen 162 FRPVoiceMessagePostRecordingUI: online",
                             "screen 165 MessageFeedback: online"})
    EXPECT_NE(again.log.find(std::string("UI.Walk: ") + walked + ", page in menu.ui"), std::string::npos) << walked;
  EXPECT_FALSE(nine_left) << "the deleted profile's container is still there";
}

}  // namespace
