// The ambient animals of the sample level "outpost", entered through the
// program's own path: one frame of 64 birds (ravens, chickens and buzzards
// on the outpost's animation sets, each updated with its clip's pose and
// root motion, then drawn), 100 gnats and 100 flies (updated, then drawn
// as their two point batches). A bird that its update removes is put back
// at its emitter, so every frame meets 64.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/math/vector3_arith.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/bird.h"
#include "effects/ambient/bird_emitter.h"
#include "effects/ambient/insects.h"
#include "effects/environment_effect.h"
#include "effects/impacts/impact_manager.h"
#include "render/renderer.h"
#include "sample_level_entry.h"
#include "world/game_object.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

constexpr int kBirds = 64;

void BM_AmbientAnimalsFrame(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  Vector3 eye, forward;
  if (!AmbientViewer(&eye, &forward)) {
    state.SkipWithError("no camera");
    return;
  }
  CImpactManager& impacts = CImpactManager::Get();
  // The level's own animals and insects make way for the measured ones.
  impacts.Teardown();
  // An emitter 12 m ahead of the camera holds the birds.
  const Vector3 centre = vec3::Add(eye, vec3::Scale(forward, 12.0f));
  const Matrix44 at{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, centre.x, centre.y, centre.z, 1}};
  CBirdEmitter* emitter = CBirdEmitter::Create(at, Vector3{8.0f, 1.0f, 8.0f}, CrcStringConst("Ravens"), 0);
  const uint32_t models[3] = {CBirdEmitter::RavenModel(), CBirdEmitter::ChickenModel(),
                              CBirdEmitter::BuzzardModel()};
  std::vector<CBird*> birds;
  auto place = [&](CBird* bird, int i) {
    const Vector3 p{centre.x + static_cast<float>(i % 8) - 4.0f, centre.y,
                    centre.z + static_cast<float>(i / 8) - 4.0f};
    bird->Init(models[i % 3], p, emitter);
  };
  for (int i = 0; i < kBirds; ++i) {
    CBird* bird = nullptr;
    {
      CSerializableIdsOff ids_off;
      bird = new CBird();
    }
    place(bird, i);
    birds.push_back(bird);
  }
  // The swarms: 100 of each kind at two sources beside the birds.
  CGnat::CreateSource(at, Vector3{4.0f, 1.0f, 4.0f}, kMaxInsects, 0.0f);
  CFly::CreateSource(at, Vector3{3.0f, 3.0f, 3.0f}, kMaxInsects, 0.0f, 0.0f);
  CInsectSource* gnats = CGnat::Kind().cooling.Head()->value;
  CInsectSource* flies = CFly::Kind().cooling.Head()->value;
  // The insects in a list of the benchmark's own (the emitter, in the
  // impact manager's first list, is not run: it would spawn birds of its own).
  CEnvironmentEffectList swarm;
  auto refill = [&] {
    while (CGnat::Kind().live.Count() < kMaxInsects)
      swarm.PushBack(new CGnat(gnats, vec3::Add(centre, Vector3{AmbientRandom(), 1.0f, AmbientRandom()})));
    while (CFly::Kind().live.Count() < kMaxInsects)
      swarm.PushBack(new CFly(flies, vec3::Add(centre, Vector3{AmbientRandom(), 0.5f, AmbientRandom()})));
  };
  refill();
  const VornCamera* camera = GetRenderer() != nullptr ? GetRenderer()->MainCamera() : nullptr;
  int64_t replaced = 0;
  const float dt = 1.0f / 30.0f;
  for (auto _ : state) {
    for (int i = 0; i < kBirds; ++i) {
      if (!birds[static_cast<size_t>(i)]->Update(nullptr, 0, dt)) {
        place(birds[static_cast<size_t>(i)], i);
        ++replaced;
      }
    }
    swarm.UpdateAll(dt);
    for (CBird* bird : birds) bird->Render(0);
    CFly::DrawAll(camera);
    CGnat::DrawAll(camera);
    // A new frame gives the dynamic vertex space back (not timed).
    state.PauseTiming();
    if (CRenderer* frames = GetRenderer()) {
      frames->EndFrame();
      frames->Flush();
      frames->BeginFrame();
    }
    refill();
    state.ResumeTiming();
  }
  state.counters["birds_replaced_per_frame"] =
      static_cast<double>(replaced) / static_cast<double>(state.iterations());
  for (CBird* bird : birds) bird->Release();
  swarm.DeleteAll();
  impacts.Teardown();
}
BENCHMARK(BM_AmbientAnimalsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
