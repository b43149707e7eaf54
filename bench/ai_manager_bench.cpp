// The AI manager's frame and look-ups: the frame step over 8 fire teams of
// 5 soldiers (with their buddy teams) in two squads, the resolution of a
// team handle, the collection of every soldier unit, and one frame of the
// 40 soldiers' scanners.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

namespace {

constexpr int kTeams = 8;
constexpr int kMembers = 5;

struct Placed {
  CGameObject unit;
  CAISoldier soldier;
};

// Two factions' squads with 8 teams of 5 soldiers between them; undone by
// the destructor.
class Population {
 public:
  Population() {
    SetLogLevel(LogLevel::Off);
    CFactionManager& factions = CFactionManager::Get();
    factions.Reset();
    const uint32_t no_teams[kFireTeams] = {};
    const uint32_t faction_names[2] = {CrcString(0, "Allies"), CrcString(0, "Axis")};
    for (uint32_t name : faction_names)
      factions.CreateFaction(name, CList<uint32_t>{}, kDefaultFactionColour, no_teams, 0, 0, 0, false);
    CAIActionManager::Get().ResetForLevel();
    CAIManager::Get().SetupLevel();
    for (int t = 0; t < kTeams; ++t) {
      const uint32_t faction = faction_names[t % 2];
      const uint32_t name = CrcString(0, ("Team" + std::to_string(t)).c_str());
      for (int m = 0; m < kMembers; ++m) {
        placed_.push_back(std::make_unique<Placed>());
        Placed& p = *placed_.back();
        p.unit.faction_hash = faction;
        p.unit.SetPosition(Vector3{static_cast<float>(t), 0.0f, static_cast<float>(m)});
        p.soldier.SetUnit(&p.unit);
        p.soldier.InitSoldier(static_cast<uint32_t>(t % 2), 0);
        CAIManager::Get().AddSoldierToTeam(&p.soldier, name, true, false, true);
      }
      handles_.push_back(CActorHandle::FromActor(CAIManager::Get().FindTeamByName(name)));
    }
  }
  ~Population() {
    CAIManager::Get().TeardownLevel();
    placed_.clear();
    CAIActionManager::Get().Teardown();
    CAIActionManager::Get().ResetForLevel();
    CFactionManager::Get().Reset();
  }
  const std::vector<uint32_t>& Handles() const { return handles_; }
  template <class F>
  void ForEachSoldier(F f) {
    for (const std::unique_ptr<Placed>& p : placed_) f(p->soldier);
  }

 private:
  std::vector<std::unique_ptr<Placed>> placed_;
  std::vector<uint32_t> handles_;
};

void BM_AIManagerUpdate8TeamsOf5(benchmark::State& state) {
  Population population;
  for (auto _ : state) {
    CAIManager::Get().Update(0.033f);
    benchmark::DoNotOptimize(CAIManager::Get().SoldierUnitArray().size());
  }
  state.SetItemsProcessed(state.iterations() * kTeams * kMembers);
}
BENCHMARK(BM_AIManagerUpdate8TeamsOf5);

void BM_AIHandleResolve(benchmark::State& state) {
  Population population;
  const std::vector<uint32_t>& handles = population.Handles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CActorHandle::Resolve(handles[i]));
    i = (i + 1) % handles.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AIHandleResolve);

void BM_AIGetSoldierUnits(benchmark::State& state) {
  Population population;
  CGameObject* units[CAIManager::kUnitArraySize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(CAIManager::Get().GetSoldierUnits(units, CAIManager::kUnitArraySize));
  }
  state.SetItemsProcessed(state.iterations() * kTeams * kMembers);
}
BENCHMARK(BM_AIGetSoldierUnits);

// One frame of the scanners of the 40 soldiers, each among its four
// team-mates a metre apart (their pauses, sweeps and the team-mate limits),
// with the default scanning tuning and no variation of the phases.
void BM_AIScannerUpdate40Soldiers(benchmark::State& state) {
  CAITuning& tuning = CAITuning::Get();
  tuning.SetDefaults();
  tuning.PostProcess();
  tuning.SetFloat(kAITuningScanningIdleTimeVariation, 0.0f);
  tuning.SetFloat(kAITuningScanningScanTimeVariation, 0.0f);
  Population population;
  population.ForEachSoldier([](CAISoldier& soldier) { soldier.scanner.Init(); });
  for (auto _ : state) {
    population.ForEachSoldier([](CAISoldier& soldier) { soldier.scanner.Update(0.033f); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTeams * kMembers);
  tuning.SetDefaults();
  tuning.PostProcess();
}
BENCHMARK(BM_AIScannerUpdate40Soldiers);

}  // namespace
