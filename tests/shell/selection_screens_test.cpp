// The single-player menu's rules and the handlers of its screens.
#include "shell/selection_screens.h"

#include <string>

#include "app/profile/profile_test_fixture.h"
#include "app/profile/shell_bank.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "screen_handler_fixture.h"

namespace {

// Runs the selection screens' handlers against the shared flow object. A test builds a page with a
// focused row, Run records the presses and calls the handler of one screen number, and the checks
// read the result, the choice and the legend kinds left in the flow. Run clears the result and
// choice but keeps the page, so one ListPage call can serve several runs. The replay tests add a
// signed-in profile whose stored replays the handlers look up and delete, while the menu rule is
// called directly.
TEST(SelectionRules, TheMainMenuSendsThePlayerToTheCachingScreenOnce) {
  const struct {
    int32_t item;
    // 30u << 20 is 31457280 bytes and turns item 0 into choice 6 the first time; exactly 26214400
    // bytes leaves the choice at 0 and the flag unset.
    uint32_t bytes_left;
    bool shown_before;
    uint32_t choice;
    bool shown_after;
  } cases[] = {
      {0, 30u << 20, false, 6, true}, {0, 30u << 20, true, 0, true}, {0, 26214400, false, 0, false},
      {0, 0, false, 0, false},        {1, 30u << 20, false, 1, false}, {5, 0, false, 5, false},
      {6, 0, false, 0, false},        {-1, 0, false, 0, false},
  };
  for (const auto& c : cases) {
    bool shown = c.shown_before;
    EXPECT_EQ(MainMenuChoice(c.item, c.bytes_left, &shown), c.choice) << c.item;
    EXPECT_EQ(shown, c.shown_after) << c.item;
  }
}

class SelectionScreensTest : public ScreenHandlerTest {};

TEST_F(SelectionScreensTest, TheMainMenuQuitsGoesToTheProfilesAndBack) {
  ListPage(7, 6);
  Run(19, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  EXPECT_TRUE(CAppStateManager::Get().QuitRequested());

  ListPage(7, 4);
  Run(19, {kMenuStart});
  EXPECT_EQ(flow_.choice, 4u);
  // Taking row 4 on screen 19 also changes the legend kind of screen 9, whose table value is 13.
  // The fixture's TearDown restores it for later tests.
  EXPECT_EQ(flow_.LegendKindOf(9), 8);

  // With no page there is no focused row, so the 4 below comes from the back press itself.
  flow_.page = nullptr;
  Run(19, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 4u);
}

TEST_F(SelectionScreensTest, ThePlayMenusBackReleasesTheCampaignsBankAndGoesBack) {
  // The bank of a campaign's level is selected.
  ASSERT_TRUE(CCampaignList::Get().AddSingleLevelCampaign("outpost"));
  ShellBankReload(CCampaignList::Get(), CrcStringConst("outpost"), 0, 0);
  ASSERT_EQ(ShellBankCampaign(), CrcStringConst("outpost"));
  ListPage(4, 0);
  Run(42, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
  EXPECT_EQ(ShellBankCampaign(), kNoBankCampaign);
  EXPECT_EQ(ShellBankLevel(), -1);
  // The bank is already released here, and going back must work all the same.
  Run(42, {kMenuBButton});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

TEST_F(SelectionScreensTest, AnEmptyReplayListGoesBackOnAAndIgnoresDelete) {
  ListPage(1, 0);
  Run(52, {kMenuDelete});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_EQ(flow_.LegendKindOf(52), 9);
  Run(52, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultBack);
}

// A signed-in profile holding two replays, under a list page of four rows.
class ReplayListTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  // The replays are stored before the list state is created, and TearDown destroys that state
  // before the profile fixture beneath it goes.
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
    StoreReplays({u"Dawn", u"Dusk"});
    ASSERT_EQ(manager_->GetReplayCount(), 2u);
    state_ = CreateReplayUiState();
  }
  void TearDown() override {
    DestroyReplayUiState();
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
  ReplayUiState* state_ = nullptr;
};

TEST_F(ReplayListTest, RowsPastTheReplaysDoNothingAndTheDeleteQuestionTakesOnlyAListedIndex) {
  state_->selectedIndex = 0;
  // The list has four rows but only replays 0 and 1 exist, so a wrongly accepted row would show up
  // as index 2 or 3.
  for (int row : {2, 3}) {
    SCOPED_TRACE(row);
    ListPage(4, row);
    Run(52, {kMenuAction});
    EXPECT_EQ(flow_.result, kShellResultNothing);
    EXPECT_FALSE(setup_->StartFromRecordingFlag());
    Run(52, {kMenuDelete});
    EXPECT_EQ(flow_.result, kShellResultNothing);
    EXPECT_EQ(state_->selectedIndex, 0u);
  }
  EXPECT_EQ(flow_.LegendKindOf(52), 8);

  // The last replay's row: its level is in no campaign (choice 2); delete
  // selects it.
  ListPage(4, 1);
  Run(52, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  Run(52, {kMenuDelete});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  EXPECT_EQ(state_->selectedIndex, 1u);

  // The name is copied because the record it comes from is deleted below.
  const std::u16string last = manager_->GetReplayRecord(1)->name;
  // Index 2 equals the replay count, one past the last: the question still proceeds, but both
  // replays stay.
  state_->selectedIndex = 2;
  ListPage(3, 1);
  Run(55, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(manager_->GetReplayCount(), 2u);
  state_->selectedIndex = 1;
  Run(55, {kMenuAction});
  EXPECT_EQ(manager_->GetReplayCount(), 1u);
  EXPECT_FALSE(manager_->ReplayExists(last.c_str()));
}

TEST_F(SelectionScreensTest, TheDeleteQuestionProceedsOnBackAndOnItsTwoItems) {
  const struct {
    int focused;
    uint32_t press;
    uint32_t result;
  } cases[] = {{0, kMenuAction, 2}, {1, kMenuAction, 2}, {2, kMenuAction, 0}, {2, kMenuBack, 2}, {0, kMenuBButton, 2}};
  for (const auto& c : cases) {
    // Row 2 answers nothing to the action button, yet back proceeds from that same row.
    ListPage(3, c.focused);
    Run(55, {c.press});
    EXPECT_EQ(flow_.result, c.result) << c.focused << " " << c.press;
  }
}

TEST_F(SelectionScreensTest, TheSaveChecksAskForSpaceAndWaitForTheSave) {
  // Without save storage the 20 blocks are missing.
  Run(47);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 1u);
  Run(48, {kMenuStart});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  // No save runs without a profile manager: the saving screens wait.
  Run(70);
  EXPECT_EQ(flow_.result, kShellResultNothing);
  Run(87);
  EXPECT_EQ(flow_.result, kShellResultNothing);
}

}  // namespace
