// The "Shell" state on the sample data: its entries with and without the
// loading screen, the background copies it queues and reorders, the legal
// screen's time, the music, the exit's progress and the changes of state
// Shell, Game, Shell.
#include "shell/shell_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/level/loading_screen.h"
#include "app/level/sample_level_driver.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/files/package_manager.h"
#include "input/active_controller_port.h"
#include "input/controller_input.h"
#include "input/input_context_stack.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/graphics/graphics_device.h"
#include "shell/legend_bar.h"
#include "shell/lobby_slots.h"
#include "shell/menu_flow.h"
#include "ui/console_ui_manager.h"
#include "ui/menu_pages.h"

namespace {

class ShellStateTest : public SampleLevelDriverTest {
 protected:
  // The large files the front end copies, each of a known size.
  void MakeCopyFiles() {
    for (const char* name : {"SpeechCommon-HD.xwb", "Ingame-HD.xwb", "SpeechChapter1-HD.xwb",
                             "SpeechChapter2-HD.xwb", "SpeechChapter3-HD.xwb", "SpeechChapter4-HD.xwb"}) {
      std::filesystem::create_directories(base_ / "D" / "Audio");
      std::ofstream out(base_ / "D" / "Audio" / name, std::ios::binary);
      const std::string bytes(kCopyBytes, 'w');
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  static std::string Queued(size_t index) {
    const char* path = CPackageManager::Get().QueuedPath(index);
    return path != nullptr ? path : "";
  }
  void TearDown() override {
    // A test stopped half-way still leaves the state as the program does.
    if (CShellState::Get().IsActive()) {
      CAppStateManager::Get().RequestQuit();
      CAppStateManager::Get().Step();
    }
    CPackageManager::Get().Cancel();
    CPackageManager::Get().Reset();
    SampleLevelDriverTest::TearDown();
  }
  static constexpr size_t kCopyBytes = 3u << 20;
};

TEST_F(ShellStateTest, TheEntryQueuesTheSevenCopiesInOrder) {
  MakeCopyFiles();
  StartUp();
  CShellState& shell = CShellState::Get();
  EXPECT_TRUE(shell.IsActive());
  EXPECT_EQ(shell.SpeechChapter(), 1);
  // The first frame started the first copy; the other six wait in order.
  const CAsyncFile* current = CPackageManager::Get().Current();
  ASSERT_NE(current, nullptr);
  const char* const queued[] = {"D:\\main.tex",
                                "D:\\Audio\\Ingame-HD.xwb",
                                "D:\\Audio\\SpeechChapter1-HD.xwb",
                                "D:\\Audio\\SpeechChapter2-HD.xwb",
                                "D:\\Audio\\SpeechChapter3-HD.xwb",
                                "D:\\Audio\\SpeechChapter4-HD.xwb"};
  ASSERT_EQ(CPackageManager::Get().QueueCount(), std::size(queued));
  for (size_t i = 0; i < std::size(queued); ++i) EXPECT_EQ(Queued(i), queued[i]) << i;
  EXPECT_FALSE(CPackageManager::Get().IsIdle("SpeechCommon-HD"));
  Quit();
}

TEST_F(ShellStateTest, ALevelOfChapterThreePutsItsSpeechBankFirst) {
  MakeCopyFiles();
  StartUp();
  CShellState& shell = CShellState::Get();
  // No level chosen: chapter 1 stays first.
  Frame();
  EXPECT_EQ(shell.SpeechChapter(), 1);
  ASSERT_TRUE(shell.IngameBankSeen());
  // The sample level's record says chapter 3.
  const CampaignEntry* campaign = CCampaignList::Get().GetEntry(0);
  ASSERT_NE(campaign, nullptr);
  const uint32_t level_id = campaign->FirstLevelId();
  auto* level = const_cast<LevelRecord*>(CCampaignList::FindLevel(campaign, level_id));
  ASSERT_NE(level, nullptr);
  const uint32_t chapter_before = level->chapterNumber;
  level->chapterNumber = 3;
  CGameSetup::Get()->SelectCampaign(campaign->CampaignId());
  CGameSetup::Get()->SetLevelId(level_id);
  Frame();
  EXPECT_EQ(shell.SpeechChapter(), 3);
  const char* const order[] = {"D:\\Audio\\SpeechChapter3-HD.xwb", "D:\\Audio\\SpeechChapter1-HD.xwb",
                               "D:\\Audio\\SpeechChapter2-HD.xwb", "D:\\Audio\\SpeechChapter4-HD.xwb"};
  // The frame's pump may have started the head of the new queue.
  const size_t started = CPackageManager::Get().QueueCount() == 3 ? 1 : 0;
  for (size_t i = started; i < std::size(order); ++i) EXPECT_EQ(Queued(i - started), order[i]) << i;
  // A record of chapter 0 changes nothing.
  level->chapterNumber = 0;
  Frame();
  EXPECT_EQ(shell.SpeechChapter(), 3);
  level->chapterNumber = chapter_before;
  Quit();
}

TEST_F(ShellStateTest, TheFirstEntryShowsNoLoadingScreenAndALaterOneClosesIt) {
  StartUp();
  CShellState& shell = CShellState::Get();
  const uint32_t opened = shell.LoadingScreensShown();
  EXPECT_FALSE(GetLoadingScreenStatus().active);
  // Shell to Game to Shell: the later entry shows the loading screen and
  // closes it again.
  EnterGame("outpost");
  ReturnToShell();
  EXPECT_TRUE(shell.IsActive());
  EXPECT_EQ(shell.LoadingScreensShown(), opened + 1);
  // The menu object, its pages and the legend bar were built anew; the menu
  // and attract contexts are on the stack, the attract one on top.
  CMenuSounds* menu = CMenuSounds::Get();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(CMenuPages::Get(), nullptr);
  EXPECT_EQ(CMenuPages::Get()->PageCount(), 100);
  ASSERT_NE(LegendBar(), nullptr);
  const CInputContextStack& stack = CInputSystem::Get().Stacks().main;
  EXPECT_EQ(stack.Top(), &menu->attract_context);
  EXPECT_TRUE(stack.Contains(&menu->menu_context));
  EXPECT_EQ(menu->open, 1);
  EXPECT_EQ(menu->active, 0);
  // The frames go on without touching the reset heap.
  for (int i = 0; i < 5; ++i) Frame();
  Quit();
}

TEST_F(ShellStateTest, AScreenWithoutAPageIsStillPresentedOnceAPageWasShown) {
  StartUp();
  CMenuSounds* menu = CMenuSounds::Get();
  ASSERT_NE(menu, nullptr);
  CMenuPages* pages = CMenuPages::Get();
  ASSERT_NE(pages, nullptr);
  ASSERT_GT(pages->PageCount(), 0);
  // A screen with a page of the layout: its frame is presented.
  ASSERT_NE(pages->Page(0), nullptr);
  EnterMenuPage(menu, pages->Page(0)->Id());
  ASSERT_EQ(menu->page_entered, 1);
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  uint32_t before = device.PresentCount();
  Frame();
  EXPECT_EQ(device.PresentCount(), before + 1);
  // Screens the layout holds no page for (none asked, and one it does not
  // know): each frame is still drawn and presented, and so paced.
  for (const uint32_t page_id : {0u, 0x7FFFFFF1u}) {
    EnterMenuPage(menu, page_id);
    EXPECT_EQ(menu->page_entered, 0) << page_id;
    before = device.PresentCount();
    Frame();
    Frame();
    EXPECT_EQ(device.PresentCount(), before + 2) << page_id;
  }
  Quit();
}

TEST_F(ShellStateTest, TheLegalScreenStaysUpForFiveSecondsFromItsDrawing) {
  // Drawn 2000 ms before the entry: the entry waits until 5000 ms.
  const uint32_t drawn = clock_.TickCount();
  clock_.AdvanceMs(2000);
  SetLegalScreenTimeStamp(drawn);
  const bool waits_before = LegalScreenWaits();
  SetLegalScreenWaits(true);
  StartUp();
  EXPECT_GE(clock_.TickCount() - drawn, kLegalScreenMinimumMs);
  EXPECT_LT(clock_.TickCount() - drawn, kLegalScreenMinimumMs + 100);
  // A later entry does not wait.
  const uint32_t before = clock_.TickCount();
  ReturnToShell();
  EXPECT_LT(clock_.TickCount() - before, 1000u);
  SetLegalScreenWaits(waits_before);
  SetLegalScreenTimeStamp(0);
  Quit();
}

TEST_F(ShellStateTest, TheMusicStartsOnceAndStopsWithTheExit) {
  StartUp();
  CShellState& shell = CShellState::Get();
  shell.StopMusic();
  CSoundSystem::Get()->ClearCuesPlayed();  // the list keeps only the newest 64
  const size_t cues = CSoundSystem::Get()->CuesPlayed().size();
  CSoundHandle* first = shell.StartMusic();
  CSoundHandle* second = shell.StartMusic();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  const std::vector<uint32_t>& played = CSoundSystem::Get()->CuesPlayed();
  ASSERT_EQ(played.size(), cues + 1);
  EXPECT_EQ(played.back(), 0xE6CE46A0u);
  const uint32_t live = CSoundHandle::LiveHandles();
  shell.StopMusic();
  EXPECT_EQ(shell.MusicCue(), nullptr);
  EXPECT_EQ(CSoundHandle::LiveHandles(), live - 1);
  Quit();
}

// The downloader hands back the player of port 1 (its launch record's byte
// at offset 8): the first visit of the start-up sign-in makes that port
// active, takes the attract context away, starts the music and goes on.
// Without the downloader's marker the first visit passes the sign-in by.
class ShellResumeTest : public ShellStateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellResumeTest, TheSecondSilentLoginResumesTheFrontEndOnlyAfterTheDownloader) {
  const bool downloader = GetParam();
  launch_ = downloader ? platform::FixedLaunchData::FromTitle(std::string("10ld\0\0\0\0\x01", 9))
                       : platform::FixedLaunchData();
  StartUp();
  CShellState& shell = CShellState::Get();
  shell.StopMusic();
  auto& ui = static_cast<CConsoleUIManager&>(CUIManager::Get());
  ui.silent_login_first_visit = 1;
  ui.SetScreen(173, 0);
  EXPECT_EQ(ui.result, downloader ? kUIResultDone : kUIResultBack);
  EXPECT_EQ(ChosenControllerPort(), downloader ? 1 : -1);
  EXPECT_EQ(shell.MusicCue() != nullptr, downloader);
  const CMenuSounds* menu = CMenuSounds::Get();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CInputSystem::Get().Stacks().main.Contains(&menu->attract_context), !downloader);
  // A later visit resumes nothing.
  ui.SetScreen(173, 0);
  EXPECT_EQ(ui.result, kUIResultDone);
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Launch, ShellResumeTest, ::testing::Bool());

TEST_F(ShellStateTest, TheMenuFrameAsksTheLobbyForSessionRowsOnlyInANetworkGame) {
  StartUp();
  CLobbySlots* lobby = CLobbySlots::Get();
  ASSERT_NE(lobby, nullptr);
  lobby->refresh = 1;
  CMenuSounds::UpdateMenus(33);
  // A single-player front end: the flag goes down and the rows stay.
  EXPECT_EQ(lobby->refresh, 0);
  // In a network game the menu frame rebuilds the rows from the session's
  // player slots.
  CNetSession& session = CNetSession::Get();
  session.slots.max_players = 8;
  NetPlayerSlot player;
  std::strncpy(player.name, "Ann", sizeof player.name - 1);
  ASSERT_NE(session.slots.AddPlayer(player, true), nullptr);
  std::strncpy(player.name, "Bob", sizeof player.name - 1);
  ASSERT_NE(session.slots.AddPlayer(player, false), nullptr);
  session.mode = CNetSession::kModeInSession;
  CMenuSounds::UpdateMenus(33);
  session.Reset();
  EXPECT_EQ(lobby->refresh, 1);
  ASSERT_EQ(lobby->GetCount(), 2u);
  EXPECT_EQ(std::u16string(lobby->rows[1].name), u"Bob");
  Quit();
}

TEST(ShellExitProgress, TheBarFillsTheFirstQuarterAndStaysInside) {
  const struct {
    float remaining;
    float total;
    float progress;
  } cases[] = {{250.0f, 1000.0f, 18.75f}, {1000.0f, 1000.0f, 0.0f}, {0.0f, 1000.0f, 25.0f},
               {2000.0f, 1000.0f, 0.0f},  {-10.0f, 1000.0f, 25.0f}, {5.0f, 0.0f, 25.0f},
               {5.0f, -3.0f, 25.0f}};
  for (const auto& c : cases) EXPECT_EQ(ExitCopyProgress(c.remaining, c.total), c.progress) << c.remaining;
}

TEST(ShellDrivePaths, APathLongerThanItsCapacityIsRefused) {
  char path[CShellState::kPathCapacity];
  EXPECT_TRUE(FormatDrivePath(path, "%sChapters\\%s", "D:\\", "Shell.pak"));
  EXPECT_STREQ(path, "D:\\Chapters\\Shell.pak");
  const std::string name(60, 'n');
  EXPECT_FALSE(FormatDrivePath(path, "%sCinematics\\%s.cin", "D:\\", name.c_str()));
  EXPECT_STREQ(path, "");
  // 63 characters fit, 64 do not.
  EXPECT_TRUE(FormatDrivePath(path, "%s", std::string(63, 'x').c_str()));
  EXPECT_FALSE(FormatDrivePath(path, "%s", std::string(64, 'x').c_str()));
}

}  // namespace
