// The multiplayer level list and the level, campaign and game-name choices:
// the rows by kind, the main campaign held back for a new profile, co-op
// excluded levels never listed, the choice reaching every holder of the
// level, and the campaign options shown and edited as rows.
#include "shell/mp_level_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/profile/campaign_test_files.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "foundation/profile/profile_record.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "screen_handler_fixture.h"
#include "shell/list_windows.h"
#include "shell/match_options.h"
#include "shell/match_setup_screens.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"

namespace {

using campaign_test::MakeCampaign;

constexpr uint32_t kStoryId = 0x5701u;
constexpr uint32_t kVersusId = 0x5702u;

uint32_t Id(const char* name) { return CrcString(0, name); }

class MatchSetupLevelsTest : public ScreenHandlerTest {
 protected:
  void SetUp() override {
    ScreenHandlerTest::SetUp();
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    saved_ = ShellMatchOptions();
    CCampaignList::Get().Clear();
    Add("campaigns.kvl2", MainCampaignId(), {{"m1", "m2"}, {"m3"}}, false, "");
    Add("story", kStoryId, {{"s1", "s2"}}, false, "s2");
    Add("versus", kVersusId, {{"v1"}}, true, "");
  }
  void TearDown() override {
    ShellMatchOptions() = saved_;
    CNetSession::Get().Reset();
    SetLanguage(language_);
    ScreenHandlerTest::TearDown();
  }
  // A campaign of these chapters; the level named `excluded` is left out
  // of co-op play.
  static void Add(const std::string& file, uint32_t id, const std::vector<std::vector<std::string>>& chapters,
                  bool versus, const std::string& excluded) {
    CampaignFileSpec layout = MakeCampaign(file, chapters);
    layout.campaignId = id;
    for (CampaignChapterSpec& chapter : layout.chapters)
      for (CampaignLevelSpec& level : chapter.levels)
        if (level.name == excluded) level.flags = 1;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout);
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), (file + ".cam").c_str()));
    CampaignEntry entry;
    entry.Fill(data, id, data->LevelCount(), data->ChapterCount(), 0, 0, versus, nullptr);
    data->Release();
    ASSERT_NE(CCampaignList::Get().Append(entry), nullptr);
  }
  struct Shape {
    MPLevelRow::Kind kind;
    uint32_t id;
    float indent;
  };
  static void ExpectRows(const std::vector<MPLevelRow>& rows, const std::vector<Shape>& shape) {
    ASSERT_EQ(rows.size(), shape.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].kind, shape[i].kind) << i;
      EXPECT_EQ(rows[i].id, shape[i].id) << i;
      EXPECT_FLOAT_EQ(rows[i].indent, shape[i].indent) << i;
    }
  }
  static uint32_t Chapter(const char* file, int n) {
    return Id((std::string(file) + "_chapter" + std::to_string(n)).c_str());
  }
  // A screen whose list holds one row pattern: a box with a bound text.
  CUIList* LevelScreen() {
    page_ = std::make_unique<CUIWidget>();
    auto* list = new CUIList;
    page_->AddChild(list);
    auto* row = new CUIWidget;
    row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    list->AddChild(row);
    return list;
  }
  static UIUpdateCallback Update(const char* name) { return CUIRegistry::Get().FindUpdate(CrcString(0, name)); }

  int32_t language_ = 0;
  MatchOptions saved_;
};

