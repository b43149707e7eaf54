// The level's atmosphere effects on the recording device: one frame of the
// screen bloom's chain over a 640 x 480 back buffer (down-sample, 24 blur
// draws, composite), one frame of an emitter holding 32 tumbleweeds (update
// and sprites), and one laser beam of 128 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/time/game_random.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/sky/screen_bloom.h"
#include "effects/weapon_laser.h"
#include "foundation/level/package_format.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"
#include "render/simple_shadow.h"

namespace {

// A console renderer over the headless device for the benchmark's life.
struct BenchRenderer {
  BenchRenderer() {
    previous_device = platform::SetGraphicsDevice(&device);
    previous_renderer = SetRenderer(nullptr);
    renderer = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer->CreateRenderTargets(config);
    SetRenderer(renderer.get());
  }
  ~BenchRenderer() {
    renderer->ReleaseLevel();
    renderer->ReleaseLevelStateCaches();
    SetRenderer(nullptr);
    renderer.reset();
    SetRenderer(previous_renderer);
    platform::SetGraphicsDevice(previous_device);
  }
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous_device = nullptr;
  CRenderer* previous_renderer = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer;
};

void BM_BloomChainAt640x480(benchmark::State& state) {
  BenchRenderer bench;
  CScreenBloom& bloom = CScreenBloom::Get();
  if (!bloom.Init()) {
    state.SkipWithError("the bloom is not ready");
    return;
  }
  const uint8_t was = bloom.enable;
  bloom.enable = 1;
  for (auto _ : state) {
    bloom.Render();
    bench.renderer->ResetFrameHeap();
  }
  bloom.enable = was;
  bloom.Release();
}
BENCHMARK(BM_BloomChainAt640x480);

void BM_ThirtyTwoTumbleweedsAFrame(benchmark::State& state) {
  BenchRenderer bench;
  std::vector<uint8_t> record(369, 0);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) StoreLEF32(record.data() + 4 * i, matrix[i]);
  StoreLEF32(record.data() + 72, 1000.0f);
  StoreLEF32(record.data() + 80, 1000.0f);
  StoreLE32(record.data() + 344, 32);
  StoreLEF32(record.data() + 348, 1e9f);
  std::unique_ptr<CTumbleweedEmitter> emitter(CTumbleweedEmitter::Create(record.data(), 369));
  emitter->SetCameraForTest(Vector3{40.0f, 2.0f, 0.0f});
  for (int i = 0; i < 32; ++i) {
    CTumbleweedEmitter::Tumbleweed t;
    t.position = Vector3{static_cast<float>(i % 8), 0.5f, static_cast<float>(i / 8)};
    t.size = 0.5f;
    t.fade = 1.0f;
    emitter->AddForTest(t);
  }
  for (auto _ : state) {
    CSimpleShadow::Get().ClearRequests();
    emitter->Update(1.0f / 30.0f);
    emitter->Draw(nullptr);
    bench.renderer->ResetFrameHeap();
  }
  state.counters["tumbleweeds"] = emitter->Count();
  CSimpleShadow::Get().ClearRequests();
}
BENCHMARK(BM_ThirtyTwoTumbleweedsAFrame);

void BM_LaserBeamOf128Points(benchmark::State& state) {
  std::vector<LaserBeamPoint> points;
  float phase = 5.0f;
  for (auto _ : state) {
    LaserBeamPoints(Vector3{0.0f, 1.5f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 100.0f, 0.0f, phase, &points);
    phase += 1.0f / 30.0f;
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_LaserBeamOf128Points);

}  // namespace
