// The grenade cursor's costs: a frame's update on the sample level "range"
// (the limits and the throw flown through the projectile's own step from
// the controlled soldier's hand until it rests), the ribbon and outline
// built for a full path of 64 points, and the rumble manager's step of both
// channels, one fading and one pulsing.
#include <benchmark/benchmark.h>

#include "ai/ai_soldier.h"
#include "app/app_state.h"
#include "hud/hud_controller.h"
#include "input/controller_rumble.h"
#include "input/grenade_path_geometry.h"
#include "input/order_cursors.h"
#include "sample_level_entry.h"
#include "world/core.h"

namespace {

using bench_support::SampleProgram;

void BM_GrenadeCursorUpdateOnRange(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program, "range")) return;
  for (int frame = 0; frame < 3; ++frame) CAppStateManager::Get().Step();
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr) {
    state.SkipWithError("no controlled soldier on the range");
    return;
  }
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  cursor.SetActive(true, soldier);
  cursor.SetRangeFraction(1.0f);
  for (auto _ : state) {
    cursor.Update();
    benchmark::DoNotOptimize(cursor.path_count);
  }
  state.counters["path points"] = static_cast<double>(cursor.path_count);
  if (cursor.active == 0 || cursor.path_count < 2) state.SkipWithError("the cursor previewed no throw");
  cursor.SetActive(false, nullptr);
}
BENCHMARK(BM_GrenadeCursorUpdateOnRange)->Unit(benchmark::kMicrosecond);

void BM_GrenadePathRibbonFor64Points(benchmark::State& state) {
  Vector3 points[CGrenadeCursor::kPathCapacity];
  for (int i = 0; i < CGrenadeCursor::kPathCapacity; ++i) {
    const float t = static_cast<float>(i) * 0.1f;
    points[i] = Vector3{t * 3.0f, 1.5f + t * 4.0f - 4.91f * t * t, t * 2.0f};
  }
  const float start[4] = {0.886f, 0.541f, 0.047f, 1.0f};
  const float end[4] = {0.886f, 0.047f, 0.047f, 1.0f};
  GrenadePathGeometry geometry;
  for (auto _ : state) {
    BuildGrenadePathGeometry(points, CGrenadeCursor::kPathCapacity, start, end, true, 0.75f, &geometry);
    benchmark::DoNotOptimize(geometry.ribbon.data());
  }
  state.counters["vertices"] = static_cast<double>(geometry.ribbon.size());
}
BENCHMARK(BM_GrenadePathRibbonFor64Points);

void BM_RumbleUpdateBothChannels(benchmark::State& state) {
  CControllerRumble& rumble = CControllerRumble::Get();
  rumble.ResetForTests();
  rumble.SetVibrationEnabled(true);
  // Channel 0 fades over a long time, so every step still fades; channel 1
  // alternates its pulse.
  rumble.SetEditChannel(0);
  rumble.Play(0.6f, 1.0e6f, 0.6f, 1.0e6f);
  rumble.SetEditChannel(1);
  rumble.SetPulse(0.25f, 0.5f, 0.05f);
  for (auto _ : state) {
    rumble.UpdateChannel(0, 0.016f);
    rumble.UpdateChannel(1, 0.016f);
    benchmark::DoNotOptimize(rumble.channels[0].left_strength);
  }
  rumble.ResetForTests();
}
BENCHMARK(BM_RumbleUpdateBothChannels);

}  // namespace
