// The replay list's callbacks: the space predicates at seven and eight
// replays, deletion only of a listed row, the focus kept on a replay, the
// names in the list, and the front end's list leaving MENU_DELETE to its
// confirmation.
#include "shell/replay_list.h"

#include <gtest/gtest.h>

#include "app/profile/profile_test_fixture.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "screen_handler_fixture.h"
#include "ui/ui_registry.h"

namespace {

class ReplayListCallbackTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    ASSERT_TRUE(manager_->InitProfiles(false));
    MakeProfile(u"Player");
  }
  void StoreNumbered(int count) {
    for (int i = 0; i < count; ++i) StoreReplays({u"Replay " + std::u16string(1, static_cast<char16_t>(u'1' + i))});
  }
  bool Visible(const char* name) { return CUIRegistry::Get().FindVisible(CrcString(0, name))(0, nullptr); }
  CUIList* List() { return CUIWidget::FindListChild(page_.get()); }
  // One update of the list page with MENU_DELETE pressed or not.
  void Update(uint32_t screen, bool press_delete, uint32_t count = 1) {
    latches_->Reset();
    if (press_delete) latches_->RecordPress(kMenuDelete);
    CUIManager::Get().current_screen = screen;
    ReplayListUpdate(0, page_.get(), true, count);
  }
};

TEST_F(ReplayListCallbackTest, SevenReplaysLeaveSpaceAndEightFillTheList) {
  EXPECT_FALSE(Visible("ReplayListVisible"));
  EXPECT_TRUE(Visible("ReplayListNotVisible"));
  StoreNumbered(7);
  EXPECT_TRUE(Visible("ReplayListVisible"));
  EXPECT_FALSE(Visible("ReplayListNotVisible"));
  EXPECT_TRUE(Visible("ReplaySpaceMaxedVisible"));
  EXPECT_FALSE(Visible("ReplayMaxReachedMsgVisible"));
  StoreReplays({u"Replay 8"});
  EXPECT_FALSE(Visible("ReplaySpaceMaxedVisible"));
  EXPECT_TRUE(Visible("ReplayMaxReachedMsgVisible"));
}

TEST_F(ReplayListCallbackTest, OnlyARowHoldingAReplayIsDeleted) {
  StoreNumbered(3);
  for (int32_t row : {-1, 3, 8}) EXPECT_FALSE(DeleteReplayAtRow(row)) << row;
  EXPECT_EQ(manager_->GetReplayCount(), 3u);
  EXPECT_TRUE(DeleteReplayAtRow(1));
  ASSERT_EQ(manager_->GetReplayCount(), 2u);
  EXPECT_EQ(std::u16string(manager_->GetReplayRecord(1)->name), u"Replay 3");
}

TEST_F(ReplayListCallbackTest, DeletingTheLastSelectedReplayFocusesTheNewLastOne) {
  StoreNumbered(3);
  ListPage(8, 2);
  Update(67, false, 0);
  EXPECT_EQ(std::u16string(CShellData::Get().name_table.rows[2]), u"Replay 3");
  Update(67, true);
  EXPECT_EQ(manager_->GetReplayCount(), 2u);
  EXPECT_EQ(List()->GetSelection(), 1);
  // A selection off the replays comes back to the last one.
  CUIWidget::FocusChild(List(), 6);
  Update(67, false);
  EXPECT_EQ(List()->GetSelection(), 1);
}

TEST_F(ReplayListCallbackTest, TheFrontEndsListLeavesDeletionToItsConfirmation) {
  StoreNumbered(2);
  ListPage(8, 0);
  Update(kFrontEndReplayListScreen, true);
  EXPECT_EQ(manager_->GetReplayCount(), 2u);
  // The press is still there for the page's handler: the confirmation.
  Run(kFrontEndReplayListScreen, {kMenuDelete});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
}

TEST_F(ReplayListCallbackTest, ALongNameIsShownCutToSixtyThreeCharacters) {
  const std::u16string name(70, u'n');
  StoreReplays({name});
  ListPage(8, 0);
  Update(67, false, 0);
  EXPECT_EQ(std::u16string(CShellData::Get().name_table.rows[0]), name.substr(0, 63));
}

}  // namespace
