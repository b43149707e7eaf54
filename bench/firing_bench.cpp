// Firing and projectiles in the sample level "outpost", loaded through the
// program's own path: one burst's shots (spread, the weapon ray and the
// damage of what it hits) from the yard toward the watch post, and one frame
// of the projectile manager with 16, 64 and 256 live grenades and rockets
// thrown and launched across the level's ground.
#include <benchmark/benchmark.h>

#include "app/level/level_start.h"
#include "physics/physics_manager.h"
#include "sample_level_entry.h"
#include "sample_program.h"
#include "world/firing.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;


// One shot of a burst: the spread end point and the weapon ray, whose hit
// damages the watch post or the bunker behind it.
void BM_BurstShotTrace(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  const Vector3 start{12.0f, 1.0f, 12.0f};
  int64_t struck = 0;
  for (auto _ : state) {
    Vector3 end{12.0f, 1.0f, -100.0f};
    ApplyBulletSpread(start, &end, 10.0f);
    Vector3 hit{};
    struck += TraceBullet(start, end, 0, 0.0f, nullptr, 1, &hit) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["struck_share"] = static_cast<double>(struck) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BurstShotTrace);

// One manager update of 1/30 s with N live projectiles: half hand grenades
// (fixed steps and the sweep), half rockets (one step and a ray), thrown up
// so that they stay in flight; the list is filled again when it runs low.
void BM_ProjectileManagerUpdate(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CProjectileManager& manager = CProjectileManager::Get();
  const int count = static_cast<int>(state.range(0));
  auto fill = [&] {
    manager.Reset();
    for (int i = 0; i < count; ++i) {
      const Vector3 at{-40.0f + static_cast<float>(i % 16) * 5.0f, 30.0f, -40.0f + static_cast<float>(i / 16) * 5.0f};
      if (i % 2 == 0) {
        CProjectile* grenade = CProjectile::CreateGrenadeInHand(nullptr, manager.live, nullptr, 2);
        grenade->position = at;
        grenade->Throw(Vector3{1.0f, 20.0f, 0.5f}, nullptr, &at);
        grenade->life = 1000.0f;
        grenade->Release();
      } else {
        CProjectile::CreateAndLaunch(at, manager.live, nullptr, Vector3{0.0f, 1.0f, 0.0f}, kProjectileRocket,
                                     CrcStringConst("GB_wpn_RPG7_rocket_01"), at);
        manager.live.back()->life = 1000.0f;
      }
    }
  };
  fill();
  for (auto _ : state) {
    manager.Update(1.0f / 30.0f);
    if (manager.Count() < count / 2) {
      state.PauseTiming();
      fill();
      state.ResumeTiming();
    }
  }
  manager.Reset();
}
BENCHMARK(BM_ProjectileManagerUpdate)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
