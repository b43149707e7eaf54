// One script-manager step over 200 watched unit triggers (sight, line of
// sight, proximity, gunfire, grenades) watching thirty soldiers of two sides
// in two script groups, with a few grenades in flight.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/gunfire_triggers.h"
#include "script/npc/group_manager.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

// Times script manager steps over watched triggers on a small field of soldiers built by hand.
// Each BenchUnit ties a game object, a soldier and a core together and keeps the core listed with
// the spawn manager for as long as it lives. The benchmark fills groups, threat lists and live
// grenades first, then makes triggers that refer to those cores and groups. Teardown lets the
// triggers go before the grenades and units.
struct BenchUnit {
  BenchUnit(uint32_t name, uint16_t side, Vector3 at) : core(name, &soldier) {
    soldier.SetUnit(&unit);
    soldier.side = side;
    soldier.core = &core;
    soldier.actor_flags |= kActorActive;
    // One bit per side: side 0 gets mask 2 and side 1 gets mask 1. The side must be 0 or 1, as a
    // larger one would make the shift count negative.
    soldier.threat_list.hostile_mask = 1u << (1 - side);
    unit.SetPosition(at);
    core.side = side;
    core.spawn_state = CCore::kSpawned;
    CSpawnManager::Get().AddCore(&core);
  }
  ~BenchUnit() { CSpawnManager::Get().RemoveCore(&core); }
  // Members are built in this order, so the soldier already exists when the core receives its
  // address.
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};

void BM_UnitTriggersFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.InitLevel();
  // Units are held by pointer because groups, grenades and the spawn manager keep their addresses,
  // which must not move when the vector grows.
  std::vector<std::unique_ptr<BenchUnit>> units;
  const uint32_t groups[2] = {CrcStringConst("BenchAllies"), CrcStringConst("BenchAxis")};
  for (uint32_t i = 0; i < 30; ++i) {
    const uint16_t side = static_cast<uint16_t>(i % 2);
    // Six to a row and 4 apart, so the last unit, number 29, stands at x = 20, z = 16.
    const Vector3 at{static_cast<float>(i % 6) * 4.0f, 0.0f, static_cast<float>(i / 6) * 4.0f};
    units.push_back(std::make_unique<BenchUnit>(CrcString(i + 1, "bench_unit"), side, at));
    CGroupManager::Get().GetOrCreateGroup(groups[side]).units.push_back(&units.back()->core);
  }
  // Each soldier knows the three enemies after it.
  for (size_t i = 0; i < units.size(); ++i) {
    for (size_t k = 1; k <= 3; ++k) {
      // The offsets are 1, 3 and 5. Sides alternate and 30 is even, so an odd offset lands on the
      // other side even after wrapping: unit 28 gets 29, 1 and 3.
      const BenchUnit& target = *units[(i + 2 * k - 1) % units.size()];
      CAIThreatEntry entry;
      entry.owner_id = units[i]->core.entity_id;
      entry.target_id = target.core.entity_id;
      entry.value = static_cast<float>(k);
      units[i]->soldier.threat_list.Add(entry);
    }
  }
  std::vector<CProjectile*> grenades;
  for (int i = 0; i < 4; ++i) {
    auto* grenade = new CProjectile;
    // Holders are units 1, 3, 5 and 7, all of side 1.
    grenade->holder = &units[static_cast<size_t>(2 * i + 1)]->unit;
    grenade->kind = 1;
    grenade->flags = 0;
    grenade->position = Vector3{static_cast<float>(i) * 5.0f, 2.0f, 6.0f};
    grenade->velocity = Vector3{0.0f, -1.0f, 0.0f};
    grenades.push_back(grenade);
    CProjectileManager::Get().live.push_back(grenade);
  }
  std::vector<CTrigger> triggers;
  for (uint32_t i = 0; i < 200; ++i) {
    const CCore* a = &units[i % 30]->core;
    // Since 7i + 3 is odd when i is even and even when i is odd, b is on the other side from a and
    // never the same core. For i = 3, a is unit 3 and b is unit 24.
    const CCore* b = &units[(i * 7 + 3) % 30]->core;
    switch (i % 5) {
      // Because 30 is even, i % 2 is also the side of a, so this picks the opposing group.
      case 0: triggers.push_back(CSeeTrigger::CreateCoreToGroup(a, groups[1 - i % 2], 30.0f, true)); break;
      case 1: triggers.push_back(CLDRTrigger::CreateAny(a, CLDRTrigger::kSkipFriendly)); break;
      case 2: triggers.push_back(CProximityTrigger::CreateForCore(a, 8.0f, 0)); break;
      case 3: triggers.push_back(CBulletSoundTrigger::CreateCoreToCore(a, b, 25.0f)); break;
      default: triggers.push_back(CGrenadeDetectTrigger::CreateForCore(a, 3, 10.0f, false)); break;
    }
    triggers.back().Get()->AddWatcher();
  }
  for (auto _ : state) manager.Update(0.033f);
  state.counters["triggers"] = static_cast<double>(triggers.size());
  // Undoes the AddWatcher call made for each trigger, before the handles are dropped.
  for (CTrigger& trigger : triggers) trigger.Get()->RemoveWatcher();
  triggers.clear();
  manager.ResetLevelData();
  // The live list holds plain pointers, so it is emptied before the grenades are released.
  CProjectileManager::Get().live.clear();
  for (CProjectile* grenade : grenades) grenade->Release();
  CGroupManager::Get().ClearLevel();
  CGroupManager::Get().groups.clear();
  // Units go after the triggers, grenades and groups that pointed at them; each one takes its core
  // off the spawn manager as it goes.
  units.clear();
  CSerializable::ResetIds();
}
BENCHMARK(BM_UnitTriggersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
