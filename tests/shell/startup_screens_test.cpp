// The start-up sequence's rules and the handlers of its screens.
#include "shell/startup_screens.h"

#include <filesystem>
#include <string>

#include "app/exit_status.h"
#include "app/profile/profile_test_fixture.h"
#include "foundation/profile/save_storage.h"
#include "core/files/package_manager.h"
#include "core/locale/language.h"
#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "platform/controller/controller_devices.h"
#include "screen_handler_fixture.h"
#include "shell/profile_boot.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

TEST(StartUpRules, TheDeveloperLogoChoosesByTheBytesLeft) {
  const struct {
    uint64_t bytes_left;
    uint32_t choice;
  } cases[] = {{6u << 20, 0}, {4u << 20, 1}, {5242880, 1}, {5242881, 0}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(DeveloperLogoChoice(c.bytes_left), c.choice) << c.bytes_left;
}

TEST(StartUpRules, TheReadWaitBarFollowsTheEstimateAndNeverMovesBack) {
  const struct {
    uint32_t initial;
    uint32_t left;
    int32_t budget;
    float shown;
    float progress;
  } cases[] = {
      {10000000, 6000000, 12000, 0.0f, 40.0f},
      // The estimate of 19,000 ms is capped at the 13,000 left.
      {2000000, 1900000, 13000, 0.0f, 100.0f / 14.0f},
      // Not more than 1024 bytes read: the bar stays.
      {5000, 3976, 10000, 0.0f, 0.0f},
      {10000000, 6000000, 12000, 50.0f, 50.0f},
      // A spent budget counts as 14 seconds gone.
      {10000000, 6000000, -40, 0.0f, 100.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ReadWaitProgress(c.initial, c.left, c.budget, c.shown), c.progress, 1e-4f) << c.initial;
  // bytes x milliseconds passes 32 bits, and rounds to nearest.
  EXPECT_EQ(ReadWaitEstimate(1025, 1, 2050), 1u);
  EXPECT_EQ(ReadWaitEstimate(1024, 1, 2050), 0u);
  EXPECT_EQ(ReadWaitEstimate(400000000, 14000, 1000000), 5600000u);
}

TEST(StartUpRules, TheExcessWarningIsMarkedShownOnlyWhenItsChoiceStands) {
  const struct {
    bool list_full;
    bool shown_before;
    bool unreadable;
    uint32_t choice;
    bool shown_after;
  } cases[] = {
      {true, false, false, 3, true}, {true, true, false, 0, true},  {true, false, true, 1, false},
      {false, false, false, 0, false}, {false, false, true, 1, false},
  };
  for (const auto& c : cases) {
    bool shown = c.shown_before;
    EXPECT_EQ(FreeSpaceChoice(c.list_full, &shown, c.unreadable, 3), c.choice);
    EXPECT_EQ(shown, c.shown_after);
  }
}

TEST(StartUpRules, OnlyAPlainPackageNameIsAStartCommand) {
  const struct {
    std::string command;
    bool safe;
  } cases[] = {
      {"outpost", true},       {"x.pak", true},     {"KVL.Replay1.replay", true}, {std::string(63, 'a'), true},
      {std::string(64, 'a'), false}, {"", false},   {"..\\shell.pak", false},     {"a/b.pak", false},
      {"C:x.pak", false},      {".pak", false},     {" level2", false},           {"lev..el", false},
      {"what?", false},        {"tab\t", false},    {"\x80" "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeStartCommand(c.command), c.safe) << c.command;
}

class StartUpScreensTest : public ScreenHandlerTest {};

TEST_F(StartUpScreensTest, TheBootDispatcherLoadsASafeStartCommandWithPortZero) {
  const struct {
    const char* command;
    uint32_t choice;
    int port;
  } cases[] = {{kNoStartCommand, 0, -1}, {"x.pak", 2, 0}, {"..\\x.pak", 0, -1}};
  for (const auto& c : cases) {
    ClearActiveControllerPort();
    setup_->SetStartCommand(c.command);
    CShellData::Get().SetFlag(kShellFlagInvitationAccepted, true);
    CShellData::Get().SetFlag(kShellFlagLevelLoaded, true);
    Run(4);
    EXPECT_EQ(flow_.result, kShellResultProceed) << c.command;
    EXPECT_EQ(flow_.choice, c.choice) << c.command;
    EXPECT_EQ(ChosenControllerPort(), c.port) << c.command;
    EXPECT_FALSE(CShellData::Get().Flag(kShellFlagInvitationAccepted));
    EXPECT_EQ(CShellData::Get().Flag(kShellFlagLevelLoaded), c.choice != 2) << c.command;
  }
  // The unsafe command was dropped; the safe one named the level.
  EXPECT_FALSE(setup_->HasStartCommand());
  EXPECT_STREQ(CurrentLevelName, "x");
}

TEST_F(StartUpScreensTest, InASessionFormedAtStartUpTheStartCommandTakesTheNetworkGamesLoadingAndNamesItsLevel) {
  CNetSession& session = CNetSession::Get();
  CUIManager::Get().SetSelectedCampaign(0);
  session.mode = CNetSession::kModeInSession;
  setup_->SetStartCommand("x.pak");
  Run(4);
  session.mode = CNetSession::kModeIdle;
  EXPECT_EQ(flow_.choice, 3u);
  EXPECT_NE(setup_->LevelId(), 0u);
  EXPECT_EQ(CUIManager::Get().selected_level, setup_->LevelId());
  EXPECT_EQ(session.selected_level, setup_->LevelId());
  CUIManager::Get().SetSelectedCampaign(0);
}

TEST_F(StartUpScreensTest, TheLastPortPressingStartWinsAndAFailedSettingsLoadAsksForSpace) {
  platform::HeadlessControllerDevices pads;
  platform::IControllerDevices* previous = platform::SetControllerDevices(&pads);
  StopControllerInput();
  CloseControllerPorts();
  ResetDeviceMasks();
  // No save storage here, whatever an earlier test left: the settings cannot
  // be read.
  ResetProfileBootForTest();
  TurnSaveStorageOff("this test has no save storage");
  ASSERT_TRUE(StartControllerInput());
  CInputSystem& input = CInputSystem::Get();
  input.Init();
  input.ClearState();
  platform::GamepadState start;
  start.buttons = 0x10;
  for (uint32_t port : {1u, 3u}) {
    pads.Plug(port, true);
    pads.SetState(port, start);
  }
  PollControllers(input.DeviceTable());
  Run(170);
  const int port = ChosenControllerPort();
  const std::string request = ShellMovie().request;
  StopControllerInput();
  CloseControllerPorts();
  input.ClearState();
  platform::SetControllerDevices(previous);
  TurnSaveStorageOn();

  EXPECT_EQ(port, 3);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  // No save storage here: the settings cannot be read.
  EXPECT_EQ(flow_.choice, 3u);
  EXPECT_TRUE(request == "D:\\Video\\Attract1.vid" || request == "D:\\Video\\Attract2.vid") << request;
}

TEST_F(StartUpScreensTest, TheSpaceWarningsRelaunchIntoTheDashboardAndQuitWithStatusOne) {
  Run(180, {kMenuBack});
  EXPECT_TRUE(CAppStateManager::Get().QuitRequested());
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), kExitInputUnreadable);
  CAppStateManager::Get().ResetForTest();
  Run(181, {kMenuAction});
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), kExitInputUnreadable);
  CAppStateManager::Get().ResetForTest();
  Run(181, {kMenuBack});
  EXPECT_FALSE(CAppStateManager::Get().QuitRequested());
}

