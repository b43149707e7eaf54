// The match set-up callbacks: a three-value choice stepping both ways, a
// row whose value no option holds, the create-match rows, the flags shown
// disabled to a client, and the on/off rows only the host flips.
#include "shell/match_setup_screens.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget.h"

namespace {

constexpr uint32_t kA = 0xA1u, kB = 0xB2u, kC = 0xC3u, kOnOff = 0xD4u;

CampaignOptionRecord ThreeValues() {
  CampaignOptionRecord option;
  option.count = 3;
  option.values[0] = kA;
  option.values[1] = kB;
  option.values[2] = kC;
  return option;
}

class MatchSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ShellMatchOptions();
    saved_screen_ = CUIManager::Get().current_screen;
    saved_lan_ = CUIManager::Get().lan_mode;
    latches_ = CButtonLatches::Create();
    latches_->Reset();
    CShellData::Get().settings_confirmed = 0;
    // The UI manager at rest past its first update: a settings change's
    // frame update is all it sees.
    ui_.ResetFlow();
    ui_.first_update_done = 1;
    ui_.session_frame = CAppStateManager::Get().Steps();
  }
  void TearDown() override {
    ui_.ResetFlow();
    ShellMatchOptions() = saved_;
    CUIManager::Get().current_screen = saved_screen_;
    CUIManager::Get().lan_mode = saved_lan_;
    CNetSession::Get().host_flag = 0;
    CShellData::Get().settings_confirmed = 0;
    latches_->Reset();
  }
  static UIVisibleCallback Visible(const char* name) { return CUIRegistry::Get().FindVisible(CrcString(0, name)); }
  static UIUpdateCallback Update(const char* name) { return CUIRegistry::Get().FindUpdate(CrcString(0, name)); }

  MatchOptions saved_;
  uint32_t saved_screen_ = 0;
  uint8_t saved_lan_ = 0;
  CButtonLatches* latches_ = nullptr;
  CConsoleUIManager& ui_ = static_cast<CConsoleUIManager&>(CUIManager::Get());
};

