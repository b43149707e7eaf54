// The multiplayer, in-match and leaderboard screens' input handlers, as a
// table of (screen, focus, presses, state) and the outcome the menu latches
// give, and the leaderboard request the board screens fill.
#include <gtest/gtest.h>

#include <vector>

#include "app/profile/profile_test_fixture.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "screen_handler_fixture.h"
#include "shell/leaderboard_view.h"
#include "shell/match_options.h"
#include "shell/online_screen_stand_ins.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

// Plays single frames of input against the multiplayer, in-match and board screens by calling
// HandleMultiplayerScreen() directly. RunWith() sets up the page, focus, screen and presses, makes
// one handler call and leaves the answer in flow_.result and flow_.choice. The table test makes
// one such call per row, while the later tests chain calls to follow what a handler leaves in the
// profile, the lists and the board view. That state lives in shared singletons, so a test sets
// what its screen reads before RunWith().
class MpScreenInputTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  // These singletons outlive the fixture, so a count or flag left behind would change the next
  // test's answers. The start rank goes back to 1, not 0, because ranks count from one.
  void TearDown() override {
    CNetSession::Get().host_flag = 0;
    CNetSession::Get().session_list.Clear();
    COnlineManager::Get().custom_match.result_count = 0;
    COnlineManager::Get().stats.flags = 0;
    COnlineManager::Get().stats.start_rank = 1;
    CLeaderBoardView::Get().Reset();
    CUIManager::Get().match_byte = 0;
    CCampaignList::Get().SetFlagA(0);
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
  // Old presses are dropped before the new ones are recorded, because tests call this repeatedly
  // and a press of the first call must not answer the second. All presses share one frame, so a
  // row with two codes shows which one the handler prefers.
  void RunWith(uint32_t screen, int items, int focus, const std::vector<uint32_t>& presses) {
    if (items > 0) ListPage(items, focus);
    CUIManager::Get().current_screen = screen;
    latches_->Reset();
    for (uint32_t code : presses) latches_->RecordPress(code);
    Clear();
    // With no items the handler gets a null page, not a list that an earlier call may have left in
    // page_.
    flow_.page = items > 0 ? page_.get() : nullptr;
    flow_.screen = screen;
    flow_.HandleMultiplayerScreen();
  }
};

// Rows are filled by position, so a field inserted here shifts the values of every row.
struct MpCase {
  const char* what;
  uint32_t screen;
  int items;  // rows of the page's list; 0 for no page
  int focus;
  std::vector<uint32_t> presses;
  // State: host flag, found games, settings-confirmed bit, campaign chosen.
  bool host;
  // Goes to the session count on screen 104 and to the CustomMatch result count on 109; elsewhere
  // both are 0.
  uint32_t found;
  bool confirmed;
  bool campaign_chosen;
  uint32_t result;
  // On the game lists a picked row comes back as (row + 1) << 16: row 0 gives 65536 and row 3
  // gives 4 * 65536 = 262144. That keeps it apart from the LAN list's 0 for delete and 1 for
  // refresh.
  uint32_t choice;
};

