#include "app/program_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/exit_status.h"
#include "app/game_setup.h"
#include "app/legal_screen.h"
#include "core/debug/console.h"
#include "core/files/disk_error.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/launch/launch_data.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"
#include "content/tga_writer.h"
#include "shell/program_run_support.h"
#include "shell/shell_state.h"

namespace {

// Serves one small picture under every name and remembers what was asked.
class RecordingSections final : public platform::ITitleSections {
 public:
  RecordingSections() {
    std::vector<uint32_t> pixels(4, 0x00AABBCC);
    picture_ = EncodeTga24(pixels.data(), 2, 2, false);
  }
  const uint8_t* LoadSection(const char* name, size_t* size) override {
    // Only the legal pictures count here; the front end also loads the
    // save-game picture when it writes the profile settings.
    if (std::string(name) == "saveimage2") {
      *size = 0;
      return nullptr;
    }
    loads.push_back(name);
    *size = picture_.size();
    return picture_.data();
  }
  bool FreeSection(const char* name) override {
    if (std::string(name) == "saveimage2") return false;
    frees.push_back(name);
    return true;
  }
  std::vector<std::string> loads, frees;

 private:
  std::vector<uint8_t> picture_;
};

class ProgramStartTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    CAppStateManager::Get().ResetForTest();
    // Each run here is a new start of the program: its start command is new.
    CShellState::Get().ResetForNewRun();
    platform::SetClock(&clock_);
    platform::SetTitleSections(&sections_);
    platform::SetConsoleSettings(&settings_);
    platform::SetGraphicsDevice(&device_);
    SetLegalScreenTimeStamp(0);
    // Start-up makes a renderer of its own over this test's device; it goes
    // with the test.
    previous_renderer_ = SetRenderer(nullptr);
  }
  void TearDown() override {
    CAppStateManager::Get().ResetForTest();
    if (CRenderer* made = GetRenderer()) {
      made->~CRenderer();
      MemFree(made);
    }
    SetRenderer(previous_renderer_);
    // Start-up created the engine heap; later tests expect the runtime phase.
    if (CMemoryManager::Get().HeapExists()) CMemoryManager::Get().DestroyHeap();
    // Start-up installed the halting disk-error screen; other tests expect none.
    SetDiskErrorHandler(nullptr);
    platform::SetLaunchData(nullptr);
    platform::SetGraphicsDevice(nullptr);
    platform::SetConsoleSettings(nullptr);
    platform::SetTitleSections(nullptr);
    platform::SetClock(nullptr);
    TempDriveTest::TearDown();
  }
  // `status` is the exit status expected.
  void Run(const platform::FixedLaunchData& launch, uint32_t frames = 1, int status = 0) {
    launch_ = launch;
    platform::SetLaunchData(&launch_);
    EXPECT_EQ(RunProgram(frames), status);
  }

  platform::ManualClock clock_{1000};
  RecordingSections sections_;
  platform::FixedConsoleSettings settings_;
  platform::HeadlessGraphicsDevice device_;
  platform::FixedLaunchData launch_;
  CRenderer* previous_renderer_ = nullptr;
};

TEST_F(ProgramStartTest, CommandLineFromTheLaunchDataIsCutTo63Characters) {
  const std::string hundred(100, 'x');
  // The boot screen takes the command after the first frame; its level
  // does not start within it.
  Run(platform::FixedLaunchData::CommandLine(hundred), 1, kExitLevelNotLoaded);
  EXPECT_EQ(std::string(CGameSetup::Get()->StartCommand()), hundred.substr(0, 63));
  EXPECT_TRUE(CGameSetup::Get()->HasStartCommand());
}

TEST_F(ProgramStartTest, WithoutLaunchDataThereIsNoStartCommand) {
  Run(platform::FixedLaunchData());
  EXPECT_EQ(std::string(CGameSetup::Get()->StartCommand()), kNoStartCommand);
  EXPECT_FALSE(CGameSetup::Get()->HasStartCommand());
  EXPECT_TRUE(CGameSetup::Get()->FrontEndRequested());
}

TEST_F(ProgramStartTest, OtherLaunchTypesAndEmptyCommandLinesAreIgnored) {
  Run(platform::FixedLaunchData::Raw(1, "level1"));
  EXPECT_FALSE(CGameSetup::Get()->HasStartCommand());
  Run(platform::FixedLaunchData::CommandLine(""));
  EXPECT_FALSE(CGameSetup::Get()->HasStartCommand());
}