TEST_F(StartUpScreensTest, TheInvitationScreensAnswerByTheLaunchAndTheFocus) {
  COnlineManager::Get().launched_by_invitation = true;
  Run(177);
  EXPECT_EQ(flow_.choice, 0u);
  COnlineManager::Get().launched_by_invitation = false;
  Run(177);
  EXPECT_EQ(flow_.choice, 1u);
  EXPECT_EQ(flow_.result, kShellResultProceed);

  ListPage(2, 0);
  Run(178, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_TRUE(CShellData::Get().Flag(kShellFlagInvitationAccepted));
  ListPage(2, 1);
  Run(178, {kMenuStart});
  EXPECT_EQ(flow_.result, kShellResultBack);
  EXPECT_FALSE(CShellData::Get().Flag(kShellFlagInvitationAccepted));
}

TEST_F(StartUpScreensTest, TheFreeSpaceCheckWithoutStorageAsksForSpace) {
  // Without save storage no block is free.
  Run(179);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 2u);
  EXPECT_FALSE(setup_->ExcessWarningShown());
}

// A profile manager over temporary drives whose settings file is damaged
// after a first run made it.
class DamagedSettingsTest : public ScreenHandlerTestOn<ProfileTest> {
 protected:
  void SetUp() override {
    ScreenHandlerTestOn<ProfileTest>::SetUp();
    ResetProfileBootForTest();
    ASSERT_TRUE(BootProfiles());
    ASSERT_EQ(DamageSettingsFiles(Host('U', "")), 1);
    // A new run finds them damaged.
    DestroyProfileManager();
    manager_ = CreateProfileManager();
    ResetProfileBootForTest();
  }
  void TearDown() override {
    ResetProfileBootForTest();
    ScreenHandlerTestOn<ProfileTest>::TearDown();
  }
};

