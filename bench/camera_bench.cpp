// The camera system's costs: a camera frame on the sample level "outpost"
// (every controller's update with the soldier camera's probes and the
// follow camera's fans against the level's collision, then the publish to
// the renderer's camera node and the listener), and the camera node's
// projection and view update alone.
#include <benchmark/benchmark.h>

#include "app/game_state.h"
#include "app/level/level_start.h"
#include "cinematics/camera_system.h"
#include "core/debug/console.h"
#include "render/vorn_camera.h"
#include "sample_program.h"

namespace {

using bench_support::SampleProgram;

void BM_CameraFrame(benchmark::State& state) {
  if (!bench_support::SampleDrives::Get().Ok()) {
    state.SkipWithError(bench_support::SampleDrives::Get().Error().c_str());
    return;
  }
  SampleProgram program;
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return;
  }
  SampleProgram::Enter("outpost", "Game");
  if (LevelLoaded == 0) {
    state.SkipWithError("the level did not load");
    return;
  }
  // 0: the soldier camera on the first player soldier; 1: the follow camera
  // on the object inside the bunker.
  if (state.range(0) == 1) CConsole::Get().Execute("Camera.Follow CameraTarget");
  CCameraSystem& system = CCameraSystem::Get();
  for (auto _ : state) {
    system.Update(0.033f);
    system.ApplyToRenderer();
  }
  state.SetLabel(state.range(0) == 1 ? "follow camera" : "soldier camera");
}
BENCHMARK(BM_CameraFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class BenchNode final : public VornCamera {
 public:
  BenchNode() : VornCamera(640, 480) {}
  const Matrix44* GetViewMatrix() const override { return &view; }
  const Matrix44* GetProjectionMatrix() const override { return &projection; }
  void SetViewMatrix(const Matrix44& m) override { view = m; }
  void SetProjectionMatrix(const Matrix44& m) override { projection = m; }
  Matrix44 view{};
  Matrix44 projection{};
};

void BM_CameraNodeProjectionAndView(benchmark::State& state) {
  BenchNode node;
  node.SetProjection(1.3962634f, 0.1f, 500.0f, 1.0f);
  float zoom = 1.0f;
  for (auto _ : state) {
    zoom = zoom > 3.0f ? 1.0f : zoom + 0.01f;
    node.Local().m[12] = zoom;
    node.SetZoom(zoom);
    node.UpdateView();
    benchmark::DoNotOptimize(node.frustum_box[0]);
  }
}
BENCHMARK(BM_CameraNodeProjectionAndView);

}  // namespace
