// The start-up sequence's rules and the handlers of its screens.
#include "shell/startup_screens.h"

#include <string>

#include "input/controller_input.h"
#include "input/controller_polling.h"
#include "input/input_map_table.h"
#include "app/profile/save_storage.h"
#include "platform/controller/controller_devices.h"
#include "shell/profile_boot.h"
#include "screen_handler_fixture.h"
#include "shell/shell_services.h"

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

TEST_F(StartUpScreensTest, TheSpaceWarningsRelaunchIntoTheDashboardAndQuitWithStatusThree) {
  Run(180, {kMenuBack});
  EXPECT_TRUE(CAppStateManager::Get().QuitRequested());
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), 3);
  CAppStateManager::Get().ResetForTest();
  Run(181, {kMenuAction});
  EXPECT_EQ(CAppStateManager::Get().ExitStatus(), 3);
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

}  // namespace
