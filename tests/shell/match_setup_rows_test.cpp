// The campaign-option rows of the match settings: a versus campaign whose
// option table holds one on/off option and one choice of three values. The
// lobby's settings tab names its rows by place and hands the check marks
// the host's flip; the read-only view of the match settings names them over
// each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "content/campaign_writer.h"
#include "core/text/crc_string.h"
#include "foundation/profile/campaign_file.h"
#include "shell/campaign_options.h"
#include "shell/match_options.h"
#include "ui/ui_list.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Stand-alone numbers are enough here, since options are matched by comparing values. The texts
// are different: they are looked up by the hash of their name.
constexpr uint32_t kRowsCampaign = 0x7119u;
constexpr uint32_t kSwitchValue = 0x51u, kLow = 0x61u, kMid = 0x62u, kHigh = 0x63u;
uint32_t RowKey(const char* name) { return CrcString(0, name); }

// Sets up a versus campaign with its own texts, because the rows show words looked up in the
// campaign, and selects its level as well. The option list and the campaign list are shared by the
// process and are reset in TearDown.
class MatchSetupRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ShellMatchOptions();
    CampaignFileSpec layout;
    layout.campaignId = kRowsCampaign;
    layout.fileName = "rows";
    layout.languages = {"English"};
    for (auto [key, text] : std::vector<std::pair<const char*, const char16_t*>>{
             {"Opt.Switch", u"Reinforcements"}, {"Opt.Level", u"Enemy strength"}, {"Opt.Low", u"Low"},
             {"Opt.Mid", u"Medium"}, {"Opt.High", u"High"}})
      layout.texts.push_back({RowKey(key), 0, {text}});
    // The keys are hashes, so the order in which the names are written above is not their numeric
    // order. The sort puts the texts in ascending key order before the file is built.
    std::sort(layout.texts.begin(), layout.texts.end(),
              [](const CampaignTextSpec& a, const CampaignTextSpec& b) { return a.key < b.key; });
    CampaignChapterSpec chapter;
    CampaignLevelSpec level;
    level.name = "rows";
    level.factions = {{1, 0, 0xFF000001u, {{500, 0, 0, false}}}};
    chapter.levels.push_back(level);
    chapter.extras.push_back({1, kSwitchValue, {RowKey("Opt.Switch")}});
    // After the name key come the second and third values, then three zeros for the unused value
    // places, so that the three text keys land at indexes 0 to 2 beside kLow, kMid and kHigh.
    chapter.extras.push_back({3, kLow, {RowKey("Opt.Level"), kMid, kHigh, 0, 0, 0, RowKey("Opt.Low"), RowKey("Opt.Mid"),
                                        RowKey("Opt.High")}});
    layout.chapters.push_back(chapter);
    std::string error;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    CampaignData* data = CampaignData::Create();
    ASSERT_TRUE(data->ParseMemory(bytes.data(), bytes.size(), "rows.cam"));
    // The description gives the level a name but no id, so the id is read from the parsed data,
    // and this has to happen before the release below.
    const uint32_t level_id = data->Level(0)->id;
    CampaignEntry entry;
    entry.Fill(data, kRowsCampaign, data->LevelCount(), 1, 0, 0, true, nullptr);
    data->Release();
    CCampaignList::Get().Clear();
    CCampaignList::Get().Append(entry);
    setup_ = CGameSetup::Create();
    setup_->SelectCampaign(kRowsCampaign);
    setup_->SetLevelId(level_id);
    ASSERT_TRUE(CCampaignList::Get().IsCurrentCampaignFlagged());
    ASSERT_EQ(CurrentCampaignOptionTable().size(), 2u);
    MatchOptions& options = ShellMatchOptions();
    options.options.Clear();
    options.options.Add({kSwitchValue, 1});
    // A choice is held as the value picked. kMid is index 1 of its record, so its row has to read
    // "Medium".
    options.options.Add({kMid, 1});
  }
  void TearDown() override {
    ShellMatchOptions() = saved_;
    CCampaignList::Get().Clear();
    CGameSetup::Release();
  }
  // The screen: child 0 keeps the on/off row (a name and a check mark) and
  // the choice row (a name and its value); the list follows.
  void BuildScreen() {
    screen_ = std::make_unique<CUIWidget>();
    auto* templates = new CUIWidget;
    screen_->AddChild(templates);
    for (int t = 0; t < 2; ++t) {
      auto* row = new CUIWidget;
      row->AddChild(new CUIBoundText);
      // The kinds differ in the second child: a plain widget for the check mark, which has no text
      // to bind, and a bound text for the choice's value.
      row->AddChild(t == 0 ? new CUIWidget : new CUIBoundText);
      templates->AddChild(row);
    }
    // The list starts empty, so the rows a test finds in it were put there by the update callback.
    list_ = new CUIList;
    screen_->AddChild(list_);
  }
  static std::u16string Text(const char* name) {
    const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, name));
    return text != nullptr ? std::u16string(text) : u"<unbound>";
  }
  static uint32_t Binding(const CUIWidget* widget) {
    // The cast is unchecked. It holds for the names in both rows and for the choice's value, but
    // must not be used on the check mark, which is a plain widget.
    return static_cast<const CUIBoundText*>(widget)->binding_hash;
  }

  MatchOptions saved_;
  CGameSetup* setup_ = nullptr;
  std::unique_ptr<CUIWidget> screen_;
  CUIList* list_ = nullptr;
};

