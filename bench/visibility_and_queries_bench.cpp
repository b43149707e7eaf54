// The visibility pass of a drawn frame over 1,024 group records in front of
// the camera on the recording device (every test read back, last frame's
// results applied, the boxes tested again), and 10,000 sight lines across
// the sample level "outpost" through its physics world, loaded through the
// program's own path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_camera.h"
#include "sample_level_entry.h"
#include "sample_program.h"
#include "world/render_services.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

constexpr int kTestedRecords = 1024;
constexpr int kSightLines = 10000;

class VisibilityBench {
 public:
  VisibilityBench()
      : previous_clock_(platform::SetClock(&clock_)),
        previous_device_(platform::SetGraphicsDevice(&device_)),
        previous_(SetRenderer(nullptr)) {
    renderer_ = new CConsoleRenderer;
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    camera_ = renderer_->CreateCamera(1.2f, 0.5f, 1000.0f, 1.0f);
    renderer_->SetMainCamera(camera_);
    Matrix44& local = camera_->Local();
    std::memset(local.m, 0, sizeof local.m);
    local.m[0] = local.m[5] = local.m[10] = local.m[15] = 1.0f;
    camera_->UpdateView();
    CLevelRender& level = CLevelRender::Get();
    level.Unload();
    level.Reset();
    level.Init();
    // 32 x 32 boxes of half a metre, 20 to 51 m ahead, spread across the view.
    for (int i = 0; i < kTestedRecords; ++i) {
      auto* node = new VornObject(static_cast<uint32_t>(i + 1));
      node->SetLocalBounds(Vector3{0.5f, 0.5f, 0.5f}, Vector3{-0.5f, -0.5f, -0.5f});
      node->Local().m[12] = 20.0f + static_cast<float>(i / 32);
      node->Local().m[13] = static_cast<float>(i % 8) - 4.0f;
      node->Local().m[14] = static_cast<float>(i % 32) - 16.0f;
      node->UpdateWorldMatrix(true);
      level.AddObject(node, 0x2);
      nodes_.push_back(node);
    }
  }
  ~VisibilityBench() {
    CLevelRender& level = CLevelRender::Get();
    level.Unload();
    level.Reset();
    for (VornObject* node : nodes_) node->Release();
    renderer_->SetMainCamera(nullptr);
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    delete renderer_;
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
    platform::SetClock(previous_clock_);
  }
  CConsoleRenderer& Renderer() { return *renderer_; }
  platform::HeadlessGraphicsDevice& Device() { return device_; }

 private:
  platform::ManualClock clock_;
  platform::IClock* previous_clock_;
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CConsoleRenderer* renderer_ = nullptr;
  CRenderer* previous_;
  VornCamera* camera_ = nullptr;
  std::vector<VornObject*> nodes_;
};

void BM_UpdateVisibility1024Records(benchmark::State& state) {
  VisibilityBench bench;
  CLevelRender& level = CLevelRender::Get();
  for (auto _ : state) {
    bench.Renderer().BeginFrame();
    level.CollectVisibilityResults();
    level.UpdateVisibility();
    level.RestoreLiveCamera();
    bench.Renderer().EndFrame();
    bench.Renderer().Flush();
    bench.Device().ClearCalls();
    benchmark::DoNotOptimize(level.NextTestIndex());
  }
  state.counters["records"] = static_cast<double>(level.RecordCount());
  state.SetItemsProcessed(state.iterations() * kTestedRecords);
}
BENCHMARK(BM_UpdateVisibility1024Records)->Unit(benchmark::kMicrosecond);

// Lines from a 100 x 100 grid of eye points 1.6 m up over the level to a
// point on the far side of the yard, smoke asked for; each pass lifts the
// grid by a millimetre so that no answer of the pass before is reused.
void BM_LineOfSightTenThousandOnTheOutpost(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CWorldQuery& query = CWorldQuery::Get();
  int64_t blocked = 0;
  int64_t pass = 0;
  for (auto _ : state) {
    const float lift = 0.001f * static_cast<float>(pass++ % 1000);
    for (int i = 0; i < kSightLines; ++i) {
      const Vector3 from{-25.0f + 0.5f * static_cast<float>(i % 100), 1.6f + lift,
                         -25.0f + 0.5f * static_cast<float>(i / 100)};
      const Vector3 to{10.0f, 1.2f + lift, 8.0f};
      Vector3 point{0, 0, 0};
      blocked += query.LineOfSight(from, to, true, false, &point, nullptr) ? 1 : 0;
    }
  }
  state.counters["blocked_share"] =
      static_cast<double>(blocked) / (static_cast<double>(state.iterations()) * kSightLines);
  state.SetItemsProcessed(state.iterations() * kSightLines);
}
BENCHMARK(BM_LineOfSightTenThousandOnTheOutpost)->Unit(benchmark::kMillisecond);

}  // namespace
