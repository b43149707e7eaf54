// The profile and options screens' input handlers, as tables of (screen,
// presses, state) and the outcome the menu latches give.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "platform/fs/drives.h"
#include "screen_handler_fixture.h"
#include "shell/option_screens.h"
#include "shell/profile_option_screens.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

// Each test builds real profiles, places the focus on a list page, runs a screen's handler with
// recorded presses, and then checks the flow's result and choice together with what happened to
// the profiles. Screens are addressed by number: 9 is the profile list, 12 the deletion, 13 the
// creation, 16 the change warning, and 21, 22 and 25 the audio, display and controller pages. The
// screens pass work to each other through shared state, namely the pending name, the remembered
// current name and the create request. Teardown resets the sign-in state, the current screen, the
// drive quota and the pending name before the base fixture goes down.
class ProfileOptionScreensTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
  }
  void TearDown() override {
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    CUIManager::Get().current_screen = 0;
    platform::Drives().SetQuota('U', 0);
    PendingProfileName().Assign(u"");
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
  // `count` listed profiles "P1" ... and the profile list shown with the
  // first one current.
  void MakeProfiles(int count) {
    // The suffix is a letter counted from A: i = 1 gives "PA", 2 gives "PB" and 17 gives "PQ".
    for (int i = 1; i <= count; ++i) {
      const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'A' + i - 1));
      MakeProfile(name.c_str());
    }
    ASSERT_EQ(manager_->GetProfileCount(), static_cast<uint32_t>(count));
    manager_->SelectProfile(0);
    // Remembers "PA" as the name to return to; the change warning restores it when the player
    // backs out.
    manager_->SnapshotCurrentName();
  }
  // Runs screen 9 as the UI manager's current screen.
  void RunOn(uint32_t screen, std::initializer_list<uint32_t> presses) {
    CUIManager::Get().current_screen = screen;
    Run(screen, presses);
  }
};

struct SelectionCase {
  const char* what;
  int profiles;
  bool little_space;
  // Item 0 is the entry for a new profile, and item n stands for profile n - 1, so focus 2 means
  // "PB".
  int focus;
  // The legend carries both the way the screen was entered and the kind of entry in focus. From
  // the main menu it is 8 on a profile and 9 on the new entry; at start-up it is 13 and 10. The
  // handler corrects it to the focus while keeping the way of entry: 13 with focus 0 becomes 10.
  int32_t legend;
  std::vector<uint32_t> presses;
  bool signed_in;
  bool invitation;
  uint32_t result;
  uint32_t choice;
  int32_t legend_after;
};

// The rows also fix which check wins. With 17 profiles and little space the answer is 1, for the
// full list, not 7, for the missing space. An invitation gives 5 only while signed in; signed out,
// the same press is an ordinary change of profile, 6.
const SelectionCase kSelectionCases[] = {
    {"17 profiles: the list is full", 17, true, 0, 8, {kMenuAction}, false, false, kShellResultProceed, 1, 9},
    {"16 and no space", 16, true, 0, 8, {kMenuStart}, false, false, kShellResultProceed, 7, 9},
    {"room for one more", 2, false, 0, 13, {kMenuAction}, false, false, kShellResultProceed, 0, 10},
    {"the current one", 2, false, 1, 9, {kMenuAction}, false, false, kShellResultProceed, 3, 8},
    {"another one", 2, false, 2, 8, {kMenuAction}, false, false, kShellResultProceed, 6, 8},
    {"an invitation waits", 2, false, 2, 8, {kMenuAction}, true, true, kShellResultProceed, 5, 8},
    {"an invitation, signed out", 2, false, 2, 8, {kMenuAction}, false, true, kShellResultProceed, 6, 8},
    {"BACK from the main menu", 2, false, 1, 8, {kMenuBack}, false, false, kShellResultProceed, 3, 8},
    {"B from the main menu", 2, false, 0, 9, {kMenuBButton}, false, false, kShellResultProceed, 3, 9},
    // At start-up BACK is ignored and A is not looked at in that frame.
    {"BACK at start-up", 2, false, 1, 13, {kMenuBack, kMenuAction}, false, false, kShellResultNothing, 0, 13},
    {"B at start-up on the new entry", 2, false, 0, 10, {kMenuBButton}, false, false, kShellResultNothing, 0, 10},
    {"MENU_DELETE on the new entry", 2, false, 0, 8, {kMenuDelete}, false, false, kShellResultNothing, 0, 9},
    {"MENU_DELETE on a profile", 2, false, 2, 8, {kMenuDelete}, false, false, kShellResultProceed, 2, 8},
};

