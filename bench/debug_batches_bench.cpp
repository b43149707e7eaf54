// The flush of the debug shape batches: a frame's worth of lines,
// triangles and circles turned into vertices, locked into primitives and
// drawn on the headless device, one frame a round.
#include <benchmark/benchmark.h>

#include "platform/graphics/headless_graphics_device.h"
#include "render/debug_batches.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

// Gives each benchmark its own headless device and renderer, installed as the current ones for its
// lifetime, and puts the previous ones back afterwards. A frame is open from the constructor to
// the destructor: each round fills a batch, flushes it into that frame and calls NextFrame, so
// adding, flushing and presenting are all timed.
class BatchBench {
 public:
  // Members initialise in declaration order, so device_ exists before it is installed and
  // renderer_ is built with it already in place. The renderer is installed only once its state
  // cache is set up.
  BatchBench() : previous_device_(platform::SetGraphicsDevice(&device_)), previous_(SetRenderer(nullptr)) {
    device_.Create(platform::PresentParams{});
    renderer_.InitStateCache();
    SetRenderer(&renderer_);
    material_ = renderer_.CreateMaterial(MaterialDescription{"DebugNormalMaterial", true});
    renderer_.BeginFrame();
  }
  ~BatchBench() {
    // The frame left open by the constructor or the last NextFrame is closed and dropped, not
    // shown. The releases come before the old renderer and device return.
    renderer_.EndFrame();
    renderer_.DropFrame();
    material_->Release();
    renderer_.ReleaseLevel();
    renderer_.ReleaseLevelStateCaches();
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
  }
  CMaterial* Material() const { return material_; }
  // Ends the frame and shows it, as the game frame does, and starts the next.
  void NextFrame() {
    renderer_.EndFrame();
    renderer_.PresentFrame();
    renderer_.BeginFrame();
  }

 private:
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CConsoleRenderer renderer_;
  CRenderer* previous_;
  CMaterial* material_ = nullptr;
};

void BM_DebugLineFlush(benchmark::State& state) {
  BatchBench bench;
  DebugLineBatch batch;
  const auto count = static_cast<uint32_t>(state.range(0));
  // Allocated once, for exactly the number of lines added each round.
  batch.Allocate(count);
  for (auto _ : state) {
    for (uint32_t i = 0; i < count; ++i) {
      batch.Add(Vector3{float(i), 0, 0}, Vector3{float(i), 1, 0}, 0xFFFFFFFFu);
    }
    batch.Flush(bench.Material());
    bench.NextFrame();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DebugLineFlush)->Arg(512)->Arg(2048);

void BM_DebugTriangleFlush(benchmark::State& state) {
  BatchBench bench;
  DebugTriangleBatch batch;
  batch.Allocate(512);
  for (auto _ : state) {
    for (uint32_t i = 0; i < 512; ++i) {
      batch.Add(Vector3{float(i), 0, 0}, Vector3{float(i), 1, 0}, Vector3{float(i), 0, 1}, 0xFF00FF00u);
    }
    batch.Flush(bench.Material());
    bench.NextFrame();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DebugTriangleFlush);

void BM_DebugCircleFlush(benchmark::State& state) {
  BatchBench bench;
  // Left as constructed, so every round flushes the circles against the same camera.
  VornObject camera;
  DebugCircleBatch batch;
  batch.Allocate(128);
  for (auto _ : state) {
    for (uint32_t i = 0; i < 128; ++i) batch.Add(Vector3{float(i), 0, 0}, 1.5f, 0xFF0000FFu);
    batch.Flush(bench.Material(), &camera);
    bench.NextFrame();
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_DebugCircleFlush);

}  // namespace
