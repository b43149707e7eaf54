// Threat lists and the leader record: 32 soldiers of side 0 scanning 32 of
// side 1 over a scan cycle (each soldier's turn comes round in the action
// table's turn queue), one soldier's best-target choice over a full list, and
// the leader record's per-frame update with a shot at its soldier every third
// frame (rules at their defaults). The soldiers stand on
// units of their own, without a level (the sighting then decides by reach).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "rules/combat_tuning.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr int kPerSide = 32;
constexpr float kFrame = 1.0f / 30.0f;

// A soldier with its unit and its core.
struct ThreatBenchUnit {
  ThreatBenchUnit(uint32_t id, uint32_t side, const Vector3& at) {
    unit.SetPosition(at);
    unit.unit_kind = kUnitSoldier;
    soldier.SetUnit(&unit);
    soldier.Init(side);
    core = std::make_unique<CCore>(id, &soldier);
    soldier.core = core.get();
    core->control_kind = kCoreControlSoldier;
    soldier.threat_list.SetSide(side);
  }
  ~ThreatBenchUnit() { soldier.SetUnit(nullptr); }
  CGameObject unit;
  CAISoldier soldier;
  std::unique_ptr<CCore> core;
};

// Two lines of soldiers 12 apart, every one a unit of the AI manager.
struct ThreatBenchField {
  ThreatBenchField() {
    SetLogLevel(LogLevel::Off);
    CSideRelations& rules = CSideRelations::Get();
    rules.DeleteOwned();
    rules.Reset();
    ClearCombatTuning(&rules.rules);
    // "rules.ini" with no keys: every key at its default.
    std::string text = "[Rules]\n";
    PackageEntry entry{CrcString(0, "rules.ini"), static_cast<uint32_t>(text.size()),
                       reinterpret_cast<uint8_t*>(text.data())};
    PackageDirectory directory{1, &entry};
    MountPackage(&directory);
    rules.ReadRulesIni();
    UnmountPackage(&directory);
    rules.relations[0][1] = kRelationHostile;
    rules.relations[1][0] = kRelationHostile;
    rules.relations[0][0] = kRelationFriendly;
    rules.relations[1][1] = kRelationFriendly;
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < kPerSide; ++i) {
        const uint32_t id = 0x7E580000u + static_cast<uint32_t>(side * kPerSide + i);
        units.push_back(std::make_unique<ThreatBenchUnit>(
            id, static_cast<uint32_t>(side), Vector3{static_cast<float>(i) * 0.8f, 0.0f, side == 0 ? 0.0f : 12.0f}));
        CAIManager::Get().AddUnassignedUnit(&units.back()->unit);
      }
    }
  }
  ~ThreatBenchField() {
    CAIManager::Get().TeardownLevel();
    units.clear();
    CSideRelations::Get().Reset();
  }
  CAISoldier& Soldier(int side, int i) { return units[static_cast<size_t>(side * kPerSide + i)]->soldier; }
  std::vector<std::unique_ptr<ThreatBenchUnit>> units;
};

void BM_ThreatUpdates32Against32OverAScanCycle(benchmark::State& state) {
  ThreatBenchField field;
  // Every soldier of side 0 knows its enemies once; the timed frames are
  // the cycle's updates, with the scans the turn queue gives.
  for (int i = 0; i < kPerSide; ++i) field.Soldier(0, i).threat_list.Update(0.0f, true, false);
  if (field.Soldier(0, 0).threat_list.Count() == 0) {
    state.SkipWithError("the first soldier lists no enemy");
    return;
  }
  for (auto _ : state) {
    for (int frame = 0; frame < 4; ++frame) {
      for (int i = 0; i < kPerSide; ++i) field.Soldier(0, i).threat_list.Update(kFrame, false, false);
      CAIActionManager::Get().Step();
    }
  }
  state.counters["entries"] = static_cast<double>(field.Soldier(0, 0).threat_list.Count());
}
BENCHMARK(BM_ThreatUpdates32Against32OverAScanCycle);

void BM_FindBestTargetOverThirtyTwoEnemies(benchmark::State& state) {
  ThreatBenchField field;
  CAISoldier& owner = field.Soldier(0, kPerSide / 2);
  owner.threat_list.Update(0.0f, true, false);
  if (owner.threat_list.Count() == 0) {
    state.SkipWithError("the soldier lists no enemy");
    return;
  }
  const Vector3 ahead{0.0f, 0.0f, 1.0f};
  const Vector3 eye = owner.GetEyePosition();
  for (auto _ : state) {
    benchmark::DoNotOptimize(owner.threat_list.FindBestTarget(0.5f, &ahead, &eye, true, true));
  }
}
BENCHMARK(BM_FindBestTargetOverThirtyTwoEnemies);

void BM_LeaderRecordUpdateWithShotsAt(benchmark::State& state) {
  ThreatBenchField field;
  CAISoldier& soldier = field.Soldier(0, 0);
  CAISoldier& shooter = field.Soldier(1, 0);
  CAILeaderRecord& record = soldier.record;
  int frame = 0;
  for (auto _ : state) {
    // A shot every third frame, the record's frame every frame.
    if (++frame % 3 == 0) record.OnShotAt(0.2f, &shooter, true);
    record.Update(kFrame);
  }
}
BENCHMARK(BM_LeaderRecordUpdateWithShotsAt);

}  // namespace
