// The level render over a full entry array (8,192 entries) on the recording
// device with the render targets made as start-up makes them: the entry
// lighting of a frame (half the entries single-node entries that follow the
// sun, a quarter of those moving each frame and so casting a shadow ray),
// and the whole level draw of a frame (lighting, light sets, queueing and
// the pass schedule).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/graphics/headless_graphics_device.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

class LevelRenderBench {
 public:
  LevelRenderBench() : previous_device_(platform::SetGraphicsDevice(&device_)), previous_(SetRenderer(nullptr)) {
    renderer_ = new CConsoleRenderer;
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    CLevelRender& level = CLevelRender::Get();
    level.Unload();
    level.Reset();
    level.Init();
    for (uint32_t i = 0; i < CLevelRender::kEntryCapacity; ++i) {
      auto* object = new VornObject(i + 1);
      object->world.m[12] = static_cast<float>(i % 128);
      object->world.m[14] = static_cast<float>(i / 128);
      const uint32_t flags = LevelRenderEntry::kNoFrustumTest | ((i & 1) ? LevelRenderEntry::kSingleNode : 0u);
      level.AddObject(object, flags);
      object->Release();
      objects_.push_back(object);
    }
  }
  ~LevelRenderBench() {
    CLevelRender::Get().Unload();
    CLevelRender::Get().Reset();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    delete renderer_;
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
  }
  // A quarter of the single-node entries move by a metre.
  void Move(uint32_t frame) {
    for (size_t i = 1; i < objects_.size(); i += 8) objects_[i]->world.m[13] = static_cast<float>(frame & 1);
  }
  CConsoleRenderer& Renderer() { return *renderer_; }

 private:
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CConsoleRenderer* renderer_ = nullptr;
  CRenderer* previous_;
  std::vector<VornObject*> objects_;
};

void BM_UpdateEntryLighting(benchmark::State& state) {
  LevelRenderBench bench;
  CLevelRender& level = CLevelRender::Get();
  uint32_t frame = 0;
  for (auto _ : state) {
    bench.Move(++frame);
    level.EmptyFrameLists();
    level.UpdateEntryLighting(0.033f);
    benchmark::DoNotOptimize(level.LitCount());
  }
  state.SetItemsProcessed(state.iterations() * CLevelRender::kEntryCapacity);
}
BENCHMARK(BM_UpdateEntryLighting)->Unit(benchmark::kMillisecond);

void BM_DrawFrame(benchmark::State& state) {
  LevelRenderBench bench;
  CLevelRender& level = CLevelRender::Get();
  uint32_t frame = 0;
  for (auto _ : state) {
    bench.Move(++frame);
    bench.Renderer().BeginFrame();
    level.EmptyFrameLists();
    level.DrawFrame(0.033f);
    bench.Renderer().EndFrame();
    bench.Renderer().Flush();
    benchmark::DoNotOptimize(level.VisibleCount());
  }
  state.SetItemsProcessed(state.iterations() * CLevelRender::kEntryCapacity);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
