#include "shell/shell_state.h"

#include <cstdio>

#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/legal_screen.h"
#include "app/level/level_package.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
#include "app/program_start.h"
#include "core/files/async_file.h"
#include "core/files/package_manager.h"
#include "core/math/fpu_control.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "input/controller_input.h"
#include "platform/clock/clock.h"
#include "render/renderer.h"
#include "shell/bonus_movie_list.h"
#include "shell/menu_flow.h"
#include "shell/profile_boot.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {
// Built by this file's static initialiser, so "Shell" is registered before
// the program's entry runs.
CShellState& g_shell_state = CShellState::Get();

// Work done while the front end waits for the legal screen's time to pass:
// the background copies go on.
void PumpWhileWaiting() {
  platform::Clock().Sleep(1);
  AsyncYield();
  CPackageManager::Get().Update();
}

// The large files the front end copies to the utility drive while the player
// is in the menus.
void QueueBackgroundCopies() {
  CPackageManager& packages = CPackageManager::Get();
  char path[CGameSetup::kTextCapacity];
  std::snprintf(path, sizeof path, "%sAudio\\SpeechCommon-HD.xwb", kContentRoot);
  packages.Open(path);
  std::snprintf(path, sizeof path, "%smain.tex", kContentRoot);
  packages.Open(path);
  std::snprintf(path, sizeof path, "%sAudio\\Ingame-HD.xwb", kContentRoot);
  packages.Open(path);
  for (int chapter = 1; chapter <= 4; ++chapter) {
    std::snprintf(path, sizeof path, "%sAudio\\SpeechChapter%d-HD.xwb", kContentRoot, chapter);
    packages.Open(path);
  }
}

// Leaves the copies still open to finish, showing the first quarter of the
// loading bar; the level load goes on from 25 percent.
void FinishBackgroundCopies() {
  CPackageManager& packages = CPackageManager::Get();
  for (int i = 0; i < 2; ++i) {
    packages.Update();
    AsyncYield();
  }
  if (packages.IsIdle()) return;
  OpenLoadingScreen(false);
  auto remaining_bytes = [&packages] {
    const uint32_t queued = packages.QueuedBytes();
    const uint32_t loaded = packages.GetLoadedBytes();
    return static_cast<float>(queued > loaded ? queued - loaded : 0);
  };
  const float total = remaining_bytes();
  while (!packages.IsIdle()) {
    const float remaining = remaining_bytes();
    LoadingScreenUpdate(-1.0f, total > 0.0f ? 25.0f - 25.0f * remaining / total : 25.0f);
    packages.Update();
    platform::Clock().Sleep(1);
    AsyncYield();
  }
  CloseLoadingScreen();
  SetLoadingScreenBase(25.0f);
}
}  // namespace

CShellState::CShellState() : CAppState(CrcStringConst("Shell")) {}

CShellState::~CShellState() { CAppStateManager::Get().Unregister(this); }

CShellState& CShellState::Get() {
  static CShellState state;
  return state;
}

void CShellState::Enter() {
  if (entered_before_) OpenLoadingScreen(false);
  active_ = 1;
  frames_ = 0;
  // The front end's package: no loading screen of its own, no level
  // cinematics; its contents are set up, then its loading directory goes.
  if (CGameSetup* setup = CGameSetup::Get()) {
    setup->BuildShellPackagePath();
    LoadLevelPackage(setup->PackageName());
  }
  if (!ControllerMapsPacked()) {
    const uint32_t bytes = LoadControllerMaps();
    InitControllerInput(MemAlloc(bytes), bytes);
  }
  if (CRenderer* renderer = GetRenderer()) renderer->SetFallbackTexture(CrcStringConst("default"));
  PostLoadShellPackage();
  LevelPackageEndLoading();
  if (entered_before_) CloseLoadingScreen();
  entered_before_ = true;
  CMenuFlow* menu = CMenuFlow::StartMenus();
  CBonusMovieList::Get().Load("bonus.dat");
  // The menu takes the controller at once.
  if (menu != nullptr) {
    menu->SetMenuInputFocus(true, true);
    menu->active = 0;
  }
  LoadMenuLayout("menu.ui");
  SetFpuPrecision(0);
  QueueBackgroundCopies();
  // Keep the legal screen up until its time has passed since it was drawn
  // (not in a run without real-time waits).
  const uint32_t stamp = LegalScreenTimeStamp();
  if (stamp != 0 && LegalScreenWaits()) {
    while (platform::Clock().TickCount() - stamp < kLegalScreenMinimumMs) PumpWhileWaiting();
  }
  CreateUIRegistryAndClearVariables();
  PublishShellTexts();
  BootProfiles();
  // The current screen shows its page again (at start-up screen 0 shows
  // none, and the first update moves the flow on).
  CUIManager::Get().EnterScreen();
}

void CShellState::Exit() {
  CMenuFlow::ShutdownMenus();
  active_ = 0;
  SetLoadingScreenBase(0.0f);
  FinishBackgroundCopies();
}

void CShellState::Restart() {
  Exit();
  Enter();
}

void CShellState::Update() {
  ++frames_;
  // The real clock, the input, the sound and the background copies, whose
  // completions run while the frame yields.
  StepRealTime();
  CMenuFlow::UpdateMenus(CClock::GetRealClock().GetLastStep());
  if (!CPackageManager::Get().IsIdle()) AsyncYield();
  // Boot check: a start command names the level to play at once. It is
  // taken once, so that the front end stays when the level ends.
  CGameSetup* setup = CGameSetup::Get();
  if (!start_command_taken_ && setup != nullptr && setup->HasStartCommand()) {
    start_command_taken_ = true;
    setup->RequestPackage(setup->StartCommand());
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
  }
}
