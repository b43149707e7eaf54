#pragma once
// A fixture that plays the sample data root frame by frame: it builds the
// data root with the data tool's code, starts the engine as the program
// does, and lets a test move between "Shell" and "Game" itself, so that it
// can look at the game between any two frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "app/app_state.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/legal_screen.h"
#include "content/level_load_data_root.h"
#include "app/level/level_package.h"
#include "app/profile/campaign_list.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_store.h"
#include "app/program_start.h"
#include "core/debug/call_trace.h"
#include "core/files/disk_error.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/launch/launch_data.h"
#include "platform/region/console_settings.h"
#include "platform/title_image/title_sections.h"
#include "render/renderer.h"
#include "app/level/level_start.h"
#include "world/render_services.h"
#include "shell/profile_boot.h"
#include "shell/shell_state.h"
#include "world/core.h"
#include "world/world_services.h"
#include "game_test_paths.h"

class SampleLevelDriverTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    std::string error;
    ASSERT_TRUE(BuildLevelDataRoot(std::string(GAME_TEST_SOURCE_DIR) + "/data", base_ / "D", &report_, &error))
        << error;
    CAppStateManager::Get().ResetForTest();
    platform::SetClock(&clock_);
    platform::SetTitleSections(&sections_);
    platform::SetConsoleSettings(&settings_);
    platform::SetGraphicsDevice(&device_);
    platform::SetLaunchData(&launch_);
    SetLegalScreenTimeStamp(0);
    CShellState::Get().ResetForNewRun();
    // Start-up makes a renderer of its own over this test's device, as the
    // program does; it goes with the test.
    previous_renderer_ = SetRenderer(nullptr);
    // The profiles of this test's save drive are found anew.
    ResetProfileBootForTest();
    // As at program start: no level has run the game clock yet, and the real
    // clock starts from 0 on this test's own clock (what follows real time,
    // such as the cloud layers' scroll, does not depend on the tests before).
    CClock::GetGameClock().Init(0);
    CClock::GetRealClock().Init(0);
  }
  void TearDown() override {
    // A test that stopped half way still leaves the level the program's way,
    // so nothing of the level outlives the test.
    if (LevelLoaded) ReturnToShell();
    // The program quits its way: the state still entered exits (the front
    // end's menus, their keyboard handler and the level render's materials
    // live in the engine heap and must go before it) and the subsystems are
    // torn down.
    if (CAppStateManager::Get().Current() != nullptr) {
      CAppStateManager::Get().RequestQuit();
      CAppStateManager::Get().Step();
    }
    CAppStateManager::Get().ResetForTest();
    ReleaseProgram();
    SetRenderer(previous_renderer_);
    SetDiskErrorHandler(nullptr);
    CCampaignList::Get().Clear();
    platform::SetLaunchData(nullptr);
    platform::SetGraphicsDevice(nullptr);
    platform::SetConsoleSettings(nullptr);
    platform::SetTitleSections(nullptr);
    platform::SetClock(nullptr);
    TempDriveTest::TearDown();
  }

  // What a process's end takes with it, so that the next start of the
  // program (the next test, or a second run in one test) is a new one: the
  // package, the fonts, the debug shapes' and the fade's materials, the
  // renderer start-up made and its caches, and the engine heap.
  void ReleaseProgram() {
    ShutdownLevelPackage();
    CFontManager::Shutdown();
    CDebugDraw::Shutdown();
    CScreenFade::Get().ReleaseMaterial();
    // The profiles start-up made are found anew by the next start.
    DestroyProfileManager();
    ResetProfileBootForTest();
    if (CRenderer* made = GetRenderer()) made->ReleaseLevelStateCaches();
    if (CRenderer* made = GetRenderer()) {
      made->~CRenderer();
      MemFree(made);
    }
    SetRenderer(nullptr);
    if (CMemoryManager::Get().HeapExists()) CMemoryManager::Get().DestroyHeap();
  }

  // The program's start-up without a start command, up to the first frame
  // of the front end.
  void StartUp() {
    InitEngine();
    CGameSetup::Get()->RequestPackage("shell.pak");
    CAppStateManager::Get().InitSubsystems();
    CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
    ASSERT_TRUE(CAppStateManager::Get().Step());
  }
  // Requests a package (a level, or "profile.recording.replay") and changes
  // to "Game": the frame enters the state and runs its first update.
  void EnterGame(const char* package, uint32_t real_ms = 33) {
    CGameSetup::Get()->RequestPackage(package);
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
    Frame(real_ms);
  }
  void ReturnToShell() {
    CGameSetup::Get()->RequestPackage("shell.pak");
    CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
    Frame(33);
  }
  // One main-loop frame after `real_ms` of real time.
  void Frame(uint32_t real_ms = 33) {
    clock_.AdvanceMs(real_ms);
    ASSERT_TRUE(CAppStateManager::Get().Step());
  }
  void Quit() {
    CAppStateManager::Get().RequestQuit();
    EXPECT_FALSE(CAppStateManager::Get().Step());
  }
  // The first of the level's cores that drives an AI soldier, or null.
  static CAISoldier* FirstLevelAISoldier() {
    for (CCore* core : CSpawnManager::Get().level_cores)
      if (CAIActor* actor = core->GetAISoldier()) return static_cast<CAISoldier*>(actor);
    return nullptr;
  }

  class NoPictures final : public platform::ITitleSections {
   public:
    const uint8_t* LoadSection(const char*, size_t*) override { return nullptr; }
    bool FreeSection(const char*) override { return true; }
  };

  DataRootReport report_;
  platform::ManualClock clock_{1000};
  NoPictures sections_;
  platform::FixedConsoleSettings settings_;
  platform::HeadlessGraphicsDevice device_;
  platform::FixedLaunchData launch_;
  CRenderer* previous_renderer_ = nullptr;
};

// A level test that records or saves: it starts from an empty save store and
// leaves the game's seed and the store as it found them.
template <class Base>
class SeedKeepingTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    CProfileSaveStore::Get().Clear();
    previous_seed_ = CGameRandom::Get().GetSeed();
  }
  void TearDown() override {
    CGameRandom::Get().SetSeed(previous_seed_);
    CProfileSaveStore::Get().Clear();
    Base::TearDown();
  }

  // Enters the saved replay `package` ("Default.NAME.replay") and plays it
  // frame by frame for as many frames as `count`, with the log cleared
  // first, taking `trace()` after each frame. A replay that hands control
  // back before the end fails the test and ends the list there.
  template <typename Trace>
  auto ReplayTraces(const char* package, size_t count, Trace trace, uint32_t real_ms = 33) {
    std::vector<decltype(trace())> traces;
    this->EnterGame(package);
    this->log_.clear();
    for (size_t frame = 1; frame <= count; ++frame) {
      this->Frame(real_ms);
      traces.push_back(trace());
      if (!CGameStatus::Get().HasPlayback()) {
        ADD_FAILURE() << "the replay took over at frame " << frame;
        break;
      }
    }
    return traces;
  }

 private:
  uint32_t previous_seed_ = 0;
};
