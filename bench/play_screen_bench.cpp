// One frame of the flow object on the play screen while a level runs: the
// pre-checks, the play screen's handler looking at the pause, mission-end,
// overlay, hint and map requests, and the UI manager's step with the result.
#include <benchmark/benchmark.h>

#include "audio/sound_system.h"
#include "shell/menu_flow.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kPlayScreen = 61;
// The screen flow's state while the play screen is current.
constexpr uint32_t kPlayState = 60;

void BM_PlayScreenFrame(benchmark::State& state) {
  CSoundSystem::Create();
  CButtonLatches::Create();
  CMenuSounds* menu = CMenuSounds::StartMenus();
  auto& ui = static_cast<CConsoleUIManager&>(CUIManager::Get());
  ui.ResetFlow();
  // The flow stands in the play screen's own state, past its first update
  // (which would otherwise start the whole flow at the boot screen).
  ui.current_screen = kPlayScreen;
  ui.flow_state = kPlayState;
  ui.first_update_done = 1;
  ui.result = kUIResultNothing;
  CShellFlow& flow = CShellFlow::Get();
  for (auto _ : state) {
    flow.Update(nullptr);
    benchmark::DoNotOptimize(flow.result);
  }
  // Every frame must have been the play screen's: nothing asked for a menu.
  if (ui.CurrentScreen() != kPlayScreen || flow.screen != kPlayScreen)
    state.SkipWithError("the flow left the play screen");
  if (menu != nullptr) CMenuSounds::ShutdownMenus();
  ui.ResetFlow();
}
BENCHMARK(BM_PlayScreenFrame);

}  // namespace
