// The controls file's costs on the sample level "outpost": reading and
// packing its maps again (as a state's entry does), and one frame of the
// HUD's gameplay context with every button of the pad held and both sticks
// pushed (the dispatch through "GAMEPLAY_COMMON" and the handlers it runs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hud/hud_state_machine.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_map_table.h"
#include "sample_level_entry.h"
#include "game_bench_paths.h"

namespace {

using bench_support::SampleProgram;

void BM_PackSampleControlsFile(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  // The level's file as its loading package held it (the package is let go
  // once the level runs, so the text is read from the sample sources).
  std::ifstream file(std::string(GAME_BENCH_SOURCE_DIR) + "/data/levels/outpost/loading/console_controls.ini",
                     std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.empty()) {
    state.SkipWithError("the sample controls file could not be read");
    return;
  }
  CInputMapTable& table = CInputMapTable::Get();
  std::vector<uint8_t> block;
  for (auto _ : state) {
    table.Reset();
    LoadControlsText(text, "console_controls.ini");
    block.resize(static_cast<size_t>(table.GetPackedSize()));
    benchmark::DoNotOptimize(table.Build(block.data(), block.size()));
  }
  state.counters["maps"] = table.Count();
  state.counters["bytes"] = static_cast<double>(block.size());
  // The level's own packing back for the program's teardown.
  table.Reset();
  table.Attach(const_cast<void*>(CInputSystem::Get().PackedBlock()), CInputSystem::Get().PackedBytes());
}
BENCHMARK(BM_PackSampleControlsFile)->Unit(benchmark::kMicrosecond);

void BM_DispatchEveryGameplayBindingHeld(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CInputSystem& input = CInputSystem::Get();
  input.SetActiveControllerSlot(0);
  InputDeviceRecord& pad = input.Record(0);
  for (uint32_t b = 0; b < pad.digital.count; ++b) pad.digital.data[b] = 0x80;
  for (uint32_t a = 8; a < 12 && a < pad.analog.count; ++a) pad.analog.data[a] = 30000;
  CInputContext& context = HUDInputContext();
  for (auto _ : state) ProcessInputContext(&context, &input, 33);
  input.ClearState();
}
BENCHMARK(BM_DispatchEveryGameplayBindingHeld)->Unit(benchmark::kMicrosecond);

}  // namespace