TEST_F(MatchSetupLevelsTest, TheListHoldsTheMainCampaignBackUntilALevelIsDoneAndNeverListsAnExcludedLevel) {
  using K = MPLevelRow;
  const uint32_t versus_heading = CrcStringConst("UI.Shell.MPLevelSelection.Versus");
  const std::vector<Shape> story = {{K::kCampaign, kStoryId, 20}, {K::kChapter, Chapter("story", 1), 40},
                                    {K::kLevel, Id("s1"), 60}};
  // A new profile: one main-campaign level unlocked, the campaign left out.
  std::vector<MPLevelRow> rows = MPLevelListRows(false, 1);
  std::vector<Shape> want = {{K::kHeading, 0, 0}, {K::kVersusLevel, Id("v1"), 40}, {K::kHeading, 0, 0}};
  want.insert(want.end(), story.begin(), story.end());
  ExpectRows(rows, want);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].text_key, versus_heading);
  EXPECT_FALSE(rows[0].Selectable());
  EXPECT_TRUE(rows[1].Selectable());
  EXPECT_FALSE(rows[3].Selectable());

  // One level done: the main campaign and its first two levels; the walk
  // stops at the third, under the next chapter's heading.
  want = {{K::kHeading, 0, 0},          {K::kVersusLevel, Id("v1"), 40}, {K::kHeading, 0, 0},
          {K::kCampaign, MainCampaignId(), 20}, {K::kChapter, Chapter("campaigns.kvl2", 1), 40},
          {K::kLevel, Id("m1"), 60},    {K::kLevel, Id("m2"), 60},
          {K::kChapter, Chapter("campaigns.kvl2", 2), 40}};
  want.insert(want.end(), story.begin(), story.end());
  ExpectRows(MPLevelListRows(false, 2), want);

  // The search: the any-level row first and the whole main campaign, still
  // without the excluded level.
  ShellMatchOptions().any_level_id = 0xA11u;
  want = {{K::kAny, 0xA11u, 0},         {K::kHeading, 0, 0},
          {K::kVersusLevel, Id("v1"), 40}, {K::kHeading, 0, 0},
          {K::kCampaign, MainCampaignId(), 20}, {K::kChapter, Chapter("campaigns.kvl2", 1), 40},
          {K::kLevel, Id("m1"), 60},    {K::kLevel, Id("m2"), 60},
          {K::kChapter, Chapter("campaigns.kvl2", 2), 40}, {K::kLevel, Id("m3"), 60}};
  want.insert(want.end(), story.begin(), story.end());
  ExpectRows(MPLevelListRows(true, 1), want);
}

TEST_F(MatchSetupLevelsTest, TheBuiltListBindsEachRowAndAPressChoosesTheFocusedLevelEverywhere) {
  CUIList* list = LevelScreen();
  CCampaignList::Get().SetFlagA(1);
  BuildMPLevelList(page_.get(), false);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 0);
  // Without a profile only the first main level is open: six rows.
  ASSERT_EQ(list->ChildCount(), 6);
  EXPECT_EQ(ListLengths().levels, 6u);
  CUIWidget* versus = CUIWidget::GetChild(list, 1);
  EXPECT_EQ(versus->Tag(), Id("v1"));
  EXPECT_NE(versus->Flags() & CUIWidget::kFlagSelectable, 0u);
  EXPECT_EQ(CUIWidget::GetChild(list, 0)->Flags() & CUIWidget::kFlagSelectable, 0u);
  auto* text = static_cast<CUIBoundText*>(CUIWidget::GetChild(versus, 0));
  EXPECT_EQ(text->binding_hash, CrcStringConst("MPLevel2"));
  const char16_t* shown = CUIRegistry::Get().FindText(CrcStringConst("MPLevel2"));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::u16string(shown), u"v1");
  EXPECT_FLOAT_EQ(CUIWidget::GetChild(CUIWidget::GetChild(list, 5), 0)->LocalTransform().Row(3)[0], 60.0f);

  // The co-op level of the story campaign, chosen while the versus
  // campaign was the setup's: not the campaign already chosen.
  setup_->SelectCampaign(kVersusId);
  CUIWidget::FocusChild(list, 5);
  MatchOptions& options = ShellMatchOptions();
  options.SetCoopDifficulty(2);
  UIUpdateCallback update = Update("MPLevelSelectionUpdate");
  ASSERT_NE(update, nullptr);
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  update(0, page_.get(), false, 1);
  EXPECT_EQ(setup_->CampaignId(), kStoryId);
  EXPECT_EQ(setup_->LevelId(), Id("s1"));
  EXPECT_EQ(CShellData::Get().selected_level, Id("s1"));
  EXPECT_EQ(CShellData::Get().level_picked, 0);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 1);
  EXPECT_EQ(options.MatchCampaign(), kStoryId);
  EXPECT_EQ(options.MatchLevel(), Id("s1"));
  EXPECT_EQ(options.CoopDifficulty(), 2u);
  EXPECT_EQ(CUIManager::Get().selected_level, Id("s1"));
  EXPECT_EQ(CNetSession::Get().selected_level, Id("s1"));

  // The versus level from the same campaign's screen: picked from a
  // different campaign again, and a versus match plays at difficulty 1.
  CUIWidget::FocusChild(list, 1);
  latches_->Reset();
  latches_->RecordPress(kMenuStart);
  update(0, page_.get(), false, 2);
  EXPECT_EQ(setup_->CampaignId(), kVersusId);
  EXPECT_EQ(options.CoopDifficulty(), 1u);
  EXPECT_EQ(CUIManager::Get().selected_level, Id("v1"));
  // Picking it again: its campaign is the one chosen.
  ASSERT_TRUE(PickMPLevel(Id("v1")));
  EXPECT_EQ(CShellData::Get().level_picked, 1);

  // A heading takes no press, nor does a level no campaign holds.
  CUIWidget::FocusChild(list, 2);
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  update(0, page_.get(), false, 3);
  EXPECT_EQ(setup_->LevelId(), Id("v1"));
  EXPECT_FALSE(PickMPLevel(0x0BADu));
  EXPECT_EQ(setup_->LevelId(), Id("v1"));
  EXPECT_EQ(options.MatchLevel(), Id("v1"));
}