TEST_F(MatchSetupTest, AThreeValueChoiceStepsBothWaysAndWraps) {
  const CampaignOptionRecord option = ThreeValues();
  struct Case {
    uint32_t value;
    bool left, right;
    uint32_t after;
  } cases[] = {
      {kC, false, true, kA},  // the last to the first on RIGHT
      {kA, true, false, kC},  // the first to the last on LEFT
      {kA, false, true, kB},  {kB, true, false, kA},
      {kB, true, true, kA},   // both: LEFT
      {kB, false, false, kB}, {0x99u, false, true, 0x99u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepCampaignOptionValue(option, c.value, c.left, c.right), c.after) << std::hex << c.value;
}

TEST_F(MatchSetupTest, TheLobbySettingStepReplacesTheValueAndIgnoresAnUnheldOne) {
  MatchOptions options;
  options.options.Add({kC, 1});
  options.options.Add({kOnOff, 0});
  CampaignOptionRecord on_off;
  on_off.count = 1;
  on_off.values[0] = kOnOff;
  const std::vector<CampaignOptionRecord> table = {on_off, ThreeValues()};
  uint32_t stepped = 0;
  ASSERT_TRUE(StepLobbySetting(options, table, kC, false, true, &stepped));
  EXPECT_EQ(stepped, kA);
  ASSERT_EQ(options.options.count, 2);
  EXPECT_EQ(options.options.entries[0], (CampaignOptionEntry{kA, 1}));
  // A value no choice holds (the on/off option's, or an unknown one)
  // changes nothing; so does a frame without a press.
  const CampaignOptionList before = options.options;
  EXPECT_FALSE(StepLobbySetting(options, table, kOnOff, true, false, &stepped));
  EXPECT_FALSE(StepLobbySetting(options, table, 0x1234u, true, false, &stepped));
  EXPECT_FALSE(StepLobbySetting(options, table, kA, false, false, &stepped));
  EXPECT_EQ(options.options.count, before.count);
  EXPECT_EQ(options.options.entries[0], before.entries[0]);
}

TEST_F(MatchSetupTest, TheCreateMatchRowsFlipTheFlagsOrConfirm) {
  struct Case {
    int32_t row;
    bool spectators, manual, recycle, confirmed;
  } cases[] = {
      {0, true, false, true, false}, {1, false, true, true, false}, {2, false, false, false, false},
      {3, false, false, true, true}, {4, false, false, true, true},  {6, false, false, true, true},
      {-1, false, false, true, false},
  };
  for (const Case& c : cases) {
    MatchOptions& options = ShellMatchOptions();
    options.SetDefaults();
    CShellData::Get().settings_confirmed = 0;
    CreateMatchSettingsPress(c.row);
    EXPECT_EQ(options.SpectatorsAllowed(), c.spectators) << c.row;
    EXPECT_EQ(options.ManualSlotSelection(), c.manual) << c.row;
    EXPECT_EQ(options.RecycleGame(), c.recycle) << c.row;
    EXPECT_EQ(CShellData::Get().settings_confirmed != 0, c.confirmed) << c.row;
  }
  // Row 3 sets the private flag to the opposite of what the match is: off
  // over the local network whatever the flag says.
  MatchOptions& options = ShellMatchOptions();
  UIVisibleCallback shown = Visible("MatchPrivateCheckVisible");
  ASSERT_NE(shown, nullptr);
  CUIManager::Get().lan_mode = 0;
  options.SetPrivateFlag(false);
  CreateMatchSettingsPress(3);
  EXPECT_TRUE(options.PrivateFlag());
  EXPECT_TRUE(shown(0, nullptr));
  CUIManager::Get().lan_mode = 1;
  EXPECT_FALSE(shown(0, nullptr));
  CreateMatchSettingsPress(3);
  EXPECT_TRUE(options.PrivateFlag());
}

TEST_F(MatchSetupTest, AClientSeesTheMatchFlagsDisabledOutsideTheCreateMatchScreen) {
  struct Case {
    uint8_t host;
    uint32_t screen;
    bool disabled;
  } cases[] = {{0, 121, true}, {0, 103, false}, {1, 121, false}, {1, 103, false}};
  for (const char* name : {"SpectatorDisableVisible", "ManualSlotSelectionDisableVisible", "RecycleGameDisableVisible"}) {
    UIVisibleCallback disabled = Visible(name);
    ASSERT_NE(disabled, nullptr) << name;
    for (const Case& c : cases) {
      CNetSession::Get().host_flag = c.host;
      CUIManager::Get().current_screen = c.screen;
      EXPECT_EQ(disabled(0, nullptr), c.disabled) << name << " " << c.screen;
    }
  }
}

TEST_F(MatchSetupTest, OnlyTheHostFlipsAnOnOffRowAndOnlyAnEntryThatExists) {
  UIUpdateCallback flip = Update("MPLobbySettingsComboUpdate");
  UIVisibleCallback checked = Visible("LobbySettingComboVisible");
  ASSERT_NE(flip, nullptr);
  ASSERT_NE(checked, nullptr);
  MatchOptions& options = ShellMatchOptions();
  options.options.Clear();
  options.options.Add({kOnOff, 0});
  CUIWidget check;
  check.SetTag(kOnOff);
  EXPECT_FALSE(checked(0, &check));
  // A client's press changes nothing.
  CNetSession::Get().host_flag = 0;
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  flip(0, &check, true, 3);
  EXPECT_FALSE(checked(0, &check));
  // The host's, while focused, flips it.
  CNetSession::Get().host_flag = 1;
  latches_->Reset();
  latches_->RecordPress(kMenuAction);
  flip(0, &check, false, 3);
  EXPECT_FALSE(checked(0, &check));
  flip(0, &check, true, 3);
  EXPECT_TRUE(checked(0, &check));
  // A row bound to a value the list lacks neither shows nor flips.
  CUIWidget unbound;
  unbound.SetTag(0x5555u);
  latches_->Reset();
  latches_->RecordPress(kMenuStart);
  flip(0, &unbound, true, 3);
  EXPECT_FALSE(checked(0, &unbound));
  EXPECT_EQ(options.options.count, 1);
}

}  // namespace