// Several rows differ in one input to pin down what decides the answer. LAN row 3 is accepted with
// 5 games found and refused with 3, where the last valid row is 2. Delete pressed together with
// ACTION on row 1 gives 0, not 131072, so delete wins. On create-settings row 2 the confirmed bit
// swallows the BACK press, which goes back without it.
const MpCase kMpCases[] = {
    {"sign-out: item 0 goes back", 98, 3, 0, {kMenuAction}, false, 0, false, false, kShellResultBack, 0},
    {"sign-out: item 1 signs out", 98, 3, 1, {kMenuStart}, true, 0, false, false, kShellResultProceed, 0},
    {"sign-out: item 2 nothing", 98, 3, 2, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"sign-out: back", 98, 3, 2, {kMenuBButton}, false, 0, false, false, kShellResultBack, 0},
    {"match exit: host leaves", 133, 2, 1, {kMenuAction}, true, 0, false, false, kShellResultProceed, 1},
    {"match exit: guest leaves", 145, 2, 1, {kMenuAction}, false, 0, false, false, kShellResultProceed, 0},
    {"main menu item 2", 99, 7, 2, {kMenuAction}, false, 0, false, false, kShellResultProceed, 1},
    {"main menu item 5", 99, 7, 5, {kMenuAction}, false, 0, false, false, kShellResultProceed, 5},
    {"main menu item 6", 99, 7, 6, {kMenuStart}, false, 0, false, false, kShellResultProceed, 4},
    {"main menu back", 99, 7, 6, {kMenuBack}, false, 0, false, false, kShellResultBack, 0},
    {"options item 0 calls", 100, 4, 0, {kMenuAction}, false, 0, false, false, kShellResultCall, 5},
    {"options item 1", 100, 4, 1, {kMenuAction}, false, 0, false, false, kShellResultProceed, 1},
    {"options item 3 no result", 100, 4, 3, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"game name: back", 101, 0, 0, {kMenuBack}, false, 0, false, false, kShellResultBack, 0},
    {"custom match settings item 0", 102, 5, 0, {kMenuAction}, false, 0, false, false, kShellResultProceed, 1},
    {"custom match settings last item", 102, 5, 4, {kMenuAction}, false, 0, false, false, kShellResultProceed, 0},
    {"custom match settings middle", 102, 5, 2, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"create settings row 4", 103, 7, 4, {}, false, 0, true, false, kShellResultProceed, 1},
    {"create settings row 5", 103, 7, 5, {}, false, 0, true, false, kShellResultProceed, 2},
    {"create settings row 6", 103, 7, 6, {}, false, 0, true, false, kShellResultProceed, 0},
    {"create settings row 2 cleared", 103, 7, 2, {kMenuBack}, false, 0, true, false, kShellResultNothing, 0},
    {"create settings back", 103, 7, 2, {kMenuBack}, false, 0, false, false, kShellResultBack, 0},
    {"lan list row 3", 104, 5, 3, {kMenuAction}, false, 5, false, false, kShellResultProceed, 262144},
    {"lan list row past the count", 104, 5, 3, {kMenuAction}, false, 3, false, false, kShellResultNothing, 0},
    {"lan list empty", 104, 5, 0, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"lan list delete first", 104, 5, 1, {kMenuDelete, kMenuAction}, false, 4, false, false, kShellResultProceed, 0},
    {"lan list refresh", 104, 5, 1, {kMenuRefresh}, false, 4, false, false, kShellResultProceed, 1},
    {"custom match list row 0", 109, 5, 0, {kMenuStart}, false, 2, false, false, kShellResultProceed, 65536},
    {"custom match list no delete", 109, 5, 0, {kMenuDelete}, false, 2, false, false, kShellResultNothing, 0},
    {"mp level: not versus", 115, 3, 0, {}, false, 0, false, true, kShellResultProceed, 1},
    {"custom match level", 117, 3, 0, {}, false, 0, false, true, kShellResultProceed, 0},
    {"mp level: back", 115, 3, 0, {kMenuBack}, false, 0, false, false, kShellResultBack, 0},
    {"co-op difficulty chosen goes back", 116, 3, 2, {kMenuAction}, false, 0, false, false, kShellResultBack, 0},
    {"in-match menu without page", 135, 0, 0, {}, false, 0, false, false, kShellResultProceed, 0},
    {"in-match menu START resumes", 135, 6, 3, {kMenuStart}, false, 0, false, false, kShellResultProceed, 0},
    {"in-match menu item 2 calls", 135, 6, 2, {kMenuAction}, false, 0, false, false, kShellResultCall, 5},
    {"in-match menu item 3", 135, 6, 3, {kMenuAction}, false, 0, false, false, kShellResultProceed, 1},
    {"in-match menu item 4", 135, 6, 4, {kMenuAction}, false, 0, false, false, kShellResultProceed, 4},
    {"quit: item 1 leaves", 137, 2, 1, {kMenuAction}, false, 0, false, false, kShellResultProceed, 0},
    {"quit: item 0 stays", 137, 2, 0, {kMenuAction}, false, 0, false, false, kShellResultBack, 0},
    {"quit: START nothing", 137, 2, 1, {kMenuStart, kMenuBack, kMenuBButton}, false, 0, false, false,
     kShellResultNothing, 0},
    {"board list: no rows", 196, 4, 0, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"board list: delete", 196, 4, 0, {kMenuDelete}, false, 0, false, false, kShellResultProceed, 1},
    {"filter row 0 stays", 198, 8, 0, {kMenuAction}, false, 0, false, false, kShellResultNothing, 0},
    {"filter row 5 stays", 198, 8, 5, {kMenuStart}, false, 0, false, false, kShellResultNothing, 0},
    {"filter row 7 applies", 198, 8, 7, {kMenuAction}, false, 0, false, false, kShellResultProceed, 0},
    {"filter back", 198, 8, 7, {kMenuBack}, false, 0, false, false, kShellResultBack, 0},
};