class ProfileSelectionTest : public ProfileOptionScreensTest,
                             public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ProfileSelectionTest, AnswersByEntryListAndLegend) {
  const SelectionCase& c = GetParam();
  MakeProfiles(c.profiles);
  // The quota is set after the profiles exist, so it limits only what the handler sees and not the
  // setup.
  if (c.little_space) platform::Drives().SetQuota('U', 16384u * 100u);
  COnlineManager::Get().sign_in.state = c.signed_in ? COnlineSignIn::kSignedIn : COnlineSignIn::kSignedOut;
  CShellData::Get().SetFlag(kShellFlagInvitationAccepted, c.invitation);
  flow_.SetLegendKindOf(9, c.legend);
  // One item more than there are profiles, for the new entry at the top.
  ListPage(c.profiles + 1, c.focus);
  CUIManager::Get().current_screen = 9;
  // The presses are held in a vector, which RunOn's initializer_list cannot take, so its steps are
  // written out here.
  latches_->Reset();
  for (uint32_t code : c.presses) latches_->RecordPress(code);
  Clear();
  flow_.page = page_.get();
  flow_.screen = 9;
  flow_.HandleProfileOptionsScreen();
  EXPECT_EQ(flow_.result, c.result);
  EXPECT_EQ(flow_.choice, c.choice);
  EXPECT_EQ(flow_.LegendKindOf(9), c.legend_after);
  if (c.choice == 5) {
    // Taking up the invitation uses up the flag, so it cannot be answered a second time.
    EXPECT_FALSE(CShellData::Get().Flag(kShellFlagInvitationAccepted));
  }
  if (c.choice == 2) {
    // The focused name is handed on in the pending name, which is where the deletion screen looks
    // for its target.
    EXPECT_TRUE(PendingProfileName().Equals(u"PB"));
  }
  if (c.choice == 6) {
    EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"PB"));
  }
}

INSTANTIATE_TEST_SUITE_P(ProfileScreen, ProfileSelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so everything else is dropped: "B from the main menu" becomes
                           // "Bfromthemainmenu". Descriptions must still differ after that, since
                           // duplicate names are rejected.
                           for (const char* c = info.param.what; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(ProfileOptionScreensTest, APickedProfileThatCannotBeReadGivesFourAndKeepsThePreviousOne) {
  MakeProfiles(2);
  // Damage the second profile's file.
  const std::string file = ContainerFile(u"PB", kProfileFileName);
  ASSERT_FALSE(file.empty());
  // Truncating replaces the whole content, so the profile is still listed but its file can no
  // longer be read.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "damaged";
  ListPage(3, 2);
  RunOn(9, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 4u);
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"PA"));
}

