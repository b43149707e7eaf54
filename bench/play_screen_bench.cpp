// One frame of the flow object on the play screen while a level runs: the
// pre-checks, the play screen's handler looking at the pause, mission-end,
// overlay, hint and map requests, and the UI manager's step with the result.
#include <benchmark/benchmark.h>

#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"

namespace {

void BM_PlayScreenFrame(benchmark::State& state) {
  CButtonLatches::Create();
  CUIManager::Get().current_screen = 61;
  CShellFlow& flow = CShellFlow::Get();
  for (auto _ : state) {
    flow.Update(nullptr);
    benchmark::DoNotOptimize(flow.result);
  }
  CUIManager::Get().current_screen = 0;
}
BENCHMARK(BM_PlayScreenFrame);

}  // namespace
