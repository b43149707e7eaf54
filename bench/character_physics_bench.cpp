// Character physics on the sample level "outpost": the frame's physics step
// and ragdoll update with 16 test figures lying limp, and one world pass
// stepping 64 test figures' movers (each runs its figure's update).
#include <benchmark/benchmark.h>

#include <string>

#include "app/level/level_start.h"
#include "characters/character_console.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_manager.h"
#include "sample_program.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

constexpr float kStep = 1.0f / 30.0f;

// Places `count` figures in a row from the camera's look-at point.
bool PlaceFigures(int count) {
  for (int i = 0; i < count; ++i) {
    CSoldier* figure = SpawnSampleSoldier(0.0f, 0);
    if (figure == nullptr || figure->Ragdoll() == nullptr) return false;
    Vector3 p = figure->Position();
    p.x -= 1.2f * static_cast<float>(i % 8);
    p.z += 1.2f * static_cast<float>(i / 8);
    figure->SetPositionAndHeading(p);
    figure->UpdateWorldMatrix(true);
    CHumanRagdoll::SyncBones(figure->Ragdoll(), 0.0f);
  }
  return true;
}

// Enters "outpost" and places the figures; false (the benchmark skipped)
// when either fails.
bool EnterWithFigures(benchmark::State& state, SampleProgram& program, int figures) {
  SetLogLevel(LogLevel::Warning);
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return false;
  }
  SampleProgram::Enter("outpost", "Game");
  if (LevelLoaded == 0 || !PlaceFigures(figures)) {
    state.SkipWithError("the level or its figures did not load");
    return false;
  }
  return true;
}

void BM_SixteenLimpRagdollsStepped(benchmark::State& state) {
  SampleProgram program;
  if (!EnterWithFigures(state, program, 16)) return;
  for (CHuman* figure : CWorldRegistry::Get().characters) figure->StartRagdoll();
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (auto _ : state) {
    // The world's step (the limp bodies fall, collide and are pulled by
    // their joints), then each figure's update (its limp update and bone sync).
    physics.Update(kStep);
    for (CHuman* figure : CWorldRegistry::Get().characters) figure->Update(kStep);
  }
  state.counters["ragdolls"] = static_cast<double>(CHumanRagdoll::LiveRagdolls().size());
}
BENCHMARK(BM_SixteenLimpRagdollsStepped)->Unit(benchmark::kMicrosecond);

void BM_SixtyFourMoversStepped(benchmark::State& state) {
  SampleProgram program;
  if (!EnterWithFigures(state, program, 64)) return;
  DeferredDrawList list;
  for (auto _ : state) DrawSortedWorldPass(list, kStep);
  state.counters["movers"] = static_cast<double>(CCharacterMover::Movers().size());
}
BENCHMARK(BM_SixtyFourMoversStepped)->Unit(benchmark::kMicrosecond);

}  // namespace
