// The multiplayer screens through the screen-flow driver: the match list's
// choices and their wrap at 16, a chosen row bounded by the rows listed, the
// level check of a chosen match against the campaign list, the join's
// 15000-ms limit, the kick and the online sign-in's back.
#include <gtest/gtest.h>

#include <string>

#include "app/profile/campaign_list.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "ui/screen_flow_fixture.h"

namespace {

class MultiplayerScreensTest : public ScreenFlowFixture {
 protected:
  void SetUp() override {
    ScreenFlowFixture::SetUp();
    CCampaignList::Get().Clear();
    CNetSession::Get().session_list.Clear();
  }
  void TearDown() override {
    CNetSession& session = CNetSession::Get();
    session.session_list.Clear();
    session.Reset();
    CCampaignList::Get().Clear();
    ScreenFlowFixture::TearDown();
  }
  // The option-match list (109 in state 123), its results collected.
  void AtMatchList() {
    Place(109, 123);
    ui_->Update(kUIEventFrame, 0, 0);
    ASSERT_EQ(ui_->entry_countdown, 0u);
  }
  static void List(uint32_t row, const char16_t* name, uint32_t level) {
    CSessionList& list = CNetSession::Get().session_list;
    SessionListRecord& record = list.records[row];
    record = SessionListRecord{};
    for (int i = 0; name[i] != u'\0'; ++i) record.name[i] = name[i];
    record.level_id = level;
    if (list.count < row + 1) list.count = row + 1;
  }
};

TEST_F(MultiplayerScreensTest, TheMatchListsOwnChoicesWrapAtSixteen) {
  struct Case {
    uint32_t value;
    int32_t result;
    uint32_t screen, state;
  };
  const Case cases[] = {
      {3, 8, 183, 126},  // (3 + 5) mod 16
      {11, 0, 102, 120}, // the sum wraps to 0: back to the option-match settings
      {0, 5, 109, 123},  // a result the state does not list: the screen stays
      {2, 7, 184, 124},
  };
  for (const Case& c : cases) {
    AtMatchList();
    ui_->Update(kUIEventSelect, c.value, 0);
    EXPECT_EQ(ui_->CurrentScreen(), c.screen) << c.value;
    EXPECT_EQ(ui_->State(), c.state) << c.value;
    if (c.screen == 109) {
      EXPECT_EQ(ui_->Result(), c.result) << c.value;
    }
  }
}

TEST_F(MultiplayerScreensTest, AChosenRowMustBeListedAndItsLevelIsCheckedInTheCampaignListOnly) {
  ASSERT_TRUE(CCampaignList::Get().AddSingleLevelCampaign("outpost"));
  uint32_t outpost = 0, campaign = 0;
  ASSERT_TRUE(CCampaignList::Get().FindLevelByName("outpost", &outpost, &campaign));
  // The rows listed; the screens that leave a match reset the session and
  // its list, so each choice lists them again.
  const auto list = [outpost] {
    List(0, u"Range match", CrcStringConst("range"));  // not in the list
    List(1, u"Outpost match", outpost);
  };
  list();

  // Rows 0 and 3 are not listed: the press is ignored.
  for (uint32_t row : {3u, 17u, 0xFFFFu}) {
    AtMatchList();
    ui_->Update(kUIEventSelect, row << 16, 0);
    Expect(109, 123);
    EXPECT_EQ(ui_->Result(), kUIResultNothing) << row;
  }
  // A level the campaign list does not hold: result 8, never a join.
  AtMatchList();
  ui_->Update(kUIEventSelect, 1u << 16, 0);
  Expect(183, 126);
  EXPECT_EQ(ui_->NameText()[0], u'\0');
  // A built-in level: the match's name becomes the name text and the join
  // screen follows.
  list();
  AtMatchList();
  ui_->Update(kUIEventSelect, 2u << 16, 0);
  Expect(107, 128);
  EXPECT_EQ(std::u16string(ui_->NameText()), u"Outpost match");
  EXPECT_EQ(ui_->chosen_match.LevelId(), outpost);
  EXPECT_EQ(ui_->CheckMatchLevel(outpost), kUIResultDone);
  EXPECT_EQ(ui_->CheckMatchLevel(CrcStringConst("..\\..\\etc")), CUIManager::kLevelMissing);
}

TEST_F(MultiplayerScreensTest, AJoinThatIsNotInSessionWithinFifteenSecondsGivesUp) {
  CNetSession& session = CNetSession::Get();
  Place(107, 128);
  EXPECT_EQ(ui_->lobby_counter, 0u);
  session.mode = CNetSession::kModeJoinRequested;
  clock_.AdvanceMs(14999);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(107, 128);
  clock_.AdvanceMs(1);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(111, 127);
  EXPECT_EQ(session.GameType(), CNetSession::kModeIdle) << "the session is reset";

  // An idle session gives up at once; one in session is joined.
  Place(107, 128);
  ui_->Update(kUIEventFrame, 0, 0);
  Expect(111, 127);
  Place(107, 128);
  session.mode = CNetSession::kModeInSession;
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->State(), 500u);
  EXPECT_EQ(ui_->ReturnDepth(), 1u);
  EXPECT_EQ(ui_->lobby_counter, 1u) << "the lobby's end was entered once";
  session.mode = CNetSession::kModeIdle;
}

TEST_F(MultiplayerScreensTest, TheKickGoesToTheSessionAndTheOnlineSignInBacksOut) {
  Place(124, 503);
  ui_->Update(kUIEventSelect, 0, 5);
  Expect(122, 501);
  Place(124, 503);
  ui_->Update(kUIEventBack, 0, 5);
  Expect(123, 502);

  // Online sign-in: back gives 2 (its state goes back to the chooser); not
  // signed in and idle, 0.
  Place(95, 538);
  ui_->Update(kUIEventBack, 0, 0);
  Expect(92, 536);
  Place(95, 538);
  EXPECT_TRUE(ui_->IsTimeoutArmed());
  ui_->Update(kUIEventFrame, 0, 0);
  EXPECT_EQ(ui_->Result(), kUIResultBack);
}

}  // namespace
