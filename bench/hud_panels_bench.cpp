// The lower-left HUD block and the status callouts: the placement of 28
// callouts (projection to the screen's edge, rounding and stacking) and one
// CE meter step with its colouring (two springs, the pulse colour and the
// flash fade), as every frame runs them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "hud/hud_panel_math.h"
#include "hud/unit_status_panel.h"

namespace {

void BM_HUDPanelsPlaceCallouts(benchmark::State& state) {
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  panel.Reset();
  for (int32_t i = 0; i < CUnitStatusPanel::kCapacity; ++i) panel.AllocEntry()->kind = i % 3;
  for (auto _ : state) {
    int32_t left = 0, right = 0;
    for (int32_t i = 0; i < panel.count; ++i) {
      const float fi = static_cast<float>(i);
      float point[2];
      const int32_t side =
          ProjectViewPointToScreenEdge(fi - 14.0f, 0.5f * fi - 7.0f, fi - 4.0f, 1.3f, 1.7f, 640.0f, 480.0f, point);
      PlaceCallout(panel.entries[i], side, point, &left, &right);
    }
    benchmark::DoNotOptimize(panel.entries[0].callout.y);
  }
  panel.Reset();
  state.SetItemsProcessed(state.iterations() * CUnitStatusPanel::kCapacity);
}
BENCHMARK(BM_HUDPanelsPlaceCallouts);

void BM_HUDPanelsCEStep(benchmark::State& state) {
  float level = 0.0f, level_speed = 0.0f, meter = 0.0f, meter_speed = 0.0f, flash = 40.0f, pulse = 5.0f;
  uint32_t colour = 0;
  for (auto _ : state) {
    CriticallyDampedStep(&level, &level_speed, 0.564f, 8.0f / 3.0f, 1.0f / 30.0f, 0.005f);
    CriticallyDampedStep(&meter, &meter_speed, 0.95f, 200.0f, 1.0f / 30.0f, 0.005f);
    flash = FadeFlashStrength(flash, 1.0f / 30.0f);
    pulse = pulse > 0.0f ? pulse - 1.0f / 30.0f : 5.0f;
    colour = PulseColour(pulse, 0xFFE28A0Cu, 0xFFFFFFFFu);
    if (flash <= 0.0f) flash = 40.0f;
    benchmark::DoNotOptimize(colour);
    benchmark::DoNotOptimize(meter);
  }
}
BENCHMARK(BM_HUDPanelsCEStep);

}  // namespace
