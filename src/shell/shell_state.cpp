#include "shell/shell_state.h"

#include "app/game_setup.h"
#include "app/legal_screen.h"
#include "core/files/async_file.h"
#include "core/files/package_manager.h"
#include "core/text/crc_string.h"
#include "platform/clock/clock.h"
#include "shell/profile_boot.h"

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
}  // namespace

CShellState::CShellState() : CAppState(CrcStringConst("Shell")) {}

CShellState::~CShellState() { CAppStateManager::Get().Unregister(this); }

CShellState& CShellState::Get() {
  static CShellState state;
  return state;
}

void CShellState::Enter() {
  active_ = 1;
  frames_ = 0;
  // Keep the legal screen up until its time has passed since it was drawn
  // (not in a run without real-time waits).
  const uint32_t stamp = LegalScreenTimeStamp();
  if (stamp != 0 && LegalScreenWaits()) {
    while (platform::Clock().TickCount() - stamp < kLegalScreenMinimumMs) PumpWhileWaiting();
  }
  BootProfiles();
}

void CShellState::Exit() { active_ = 0; }

void CShellState::Restart() {
  Exit();
  Enter();
}

void CShellState::Update() {
  ++frames_;
  // Boot check: a start command names the level to play at once. It is
  // taken once, so that the front end stays when the level ends.
  CGameSetup* setup = CGameSetup::Get();
  if (!start_command_taken_ && setup != nullptr && setup->HasStartCommand()) {
    start_command_taken_ = true;
    setup->RequestPackage(setup->StartCommand());
    CAppStateManager::Get().SelectState(CrcStringConst("Game"));
  }
}