TEST_F(ProfileOptionScreensTest, CreationRefusesANameListedInAnotherCaseAndMakesANewOne) {
  MakeProfiles(1);
  struct Case {
    const char16_t* typed;
    uint32_t choice;
    // The counts build on each other, so the order of the rows matters: "abc" raises the count to
    // 2, and "ABC" is then refused because of it.
    uint32_t count_after;
  } cases[] = {
      {u"pa", 0, 1},   // "PA" is listed: the case of A to Z does not count
      {u"", 0, 1},     // no name
      {u"a\tb", 0, 1}, // a control character cannot name a container
      {u"a/b", 0, 1},  // nor a path part
      {u"..", 0, 1},   // nor a leading dot
      {u" x", 0, 1},   // nor a leading space
      {u"a?", 0, 1},   // nor a character the save storage refuses
      {u"abc", 1, 2},
      {u"ABC", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
    ASSERT_TRUE(manager_->PrepareNewProfile());
    FixedTextOps<char16_t>::Assign(GetProfileNameText(), kProfileNameTextCapacity, c.typed);
    // With a request pending, the handler answers with choice 1 for a profile made or 0 for a
    // refusal, and clears the request either way. The same BACK press without a request, after the
    // loop, leaves the screen instead.
    manager_->SetCreateRequest(true);
    RunOn(13, {kMenuBack});
    EXPECT_EQ(flow_.result, kShellResultProceed);
    EXPECT_EQ(flow_.choice, c.choice);
    EXPECT_FALSE(manager_->IsCreateRequested());
    EXPECT_EQ(manager_->GetProfileCount(), c.count_after);
  }
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"abc"));
  // Without a request BACK leaves.
  RunOn(13, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(ProfileOptionScreensTest, DeletionHappensOnlyOnTheConfirmationsSecondItem) {
  MakeProfiles(3);
  struct Case {
    int focus;
    uint32_t press;
    // Item 1 confirms, but only together with a confirming press: BACK and B on it keep all three
    // profiles. The deleting row comes last because the earlier ones need "PC" to exist.
    uint32_t count_after;
  } cases[] = {{0, kMenuAction, 3}, {1, kMenuBack, 3}, {1, kMenuBButton, 3}, {1, kMenuStart, 2}};
  for (const Case& c : cases) {
    PendingProfileName().Assign(u"PC");
    ListPage(2, c.focus);
    RunOn(12, {c.press});
    EXPECT_EQ(flow_.result, kShellResultProceed);
    EXPECT_EQ(manager_->GetProfileCount(), c.count_after);
  }
  EXPECT_FALSE(manager_->ContainsProfileName(u"PC"));
}

TEST_F(ProfileOptionScreensTest, BackingOutOfTheChangeWarningRestoresTheRememberedProfile) {
  MakeProfiles(2);  // "PA" current and remembered
  // Only the selection moves to "PB"; the remembered name stays "PA". Accepting keeps "PB" and
  // must not touch the remembered name, since the second run still returns to it.
  manager_->SelectProfile(1);
  RunOn(16, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"PB"));
  RunOn(16, {kMenuBButton});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_TRUE(manager_->CurrentProfileName().Equals(u"PA"));
}

TEST_F(ProfileOptionScreensTest, OptionPagesResetAtOnceAndStoreOnlyWhenLeft) {
  MakeProfiles(1);
  // The profile is new, so its stored volume doubles as the default value that the reset must
  // bring back.
  const float stored_music = manager_->GetAudioOptions()->musicVolume;
  CurrentAudioOptions().musicVolume = 0.3f;
  // BACK stores the page's record.
  RunOn(21, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
  EXPECT_FLOAT_EQ(manager_->GetAudioOptions()->musicVolume, 0.3f);
  // MENU_DELETE resets the current values, the profile keeps its own, and
  // B is not looked at in that frame.
  RunOn(21, {kMenuDelete, kMenuBButton});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_FLOAT_EQ(CurrentAudioOptions().musicVolume, stored_music);
  EXPECT_FLOAT_EQ(manager_->GetAudioOptions()->musicVolume, 0.3f);
  RunOn(21, {kMenuBButton});
  // Only leaving the page writes the reset value: the profile held 0.3 through the reset, and this
  // B press replaces it with the default.
  EXPECT_FLOAT_EQ(manager_->GetAudioOptions()->musicVolume, stored_music);
  // The display page the same way.
  CurrentVideoOptions().brightness = 200;
  RunOn(22, {kMenuBButton});
  EXPECT_EQ(flow_.result, kShellResultBack);
  EXPECT_EQ(manager_->GetOptions()->video.brightness, 200u);
}

TEST_F(ProfileOptionScreensTest, TheControllerPageConfirmsOnlyOnItsFirstItem) {
  MakeProfiles(1);
  struct Case {
    int focus;
    uint32_t press;
    uint32_t result;
  } cases[] = {{0, kMenuAction, kShellResultProceed},
               {0, kMenuStart, kShellResultProceed},
               {1, kMenuAction, kShellResultNothing},
               {2, kMenuStart, kShellResultNothing},
               {1, kMenuBack, kShellResultBack},
               {0, kMenuDelete, kShellResultNothing}};
  for (const Case& c : cases) {
    ListPage(3, c.focus);
    RunOn(25, {c.press});
    EXPECT_EQ(flow_.result, c.result) << c.focus << " " << c.press;
    // The choice is 0 in every row, so the result alone tells confirming, leaving and staying
    // apart.
    EXPECT_EQ(flow_.choice, 0u);
  }
  // Leaving stores the current settings word.
  CurrentControllerSettings() = 0x5;
  RunOn(25, {kMenuBButton});
  // Word gives the stored controller options as one number, which can be compared directly with
  // the current settings.
  EXPECT_EQ(manager_->GetControllerOptions()->Word(), 0x5u);
}

}  // namespace