class MpScreenInputCaseTest : public MpScreenInputTest, public ::testing::WithParamInterface<MpCase> {};

TEST_P(MpScreenInputCaseTest, AnswersByScreenFocusAndState) {
  const MpCase& c = GetParam();
  CNetSession::Get().host_flag = c.host ? 1 : 0;
  CNetSession::Get().session_list.count = c.screen == 104 ? c.found : 0;
  COnlineManager::Get().custom_match.result_count = c.screen == 109 ? c.found : 0;
  CShellData::Get().settings_confirmed = c.confirmed ? 1 : 0;
  CCampaignList::Get().SetFlagA(c.campaign_chosen ? 1 : 0);
  RunWith(c.screen, c.items, c.focus, c.presses);
  EXPECT_EQ(flow_.result, c.result);
  EXPECT_EQ(flow_.choice, c.choice);
  // The rows with confirmed set start from 1, so they prove that the handler clears the bit. Left
  // set, it would answer rows 4 to 6 again on the next frame without a press.
  EXPECT_EQ(CShellData::Get().settings_confirmed, 0);
}

INSTANTIATE_TEST_SUITE_P(MpScreen, MpScreenInputCaseTest, ::testing::ValuesIn(kMpCases),
                         [](const ::testing::TestParamInfo<MpCase>& info) {
                           std::string name;
                           // googletest needs unique parameter names without spaces or
                           // punctuation, so two rows may not differ in punctuation alone:
                           // "sign-out: back" becomes "signoutback". The cast is needed because
                           // isalnum() is undefined for a negative char.
                           for (const char* c = info.param.what; *c != 0; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(MpScreenInputTest, TheMainMenusFirstTwoItemsSetAndClearTheQuickMatchChoice) {
  RunWith(99, 7, 0, {kMenuAction});
  EXPECT_NE(CUIManager::Get().match_byte & CUIManager::kMatchByteQuickMatch, 0);
  // Relies on the bit set by the run before; from a clear bit this check would pass without
  // proving anything.
  RunWith(99, 7, 1, {kMenuAction});
  EXPECT_EQ(CUIManager::Get().match_byte & CUIManager::kMatchByteQuickMatch, 0);
}

TEST_F(MpScreenInputTest, TheOptionsPageSavesTheProfileOnlyWhenTheVoiceFlagChanged) {
  MakeProfile(u"PA");
  AudioOptions& audio = CurrentAudioOptions();
  // Makes the working options equal to the profile's, so the first visit has no difference to
  // store.
  audio = *manager_->GetAudioOptions();
  const std::string file = ContainerFile(u"PA", kProfileFileName);
  const auto written = std::filesystem::last_write_time(file);
  // Moves the file an hour back, so that a rewrite within the same clock tick still shows. The
  // time is then read back, as the file system may round it.
  std::filesystem::last_write_time(file, written - std::chrono::hours(1));
  const auto before = std::filesystem::last_write_time(file);
  // No change: nothing written.
  RunWith(100, 4, 1, {kMenuAction});
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
  // The speakers row switches the flag; leaving stores it.
  const uint8_t was = audio.voiceThroughSpeakers;
  // Matches the menu's option bit to the flag, so both start from the same side whichever way the
  // flag stood.
  CUIManager::Get().option_bits = static_cast<uint8_t>(was != 0 ? CUIManager::kOptionVoiceThroughSpeakers : 0);
  RunWith(100, 4, 3, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_NE(CurrentAudioOptions().voiceThroughSpeakers, was);
  RunWith(100, 4, 3, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
  EXPECT_NE(manager_->GetAudioOptions()->voiceThroughSpeakers, was);
  EXPECT_NE(std::filesystem::last_write_time(file), before);
}

TEST_F(MpScreenInputTest, TheCoopDifficultyGoesIntoTheMatchOptionsAndTheProfilesCopy) {
  MakeProfile(u"PA");
  RunWith(116, 3, 2, {kMenuStart});
  EXPECT_EQ(ShellMatchOptions().CoopDifficulty(), 2u);
  EXPECT_EQ(manager_->GetMatchSettings()->matchExtra, 2u);
  // TearDown() does not reset the match options, so it is done here.
  ShellMatchOptions().SetCoopDifficulty(0);
}

TEST_F(MpScreenInputTest, TheGameListsRememberTheFocusedRow) {
  CNetSession::Get().session_list.count = 0;
  // The LAN list stores its focus without a press and even with no games found.
  RunWith(104, 5, 3, {});
  EXPECT_EQ(CShellData::Get().remembered_list_position, 3u);
  // The CustomMatch list only with results.
  RunWith(109, 5, 2, {});
  EXPECT_EQ(CShellData::Get().remembered_list_position, 3u);
  COnlineManager::Get().custom_match.result_count = 3;
  RunWith(109, 5, 2, {});
  EXPECT_EQ(CShellData::Get().remembered_list_position, 2u);
}

TEST_F(MpScreenInputTest, TheBoardScreensFillTheLeaderboardRequest) {
  CStatsBoard& stats = COnlineManager::Get().stats;
  CLeaderBoardView& view = CLeaderBoardView::Get();
  // A pending page change in the all-players scope comes before any button.
  view.pageChanged = 1;
  view.first = 32;
  // BACK is pressed in the same frame and the page change still wins. The zero-based first row 32
  // becomes the one-based rank 33.
  RunWith(196, 4, 0, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_EQ(stats.start_rank, 33);
  EXPECT_EQ(stats.flags & (CStatsBoard::kAroundPivot | CStatsBoard::kRequestPending), CStatsBoard::kRequestPending);
  EXPECT_EQ(view.pageChanged, 0);
  // In the friends scope it waits.
  view.pageChanged = 1;
  view.scope = 1;
  RunWith(196, 4, 0, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultBack);
  // The filter: friends, around the player, applied.
  stats.flags = 0;
  // The view keeps its values between calls, so single-press runs can build up one filter before
  // row 2 sends the request.
  RunWith(198, 8, 5, {kMenuAction});
  EXPECT_EQ(view.filter, 1);
  RunWith(198, 8, 2, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(stats.start_rank, 1);
  EXPECT_EQ(stats.flags, CStatsBoard::kAroundPivot | CStatsBoard::kRequestPending | CStatsBoard::kFriendsMode);
  EXPECT_EQ(view.jump, 1);
  EXPECT_EQ(view.first, 0);
  // All players from the bottom: the last page.
  RunWith(198, 8, 0, {kMenuAction});
  RunWith(198, 8, 6, {kMenuAction});
  RunWith(198, 8, 3, {kMenuStart});
  // Read as unsigned, so that a signed field holding -1 matches: both have the same 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(stats.start_rank), 0xFFFFFFFFu);
  // The friends request above left both bits set, so a new request has to clear old bits, not
  // merely add its own.
  EXPECT_EQ(stats.flags & CStatsBoard::kFriendsMode, 0);
  EXPECT_EQ(stats.flags & CStatsBoard::kAroundPivot, 0);
}

}  // namespace