TEST_F(DamagedSettingsTest, TheFreeSpaceCheckLeadsToTheSettingsScreenWhichMakesThemAgainOnConfirm) {
  EXPECT_FALSE(BootProfiles());
  ASSERT_TRUE(manager_->IsSettingsCorrupt());
  // Enough space, settings unreadable: choice 1 (the global-settings screen).
  Run(179);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 1u);
  // The screen waits for the player.
  Run(8, {kMenuBack});
  EXPECT_EQ(flow_.result, kShellResultNothing);
  EXPECT_TRUE(manager_->IsSettingsCorrupt());
  Run(8, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 0u);
  EXPECT_FALSE(manager_->IsSettingsCorrupt());
  EXPECT_EQ(manager_->GetProfileCount(), 1u);
  EXPECT_TRUE(BootProfiles());
  // The check now passes on.
  Run(179);
  EXPECT_EQ(flow_.choice, 0u);
}

TEST_F(StartUpScreensTest, TheGermanEditionAsksOnlyForTheSecondAttractMovie) {
  // Without the marker the first movie is chosen at random, then the two
  // alternate as each one ends.
  ResetStartUpScreens();
  ASSERT_TRUE(IsFirstAttractMovieAllowed());
  Run(170);
  const std::string first = ShellMovie().request;
  ASSERT_TRUE(first == "D:\\Video\\Attract1.vid" || first == "D:\\Video\\Attract2.vid") << first;
  ShellMovie().done = true;
  Run(171);
  EXPECT_EQ(flow_.result, kShellResultProceed);
  Run(170);
  EXPECT_NE(ShellMovie().request, first);
  Run(171);
  Run(170);
  EXPECT_EQ(ShellMovie().request, first);
}

class GermanEditionTest : public ScreenHandlerTestOn<TempDriveTest> {
 protected:
  void TearDown() override {
    std::filesystem::remove(Host('D', "german.sku"));
    SelectLanguage();
    SetLanguage(kLanguageEnglish);
    ScreenHandlerTestOn<TempDriveTest>::TearDown();
  }
};

TEST_F(GermanEditionTest, EveryStartScreenFrameAsksForTheSecondAttractMovie) {
  WriteHost('D', "german.sku", "");
  SelectLanguage();
  ASSERT_FALSE(IsFirstAttractMovieAllowed());
  ResetStartUpScreens();
  for (int frame = 0; frame < 3; ++frame) {
    Run(170);
    EXPECT_EQ(ShellMovie().request, "D:\\Video\\Attract2.vid") << frame;
    // The attract movie's end moves the selector on; the next start-screen
    // frame forces it back.
    ShellMovie().done = true;
    Run(171);
  }
}

// Copies the package manager has queued, of files sized to either side of
// the start-up thresholds (sparse files: they take no room on the disk).
class CacheCopyThresholdTest : public ScreenHandlerTestOn<TempDriveTest> {
 protected:
  void TearDown() override {
    CPackageManager::Get().Reset();
    ScreenHandlerTestOn<TempDriveTest>::TearDown();
  }
  // Queues the copy of one file of `bytes` bytes; the package manager's
  // bytes still to read are then these.
  void QueueCopy(uint64_t bytes) {
    CPackageManager::Get().Reset();
    const std::string name = "Audio/copy" + std::to_string(bytes) + ".xwb";
    WriteHost('D', name, "");
    std::filesystem::resize_file(Host('D', name), bytes);
    CPackageManager::Get().Open(("D:\\" + name.substr(0, 5) + "\\" + name.substr(6)).c_str());
    ASSERT_EQ(PackageBytesStillToRead(), bytes);
  }
};

TEST_F(CacheCopyThresholdTest, TheDeveloperLogoChoosesByTheCopiesStillToRead) {
  const struct {
    uint64_t bytes;
    uint32_t choice;
  } cases[] = {{6u << 20, 0}, {4u << 20, 1}, {5242880, 1}, {5242880 + 2048, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    QueueCopy(c.bytes);
    ShellMovie().done = true;
    Run(7);
    EXPECT_EQ(flow_.result, kShellResultProceed);
    EXPECT_EQ(flow_.choice, c.choice);
  }
  // While copies are open the logo cannot be skipped.
  QueueCopy(4u << 20);
  ShellMovie().done = false;
  Run(7, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultNothing);
}

TEST_F(CacheCopyThresholdTest, TheMainMenuSendsThePlayerToTheCachingScreenOnceAboveTwentyFiveMegabytes) {
  ListPage(7, 0);
  QueueCopy(26214400);
  Run(19, {kMenuAction});
  EXPECT_EQ(flow_.choice, 0u);
  QueueCopy(30u << 20);
  Run(19, {kMenuAction});
  EXPECT_EQ(flow_.result, kShellResultProceed);
  EXPECT_EQ(flow_.choice, 6u);
  // Once only, whatever is left to read.
  Run(19, {kMenuAction});
  EXPECT_EQ(flow_.choice, 0u);
}

}  // namespace
