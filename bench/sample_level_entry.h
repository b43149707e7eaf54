#pragma once
// Entering a sample level ("outpost" unless named) for a benchmark: the
// program started (SampleProgram), the level entered as "Game" with its
// physics world; the benchmark is skipped with the reason when either fails.
#include <benchmark/benchmark.h>

#include "app/level/level_start.h"
#include "physics/physics_manager.h"
#include "sample_program.h"

namespace bench_support {

inline bool EnterSampleLevel(benchmark::State& state, SampleProgram& program, const char* level = "outpost") {
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return false;
  }
  SampleProgram::Enter(level, "Game");
  if (LevelLoaded == 0 || CPhysicsManager::Get().GetWorld() == nullptr) {
    state.SkipWithError("the level did not load");
    return false;
  }
  return true;
}

}  // namespace bench_support