TEST_F(MatchSetupLevelsTest, WithoutAListedStoredLevelTheFirstLevelIsFocusedSoThatAPressPicksIt) {
  // No profile: no stored level, and no row of the list carries its id.
  CUIList* list = LevelScreen();
  BuildMPLevelList(page_.get(), false);
  ASSERT_EQ(list->ChildCount(), 6);
  // Row 0 is the versus heading; row 1 the versus level, the first a press
  // can take.
  EXPECT_EQ(list->GetSelection(), 1);
  for (int32_t i = 0; i < list->ChildCount(); ++i)
    EXPECT_EQ(CUIWidget::GetChild(list, i)->IsFocused(), i == 1) << "row " << i;
  UIUpdateCallback update = Update("MPLevelSelectionUpdate");
  ASSERT_NE(update, nullptr);
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  update(0, page_.get(), false, 1);
  EXPECT_EQ(setup_->LevelId(), Id("v1"));
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 1);
}

TEST_F(MatchSetupLevelsTest, TheCampaignSelectorTakesTheVersusCampaignAndItsFirstLevel) {
  Add("versus2", 0x5703u, {{"w1"}}, true, "");
  UIUpdateCallback names = Update("ConsoleCampaignSelectionUpdate");
  UIUpdateCallback choose = Update("ConsoleCampaignSelectorUpdate");
  ASSERT_NE(names, nullptr);
  ASSERT_NE(choose, nullptr);
  CCampaignList::Get().SetFlagA(1);
  names(0, nullptr, false, 0);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 0);
  CUIWidget* page = ListPage(2, 1);
  // No press: nothing chosen.
  latches_->Reset();
  choose(0, page, false, 1);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 0);
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  choose(0, page, false, 2);
  EXPECT_EQ(setup_->CampaignId(), 0x5703u);
  EXPECT_EQ(setup_->LevelId(), Id("w1"));
  EXPECT_EQ(CShellData::Get().selected_level, Id("w1"));
  EXPECT_EQ(CUIManager::Get().selected_level, 0x5703u);
  EXPECT_EQ(CNetSession::Get().selected_level, 0x5703u);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 1);
}

// With one versus campaign the selector stays hidden and a press without
// its widget still takes that campaign; a second one shows the selector.
TEST_F(MatchSetupLevelsTest, OneVersusCampaignHidesTheSelectorAndIsTheOneUsed) {
  UIVisibleCallback shown = CUIRegistry::Get().FindVisible(CrcString(0, "MPCampaignSelectorVisible"));
  UIUpdateCallback choose = Update("ConsoleCampaignSelectorUpdate");
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(choose, nullptr);
  EXPECT_FALSE(shown(0, nullptr));
  setup_->SelectCampaign(kVersusId);
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  choose(0, nullptr, false, 1);
  EXPECT_EQ(CUIManager::Get().selected_level, kVersusId);
  EXPECT_EQ(CCampaignList::Get().GetFlagA(), 1);
  Add("versus2", 0x5703u, {{"w1"}}, true, "");
  EXPECT_TRUE(shown(0, nullptr));
}

TEST_F(MatchSetupLevelsTest, TheGameNameKeyboardEditsTheOptionsAndTheAcceptFlagsIt) {
  UIUpdateCallback open = Update("MPGameNameSelectorUpdate");
  UITextEntryAction save = CUIRegistry::Get().FindTextEntryAction(CrcStringConst("SaveGameName"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(save, nullptr);
  CUIKeyboard keyboard;
  open(0, &keyboard, false, 0);
  EXPECT_TRUE(keyboard.ClearOnFirstKey());
  // The published name is the options' own: what the keyboard types lands
  // there.
  char16_t* bound = CUIRegistry::Get().FindText(CrcStringConst("CreateMatchGameName"));
  ASSERT_EQ(bound, ShellMatchOptions().settings.gameName);
  CShellData::Get().SetFlag(kShellFlagGameName, false);
  save();
  EXPECT_TRUE(CShellData::Get().Flag(kShellFlagGameName));
}

}  // namespace
