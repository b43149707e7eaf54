// The front end's medal screen: the profile's record of the selected level
// and its campaign's totals counted by feat kind, the performance texts, the
// ribbon counts and one medal row a feat held.
#include <gtest/gtest.h>

#include <string>

#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/signature/scoped_signature_service.h"
#include "rules/feats.h"
#include "shell/medal_screens.h"
#include "shell/shell_state.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget.h"

namespace {

// Builds a campaign of one level, a fresh profile and a bare widget tree, runs the medal screen's
// update callback on them, and reads the results back from the UI registry by hashed name. The
// fixture works on process-wide singletons, so SetUp and TearDown both clear the campaign list,
// the save store and the game status. Ids must agree along the way: campaign 100 and level 1001
// appear in the file layout, the list entry, the game setup and the score record. The second test
// needs none of this and formats numbers directly.
class MedalScreenTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    CShellState::Get().Exit();
    CProfileManager* profiles = CreateProfileManager();
    ASSERT_TRUE(profiles->InitProfiles(false));
    CCampaignList::Get().Clear();
    CampaignFileSpec layout;
    layout.campaignId = 100;
    layout.fileName = "medals.cam";
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.id = 1001;
    level.name = "Village";
    chapter.levels.push_back(level);
    layout.chapters.push_back(chapter);
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "medals.cam"));
    CampaignEntry entry;
    entry.Fill(data, 100, data->LevelCount(), 1, 0, 0, false, nullptr);
    // The test gives up its own reference once the entry is filled; nothing below uses data again.
    data->Release();
    CCampaignList::Get().Append(entry);
    CProfileSaveStore::Get().Clear();
    CGameStatus::Get().Reset();
    CGameSetup* setup = CGameSetup::Create();
    setup->SelectCampaign(100);
    setup->SetLevelId(1001);
    screen_ = CreateUIWidget(CUIWidget::kKindWidget);
    CUIWidget* header = CreateUIWidget(CUIWidget::kKindWidget);
    // The bound texts take child indexes 0 to 11, so the image, text, image row added after them
    // is child 12 of the header.
    for (int i = 0; i < 12; ++i) header->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
    row->AddChild(CreateUIWidget(CUIWidget::kKindImage));
    row->AddChild(CreateUIWidget(CUIWidget::kKindText));
    row->AddChild(CreateUIWidget(CUIWidget::kKindImage));
    header->AddChild(row);
    screen_->AddChild(header);
    // The list starts empty as child 1 of the screen, so the children counted there later were
    // added by the callback.
    screen_->AddChild(CreateUIWidget(CUIWidget::kKindList));
  }
  void TearDown() override {
    delete screen_;
    CCampaignList::Get().Clear();
    CProfileSaveStore::Get().Clear();
    DestroyProfileManager();
    CGameStatus::Get().Reset();
    CGameSetup::Create();
    TempDriveTest::TearDown();
  }
  // An unbound name gives -1000, which no expectation uses, so a missing binding cannot pass for a
  // count of 0.
  static int32_t Number(const char* name) {
    const int32_t* value = CUIRegistry::Get().FindNumber(CrcString(0, name));
    return value != nullptr ? *value : -1000;
  }
  static std::u16string Text(const char* name) {
    const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, name));
    return text != nullptr ? std::u16string(text) : u"(none)";
  }
  ScopedSignatureService signatures_;
  CUIWidget* screen_ = nullptr;
};

TEST_F(MedalScreenTest, TheLevelsRecordAndTheCampaignTotalsAreCountedByKind) {
  CProfileManager* profiles = CProfileManager::Get();
  // A reference, so the writes below go into the manager's own record of the level rather than a
  // copy.
  ScoreRecord& record = *profiles->LevelScore();
  record.Init();
  record.campaignId = 100;
  record.levelId = 1001;
  record.averageRating = 80.5f;
  record.featCounts[FindFeatIndex("level_won")] = 2;
  record.featCounts[FindFeatIndex("teamkill")] = 1;
  record.awardCount = 1;
  profiles->AccumulateScore(record);
  // This record is only accumulated, so it moves the campaign totals and leaves the level's
  // figures alone.
  ScoreRecord other;
  other.averageRating = 59.5f;
  other.featCounts[FindFeatIndex("multikill_2")] = 4;
  other.awardCount = 2;
  profiles->AccumulateScore(other);

  MedalsUpdate(0, screen_, false, 1);  // a later call does nothing
  EXPECT_EQ(CUIWidget::GetChild(screen_, 1)->ChildCount(), 0);
  MedalsUpdate(0, screen_, false, 0);
  // Without "feats.csv" every feat is of kind 0 (medal A).
  EXPECT_EQ(Number("MedalScreenMedalA"), 3);
  EXPECT_EQ(Number("MedalScreenReprimand"), 0);
  // The level's 2 + 1 feats plus the other record's 4 make 7.
  EXPECT_EQ(Number("MedalScreenCMedalA"), 7);
  EXPECT_EQ(Number("MedalsMissionRibbons"), 1);
  // Awards add up the same way: 1 + 2 = 3.
  EXPECT_EQ(MedalScreenCampaignRibbons(), 3);
  EXPECT_EQ(Text("MedalsMissionPerformance"), u"80%");
  // The campaign shows the mean of the two ratings, (80.5 + 59.5) / 2 = 70, while the level's own
  // 80.5 above loses its fraction.
  EXPECT_EQ(Text("MissionPerformance"), u"70%");
  EXPECT_EQ(Text("ScoreMedalsPlayerName"), std::u16string(profiles->GetCurrentName().Text()));
  // Two rows of the won level, one of the team kill.
  EXPECT_EQ(CUIWidget::GetChild(screen_, 1)->ChildCount(), 3);
}

TEST(MedalScreenText, PerformancesAreCutToWholePercentsAndDamagedOnesShowZero) {
  // The cut goes toward zero, so -3.5 gives -3 and not -4. A value of 3.0e9 is beyond the 32-bit
  // integer range and, like a NaN, shows 0%.
  struct Case {
    float value;
    const char16_t* text;
  } cases[] = {{79.9f, u"79%"}, {0.0f, u"0%"}, {-3.5f, u"-3%"}, {3.0e9f, u"0%"}, {__builtin_nanf(""), u"0%"}};
  for (const Case& c : cases) {
    char16_t out[16];
    FormatMedalPerformance(out, 16, c.value);
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << c.value;
  }
}

}  // namespace
