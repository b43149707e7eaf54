// The soldiers' and teams' per-frame updates and the position tests they
// use: CAISoldier::Update of 32 soldiers, CAITeam::Update of 8 teams of 4,
// FindStandPosition and IsFireLineClearOfFriends (without navigation data
// the searches end at their first look-up; with it they are the level's).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"

namespace {

// Benchmarks the AI's per-frame work on soldiers that stand in a plain grid, with no level loaded.
// MakeTeams resets the shared AI managers and fills teams with Placed objects. The benchmark's own
// vector keeps those objects alive, while the managers and the returned list hold bare pointers to
// them or to their teams. Each timed loop then calls one operation on that fixed set-up, and the
// level is torn down afterwards so the next benchmark starts from an empty manager.
struct Placed {
  explicit Placed(const Vector3& at) {
    soldier.SetUnit(&unit);
    unit.SetPosition(at);
    soldier.InitSoldier(0, 4);
  }
  CGameObject unit;
  CAISoldier soldier;
};

// The managers are singletons, so state from an earlier benchmark is dropped first and the tuning
// is put back to its defaults before PostProcess works on it. The returned pointers belong to the
// AI manager and must not be used after TeardownLevel.
std::vector<CAITeam*> MakeTeams(std::vector<std::unique_ptr<Placed>>& soldiers, int teams, int size) {
  CAIManager& ai = CAIManager::Get();
  ai.TeardownLevel();
  CAIActionManager::Get().ResetForLevel();
  CAITuning::Get().SetDefaults();
  CAITuning::Get().PostProcess();
  std::vector<CAITeam*> made;
  for (int t = 0; t < teams; ++t) {
    const uint32_t name = CrcString(0, ("T" + std::to_string(t)).c_str());
    for (int i = 0; i < size; ++i) {
      // Teams stand 3 apart in x and their members 1.5 apart in z, so soldier 2 of team 5 is at
      // (15, 0, 3). Each Placed has its own heap block, so the address given to the team stays
      // valid when the vector grows.
      soldiers.push_back(std::make_unique<Placed>(Vector3{3.0f * static_cast<float>(t), 0.0f,
                                                          1.5f * static_cast<float>(i)}));
      ai.AddSoldierToTeam(&soldiers.back()->soldier, name, true, false, true);
    }
    made.push_back(ai.FindTeamByName(name));
  }
  return made;
}

void BM_AISoldierUpdate32(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<Placed>> soldiers;
  MakeTeams(soldiers, 8, 4);
  for (auto _ : state) {
    // One iteration covers all 32 soldiers, so the reported time is for the whole round and not
    // per soldier.
    for (auto& placed : soldiers) placed->soldier.Update(1.0f / 30.0f);
  }
  soldiers.clear();
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_AISoldierUpdate32);

void BM_AITeamUpdate8(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<Placed>> soldiers;
  std::vector<CAITeam*> teams = MakeTeams(soldiers, 8, 4);
  for (auto _ : state) {
    for (CAITeam* team : teams) team->Update(1.0f / 30.0f);
  }
  soldiers.clear();
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_AITeamUpdate8);

void BM_FindStandPosition(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<Placed>> soldiers;
  MakeTeams(soldiers, 1, 4);
  CAISoldier& soldier = soldiers.front()->soldier;
  for (auto _ : state) {
    Vector3 out;
    CAISoldier::FindStandPosition(&soldier, out, Vector3{10.0f, 0.0f, 10.0f}, 2.0f, nullptr);
    benchmark::DoNotOptimize(out);
  }
  soldiers.clear();
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_FindStandPosition);

void BM_IsFireLineClearOfFriends(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<Placed>> soldiers;
  MakeTeams(soldiers, 2, 4);
  CAISoldier& soldier = soldiers.front()->soldier;
  for (auto _ : state) {
    // The soldier stands at the origin and the point lies down +z, so the three team mates at z
    // 1.5, 3 and 4.5 are along the line, while the second team stands off to the side at x = 3.
    benchmark::DoNotOptimize(soldier.IsFireLineClearOfFriends(Vector3{0.0f, 1.0f, 30.0f}, nullptr, nullptr, true));
  }
  soldiers.clear();
  CAIManager::Get().TeardownLevel();
}
BENCHMARK(BM_IsFireLineClearOfFriends);

}  // namespace
