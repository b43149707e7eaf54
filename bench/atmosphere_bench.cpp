// The level's atmosphere effects on the recording device: one frame of the
// screen bloom's chain over a 640 x 480 back buffer (down-sample, 24 blur
// draws, composite), one frame of an emitter holding 32 tumbleweeds (update
// and sprites), one frame of a flock of 256 distant birds (update and the
// two draws), one update of 64 falling leaves and 64 sheets of paper, and
// one laser beam of 128 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/time/game_random.h"
#include "effects/ambient/ambient_debris.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient/tumbleweed.h"
#include "effects/sky/screen_bloom.h"
#include "effects/weapon_laser.h"
#include "foundation/level/package_format.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"
#include "render/simple_shadow.h"
#include "render/vorn_camera.h"

namespace {

// A console renderer over the headless device for the benchmark's life.
struct BenchRenderer {
  // Installs the headless device before the renderer is constructed, and keeps whatever device and
  // renderer were current so the destructor can put them back.
  BenchRenderer() {
    previous_device = platform::SetGraphicsDevice(&device);
    previous_renderer = SetRenderer(nullptr);
    renderer = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer->CreateRenderTargets(config);
    SetRenderer(renderer.get());
  }
  // The order matters: level resources go while the renderer is still installed, the global
  // pointer is cleared before the object dies so it never dangles, and the device is swapped back
  // last, so the renderer is destroyed with its own device still current.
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
  // The bloom is a singleton that outlives this benchmark, so its switch is saved, forced on for
  // the run and restored afterwards.
  const uint8_t was = bloom.enable;
  bloom.enable = 1;
  for (auto _ : state) {
    bloom.Render();
    // Each pass stands for one frame, so the frame heap is reset before the next pass instead of
    // filling up over the iterations.
    bench.renderer->ResetFrameHeap();
  }
  bloom.enable = was;
  bloom.Release();
}
BENCHMARK(BM_BloomChainAt640x480);

void BM_ThirtyTwoTumbleweedsAFrame(benchmark::State& state) {
  BenchRenderer bench;
  // The record is built as raw little-endian bytes; whatever is not stored below stays zero. The
  // size passed to Create must match this length.
  std::vector<uint8_t> record(369, 0);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // An identity matrix takes bytes 0 to 63, element i at offset 4 * i.
  for (int i = 0; i < 16; ++i) StoreLEF32(record.data() + 4 * i, matrix[i]);
  StoreLEF32(record.data() + 72, 1000.0f);
  StoreLEF32(record.data() + 80, 1000.0f);
  StoreLE32(record.data() + 344, 32);
  StoreLEF32(record.data() + 348, 1e9f);
  std::unique_ptr<CTumbleweedEmitter> emitter(CTumbleweedEmitter::Create(record.data(), 369));
  emitter->SetCameraForTest(Vector3{40.0f, 2.0f, 0.0f});
  for (int i = 0; i < 32; ++i) {
    CTumbleweedEmitter::Tumbleweed t;
    // Eight to a row in four rows, one unit apart: i = 13 stands at x = 5, z = 1.
    t.position = Vector3{static_cast<float>(i % 8), 0.5f, static_cast<float>(i / 8)};
    t.size = 0.5f;
    t.fade = 1.0f;
    emitter->AddForTest(t);
  }
  for (auto _ : state) {
    // Shadow requests live in a shared singleton; clearing them first keeps one frame's requests
    // out of the next, and the call after the loop leaves none behind.
    CSimpleShadow::Get().ClearRequests();
    emitter->Update(1.0f / 30.0f);
    emitter->Draw(nullptr);
    bench.renderer->ResetFrameHeap();
  }
  // Read after the loop, so a value below 32 shows that the later frames carried a lighter load
  // than the name says.
  state.counters["tumbleweeds"] = emitter->Count();
  CSimpleShadow::Get().ClearRequests();
}
BENCHMARK(BM_ThirtyTwoTumbleweedsAFrame);

void BM_TwoHundredFiftySixDistantBirdsAFrame(benchmark::State& state) {
  BenchRenderer bench;
  VornCamera* camera = bench.renderer->CreateCamera(1.2f, 0.5f, 1000.0f, 1.0f);
  bench.renderer->SetMainCamera(camera);
  EnvironmentEmitterRecord record;
  record.origin = Vector3{0.0f, 30.0f, 0.0f};
  record.half_extents = Vector3{5000.0f, 10.0f, 5000.0f};
  record.size = 2.0f;
  record.count = CDistantBirdFlock::kMaxBirds;
  record.interval = 1e9f;
  auto flock = std::make_unique<CDistantBirdFlock>(record);
  // The camera at the origin looks along +x: every bird is ahead of it.
  for (int i = 0; i < CDistantBirdFlock::kMaxBirds; ++i) {
    CDistantBirdFlock::Bird b;
    // Sixteen by sixteen birds, x from 60 to 75 and z from -8 to 7: i = 37 gives x = 65, z = -6.
    b.position = Vector3{60.0f + static_cast<float>(i % 16), 30.0f, static_cast<float>(i / 16) - 8.0f};
    b.direction = Vector3{0.0f, 0.0f, 1.0f};
    b.speed = 9.0f;
    b.size = 2.0f;
    b.alpha = 1.0f;
    flock->AddForTest(b);
  }
  for (auto _ : state) {
    flock->Update(1.0f / 30.0f);
    flock->Draw(nullptr);
    bench.renderer->ResetFrameHeap();
  }
  // Holds the last frame's figure only, and has to be read before the flock is destroyed.
  state.counters["drawn"] = flock->LastDrawn();
  flock.reset();
  // Detaches the camera while the renderer still exists; bench is destroyed only when the function
  // returns.
  bench.renderer->SetMainCamera(nullptr);
}
BENCHMARK(BM_TwoHundredFiftySixDistantBirdsAFrame);

void BM_SixtyFourLeavesAndSixtyFourSheetsAnUpdate(benchmark::State& state) {
  EnvironmentEmitterRecord record;
  record.half_extents = Vector3{10.0f, 40.0f, 10.0f};
  record.size = 1.0f;
  record.count = 64;
  record.interval = 0.0f;
  // No level package: the pieces simulate without models.
  CAmbientLeaves leaves;
  leaves.LoadMeshes(record);
  leaves.Lay(record);
  CAmbientPaper paper;
  paper.LoadMeshes(record);
  paper.Lay(record);
  // Untimed updates, about 2.1 simulated seconds, so the timed loop does not start from the
  // leaves' freshly laid state. The paper gets no such run-in.
  for (int i = 0; i < 64; ++i) leaves.Update(1.0f / 30.0f);
  for (auto _ : state) {
    leaves.Update(1.0f / 30.0f);
    paper.Update(1.0f / 30.0f);
  }
  state.counters["pieces"] = leaves.Count() + paper.Count();
}
BENCHMARK(BM_SixtyFourLeavesAndSixtyFourSheetsAnUpdate);

void BM_LaserBeamOf128Points(benchmark::State& state) {
  // Declared outside the loop so that its storage can be reused from one pass to the next.
  std::vector<LaserBeamPoint> points;
  float phase = 5.0f;
  for (auto _ : state) {
    LaserBeamPoints(Vector3{0.0f, 1.5f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 100.0f, 0.0f, phase, &points);
    // Advances by a thirtieth each pass, so successive calls work on different input.
    phase += 1.0f / 30.0f;
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_LaserBeamOf128Points);

}  // namespace
