// The drawn frame's light step over 32 lights: steady, timed, pulsing,
// flickering and owned ones, each updated once per frame in list order.
#include <benchmark/benchmark.h>

#include "core/text/crc_string.h"
#include "render/level_render.h"
#include "render/scene_node.h"

namespace {

// Lights are placed once in the level singleton, eight for each value of i % 4, and then the same
// list is stepped by 1/30 s per iteration, so only the update is timed.
void BM_DynamicLightUpdate32(benchmark::State& state) {
  CLevelRender& level = CLevelRender::Get();
  level.ClearLights();
  auto* owner = new VornObject(CrcString(0, "bench_owner"));
  const float colour[4] = {1.0f, 0.8f, 0.5f, 1.0f};
  for (int i = 0; i < 32; ++i) {
    const float at[3] = {static_cast<float>(i), 1.0f, 0.0f};
    DynamicLight* light = nullptr;
    switch (i % 4) {
      case 0: light = level.AddStaticLight(5.0f, at, colour); break;
      case 1: light = level.AddLight(colour, nullptr, at, 5.0f, 1.0e6f); break;
      case 2: light = level.AddLight(colour, owner, at, 0.3f, 1.0e6f); break;
      default:
        light = level.AddStaticLight(5.0f, at, colour);
        // Dividing by 4 first makes the two kinds alternate: i = 3 gives 0 and pulses, i = 7 gives
        // 1 and flickers, four of each in all.
        light->kind = (i / 4) % 2 == 0 ? DynamicLight::kPulse : DynamicLight::kFlicker;
        break;
    }
    benchmark::DoNotOptimize(light);
  }
  for (auto _ : state) {
    level.UpdateDynamicLights(1.0f / 30.0f);
    benchmark::DoNotOptimize(level.DynamicLights().data());
  }
  // The list's length is read before ClearLights empties it.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.DynamicLights().size()));
  level.ClearLights();
  owner->Release();
}
BENCHMARK(BM_DynamicLightUpdate32);

}  // namespace