TEST_F(ProgramStartTest, LegalPictureFollowsTheRegionAndTheDownloaderMarker) {
  struct Case {
    uint32_t region;
    bool downloader;
    const char* expected;
  };
  const Case cases[] = {
      {1, false, "kvlcopyright_us"}, {2, false, "kvlcopyright"}, {4, false, "kvlcopyright"},
      {0, false, "kvlcopyright"},    {1, true, "downloader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    sections_.loads.clear();
    sections_.frees.clear();
    SetLegalScreenTimeStamp(0);
    settings_.SetRegion(c.region);
    CAppStateManager::Get().ResetForTest();
    Run(c.downloader ? platform::FixedLaunchData::FromTitle("10ld and more") : platform::FixedLaunchData());
    ASSERT_EQ(sections_.loads.size(), 1u);
    EXPECT_EQ(sections_.loads[0], c.expected);
    EXPECT_EQ(sections_.frees, sections_.loads);
    if (c.downloader) {
      EXPECT_EQ(LegalScreenTimeStamp(), 0u);
    } else {
      EXPECT_NE(LegalScreenTimeStamp(), 0u);
    }
  }
}

TEST_F(ProgramStartTest, TheLegalPictureIsOnTheDisplayAndStaysUpFiveSeconds) {
  Run(platform::FixedLaunchData(), 3);
  const std::vector<uint32_t> frame = device_.CaptureFrame();
  EXPECT_EQ(frame[479 * platform::kDisplayWidth + 0], 0x00AABBCCu);
  EXPECT_GE(clock_.TickCount() - LegalScreenTimeStamp(), kLegalScreenMinimumMs);
  EXPECT_EQ(CShellState::Get().FramesUpdated(), 3u);
  EXPECT_FALSE(CShellState::Get().IsActive());
}

TEST_F(ProgramStartTest, WithoutRealTimeWaitsTheLegalScreenDoesNotHoldTheFrontEnd) {
  SetLegalScreenWaits(false);
  Run(platform::FixedLaunchData(), 3);
  SetLegalScreenWaits(true);
  EXPECT_EQ(device_.CaptureFrame()[479 * platform::kDisplayWidth + 0], 0x00AABBCCu);
  EXPECT_NE(LegalScreenTimeStamp(), 0u);
  EXPECT_LT(clock_.TickCount() - LegalScreenTimeStamp(), 100u);
  EXPECT_EQ(CShellState::Get().FramesUpdated(), 3u);
}

TEST_F(ProgramStartTest, TheFirstFrameEntersTheShellState) {
  CAppStateManager::Get().ResetForTest();
  launch_ = platform::FixedLaunchData();
  platform::SetLaunchData(&launch_);
  // One frame, then quit: the Shell state was pending after start-up and
  // entered and updated by that one step.
  EXPECT_EQ(RunProgram(1), 0);
  EXPECT_EQ(CShellState::Get().FramesUpdated(), 1u);
  // The start-up registered the restart command, without help text.
  const CConsoleEntry* restart = CConsole::Get().Find("Game.Restart");
  ASSERT_NE(restart, nullptr);
  EXPECT_EQ(restart->Help(), "");
}

TEST_F(ProgramStartTest, AddonCommandFileTakesPrecedenceOverTheLaunchData) {
  WriteHost('D', "addon/COMMAND.INI", " level2 from the add-on\r\nsecond line\r\n");
  // The boot screen takes the command after the first frame; its level does
  // not start within it, and the run says so.
  Run(platform::FixedLaunchData::FromTitle("10ld"), 1, kExitLevelNotLoaded);
  EXPECT_EQ(std::string(CGameSetup::Get()->StartCommand()), " level2 from the add-on");
  ASSERT_EQ(sections_.loads.size(), 1u);
  EXPECT_EQ(sections_.loads[0], "kvlcopyright_us");  // the downloader marker was not looked at
}

TEST_F(ProgramStartTest, UnusableAddonLinesLeaveTheDecisionToTheLaunchData) {
  for (const char* content : {"\r\nlevel3\r\n", "\tlevel3\r\n", ""}) {
    SCOPED_TRACE(testing::PrintToString(std::string(content)));
    WriteHost('D', "Addon/command.ini", content);
    CAppStateManager::Get().ResetForTest();
    CShellState::Get().ResetForNewRun();
    Run(platform::FixedLaunchData::CommandLine("from the launch"), 1, kExitLevelNotLoaded);
    EXPECT_EQ(std::string(CGameSetup::Get()->StartCommand()), "from the launch");
  }
}

TEST_F(ProgramStartTest, AddonLineIsCutTo63Characters) {
  WriteHost('D', "Addon/command.ini", std::string(80, 'a') + "\r\n");
  CGameSetup::Create();
  ASSERT_TRUE(ReadAddonCommandFile());
  EXPECT_EQ(std::string(CGameSetup::Get()->StartCommand()), std::string(63, 'a'));
}

TEST(ProgramStartCommandRun, ACommandThatIsNotAPlainNameOrNamesNoLevelEndsTheRunWithStatusThree) {
  // An unsafe command never becomes a package path: the log names the
  // refusal. A plain name with no level behind it is asked for and fails to
  // load. Either way the start command's level cannot start: the run ends
  // at once (no frame limit is needed) with status 3, no level loaded in its
  // place.
  const struct {
    const char* command;
    bool requested;
    const char* logged;
  } cases[] = {
      {"..\\Profile", false, "start command '..\\Profile' refused"},
      {"level two", false, "start command 'level two' refused"},
      {"nosuchlevel", true, "the level package 'D:\\Chapters\\nosuchlevel.pak' could not be loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ProgramRunSetup setup;
    setup.launch_command = c.command;
    const ProgramRun run = RunGame("start_command", setup);
    const std::string& log = run.log;
    EXPECT_EQ(run.status, kExitLevelNotLoaded) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    const bool requested = log.find(std::string("start command '") + c.command + "' requested") != std::string::npos;
    EXPECT_EQ(requested, c.requested) << log;
    ExpectStepsInOrder(log, {c.logged, "could not be loaded: the run ends", "quit", "exit with status 3"});
    EXPECT_EQ(log.find("initialised"), std::string::npos) << log;
  }
}

}  // namespace