TEST_F(MatchSetupRowsTest, TheLobbysSettingsTabNamesItsRowsByPlaceAndHandsTheCheckMarkTheFlip) {
  BuildScreen();
  // The callback gets the screen itself and finds the templates and the list by their place among
  // its children. The last argument is 0 for the first update, the one that builds the rows.
  CUIRegistry::Get().FindUpdate(CrcStringConst("MPLobbySettingsUpdate"))(0, screen_.get(), false, 0);
  ASSERT_EQ(list_->ChildCount(), 2);
  EXPECT_EQ(list_->GetSelection(), 0);
  EXPECT_EQ(Text("SettingIndex1"), u"Reinforcements");
  EXPECT_EQ(Text("SettingIndex2"), u"Enemy strength");
  EXPECT_EQ(Text("SettingOption2"), u"Medium");
  const CUIWidget* on_off = CUIWidget::GetChild(list_, 0);
  const CUIWidget* check = CUIWidget::GetChild(on_off, 1);
  EXPECT_EQ(Binding(CUIWidget::GetChild(on_off, 0)), CrcStringConst("SettingIndex1"));
  // The tag ties the check mark to its option: the visible and update callbacks named below find
  // the list entry by this value.
  EXPECT_EQ(check->Tag(), kSwitchValue);
  EXPECT_EQ(check->VisibleHash(), CrcStringConst("LobbySettingComboVisible"));
  EXPECT_EQ(check->UpdateHash(), CrcStringConst("MPLobbySettingsComboUpdate"));
  const CUIWidget* choice = CUIWidget::GetChild(list_, 1);
  EXPECT_EQ(Binding(CUIWidget::GetChild(choice, 1)), CrcStringConst("SettingOption2"));
  EXPECT_EQ(CUIWidget::GetChild(choice, 1)->Tag(), kMid);  // the value the list holds
  // The rows stand 30 units apart.
  EXPECT_FLOAT_EQ(choice->LocalTransform().Row(3)[1] - on_off->LocalTransform().Row(3)[1], 30.0f);
}

TEST_F(MatchSetupRowsTest, TheReadOnlyMatchSettingsNameTheRowsOverEachKind) {
  BuildScreen();
  CUIRegistry::Get().FindUpdate(CrcStringConst("MPMatchSettingsUpdate"))(0, screen_.get(), false, 0);
  ASSERT_EQ(list_->ChildCount(), 2);
  const CUIWidget* on_off = CUIWidget::GetChild(list_, 0);
  const CUIWidget* choice = CUIWidget::GetChild(list_, 1);
  // The numbers run separately for on/off rows (C) and choices (S). The choice is the second
  // option of the table but the first of its kind, so it is S_1 and not S_2.
  EXPECT_EQ(Binding(CUIWidget::GetChild(on_off, 0)), CrcStringConst("SettingIndex_C_1"));
  EXPECT_EQ(Binding(CUIWidget::GetChild(choice, 0)), CrcStringConst("SettingIndex_S_1"));
  EXPECT_EQ(Text("SettingIndex_S_1"), u"Enemy strength");
  // Read only: the check mark shows the value but has no flip; the choice's
  // row keeps its value.
  EXPECT_EQ(CUIWidget::GetChild(on_off, 1)->UpdateHash(), CrcStringConst("none"));
  EXPECT_EQ(choice->Tag(), kMid);
  // A later update builds nothing again.
  list_->DeleteChildren();
  // The rows were deleted beforehand, so any row built by this second update, with 1 as the last
  // argument, would show in the count.
  CUIRegistry::Get().FindUpdate(CrcStringConst("MPMatchSettingsUpdate"))(0, screen_.get(), false, 1);
  EXPECT_EQ(list_->ChildCount(), 0);
}

TEST_F(MatchSetupRowsTest, ACoopCampaignHasNoOptionRows) {
  CCampaignList::Get().Clear();
  BuildScreen();
  // A row is put in by hand because an empty list could not tell a callback that leaves the list
  // alone from one that clears it.
  list_->AddChild(new CUIWidget);
  CUIRegistry::Get().FindUpdate(CrcStringConst("MPLobbySettingsUpdate"))(0, screen_.get(), false, 0);
  EXPECT_EQ(list_->ChildCount(), 1);  // left as it was
}

}  // namespace
