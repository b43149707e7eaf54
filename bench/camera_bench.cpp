// The camera system's costs: a camera frame on the sample level "outpost"
// (every controller's update with the soldier camera's probes and the
// follow camera's fans against the level's collision, then the publish to
// the renderer's camera node and the listener), a flight between views
// across the outpost (the fly-to camera's sub-steps with its line probes
// against the level's collision), the prop camera's lens frame with twenty
// cracks and eight drops, and the camera node's projection and view update
// alone.
#include <benchmark/benchmark.h>

#include "cinematics/camera_system.h"
#include "cinematics/prop_camera.h"
#include "core/debug/console.h"
#include "core/math/matrix_ops.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "sample_program.h"

namespace {

using bench_support::EnterOutpost;
using bench_support::SampleProgram;

void BM_CameraFrame(benchmark::State& state) {
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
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


// One frame (33 ms) of a flight from the soldier camera's view to a view 25 m
// across the yard; a flight that has ended starts again.
void BM_FlyToFrameOnTheOutpost(benchmark::State& state) {
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CCameraSystem& system = CCameraSystem::Get();
  CFixedCamera from;
  from.CopyState(system.soldier);
  Matrix44 goal = from.world;
  goal.m[12] += 20.0f;
  goal.m[14] += 15.0f;
  system.script_fixed.SetMatrix(goal);
  int64_t flights = 0;
  int64_t hand_overs = 0;
  for (auto _ : state) {
    if (!system.fly_to.IsRunning()) {
      system.fly_to.Start(&system.script_fixed, from, 0, 2, CFlyToCamera::kModeFly);
      ++flights;
    }
    const uint8_t handed = system.fly_to.handed_over;
    // The flight's frame and its hand-over blend's, as the camera system
    // steps them.
    system.fly_to.Update(0.033f);
    system.blend.Update(0.033f);
    if (system.fly_to.handed_over != handed) ++hand_overs;
    benchmark::DoNotOptimize(system.fly_to.world.m[12]);
  }
  system.fly_to.Stop();
  if (flights > 1 && hand_overs == 0) state.SkipWithError("no flight arrived");
  state.counters["flights"] = static_cast<double>(flights);
  state.counters["hand_overs"] = static_cast<double>(hand_overs);
}
BENCHMARK(BM_FlyToFrameOnTheOutpost)->Unit(benchmark::kMicrosecond);

// The lens of the fallen prop camera: twenty cracks grown to the screen's
// edge and eight drops, drawn and stepped each frame.
void BM_PropLensFrame(benchmark::State& state) {
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CCameraSystem& system = CCameraSystem::Get();
  CPropCamera& prop = system.prop;
  prop.Activate(system.Shown().world);
  prop.SetLensFlags(CPropCamera::kCracksGrowing | CPropCamera::kDropsOn);
  for (int pass = 0; pass < 5000 && (prop.LensFlags() & CPropCamera::kCracksGrowing) != 0; ++pass)
    prop.GrowCracks();
  if (prop.finished_cracks.size() != static_cast<size_t>(CPropCamera::kMaxCracks)) {
    state.SkipWithError("the lens did not crack through");
    return;
  }
  LensDropTable& drops = LensDrops();
  drops.Reset();
  for (int i = 0; i < LensDropTable::kMaxDrops; ++i) {
    LensDrop& drop = drops.drops[i];
    drop.x = 60.0f + 70.0f * static_cast<float>(i);
    drop.y = 100.0f + 30.0f * static_cast<float>(i);
    drop.radius = 8.0f;
    drop.strength = 1.0f;
  }
  drops.count = LensDropTable::kMaxDrops;
  const LensDropTable kept = drops;
  CRenderer* renderer = GetRenderer();
  const VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr;
  size_t segments = 0;
  for (const LensCrack& crack : prop.finished_cracks) segments += crack.segments.size();
  for (const LensCrack& crack : prop.growing_cracks) segments += crack.segments.size();
  for (auto _ : state) {
    drops = kept;
    StepLensDrops(drops, CurrentLensView(), 0.033f);
    prop.DrawLensEffects(node);
    benchmark::DoNotOptimize(drops.count);
  }
  state.counters["cracks"] = static_cast<double>(prop.finished_cracks.size() + prop.growing_cracks.size());
  state.counters["segments"] = static_cast<double>(segments);
  prop.Deactivate();
}
BENCHMARK(BM_PropLensFrame)->Unit(benchmark::kMicrosecond);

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
