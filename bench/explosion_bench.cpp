// An explosion's game-step parts on the sample level "outpost": a frag
// grenade's first updates (the damage to the objects within its reach, the
// soldier blast over every soldier of the level with its sight tests, the
// gibbing, the first push) with 64 loose boxes inside its push box. More
// soldiers, made from the level's own soldier record through the spawn
// manager as the level's start makes its own, stand on a ring inside the
// blast, so that 32 soldiers are within its radius. The soldiers are exempt from the
// blast's damage once measured, so that every iteration meets the same
// soldiers standing where they stand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/containers/list.h"
#include "core/text/crc_string.h"
#include "effects/world/explosion_effect.h"
#include "foundation/level/package_format.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "sample_level_entry.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

// A grenade on the yard between the soldier at (10, 0, 8) and the watch
// post, within the radius of the squad behind the yard wall.
constexpr Vector3 kCentre{11.0f, 0.2f, 7.0f};
constexpr int kBoxesPerSide = 4;
constexpr float kBoxSpacing = 0.9f;
// The layers sit closer, so that the top one is still inside the push box
// (half its side is a quarter of the radius, 2.25 m for a grenade).
constexpr float kLayerSpacing = 0.5f;
constexpr float kFirstLayer = 0.3f;
constexpr int kSoldiersInRadius = 32;
constexpr float kRingRadius = 4.0f;

// A soldier record as the level object file gives one ('SLDR', without
// names), made from the fields of a soldier core the level read: the same
// character, side, fire-team slot, options and loadout, under its own name,
// with no script, placed at the start.
std::vector<uint8_t> SoldierRecordLike(const CSoldierCore& core, uint32_t name) {
  std::vector<uint8_t> record(core_record::kSoldierNames, 0);
  for (int i = 0; i < 16; ++i) {
    const float one = i % 5 == 0 ? 1.0f : 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &one, 4);
    StoreLE32(record.data() + 4 * i, bits);
  }
  StoreLE32(record.data() + core_record::kName, name);
  StoreLE32(record.data() + core_record::kTemplate, core.character_template);
  StoreLE32(record.data() + core_record::kVariant, core.character_variant);
  StoreLE32(record.data() + core_record::kSoldierFlags, core.soldier_flags);
  StoreLE32(record.data() + core_record::kSoldierValue, core.soldier_value);
  StoreLE32(record.data() + core_record::kSoldierSide, core.side);
  StoreLE32(record.data() + core_record::kSoldierSlot, core.team_slot);
  for (int i = 0; i < CSoldierCore::kLoadoutCounts; ++i)
    StoreLE32(record.data() + core_record::kSoldierLoadout + 4 * static_cast<uint32_t>(i),
              static_cast<uint32_t>(core.loadout[i]));
  record[core_record::kSoldierStart] = 1;
  return record;
}

// Brings `count` soldiers into the level: records like the level's first
// soldier in the world, each under a name of its own, are made cores by the
// spawn manager and spawned on a ring around the centre. The number brought
// in.
int BringInSoldiers(int count) {
  const CSoldierCore* model = nullptr;
  for (const CCore* core : CSpawnManager::Get().level_cores) {
    const auto* soldier = dynamic_cast<const CSoldierCore*>(core);
    if (soldier != nullptr && soldier->spawn_state == kCoreInWorld) {
      model = soldier;
      break;
    }
  }
  if (model == nullptr) return 0;
  CSpawnManager& spawns = CSpawnManager::Get();
  spawns.SetLiveLimit(spawns.GetLiveLimit() + count);
  int made = 0;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "blast_bench_soldier_%02d", i);
    const std::vector<uint8_t> record = SoldierRecordLike(*model, CrcString(0, name));
    CCore* core = spawns.AddSoldierCore(record.data(), static_cast<uint32_t>(record.size()));
    if (core == nullptr) continue;
    const float turn = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    CWaypoint at;
    at.position =
        Vector3{kCentre.x + kRingRadius * std::cos(turn), 0.0f, kCentre.z + kRingRadius * std::sin(turn)};
    at.direction = Vector3{0.0f, 0.0f, 1.0f};
    if (spawns.SpawnCore(core, at, &at, false, false)) ++made;
  }
  return made;
}

void BM_ExplosionFirstUpdatesWith32SoldiersAnd64Bodies(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  const ExplosionKind* grenade = FindExplosionKind(0);
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  int level_in_radius = 0;
  for (CGameObject* unit : units) {
    const Vector3 p = unit->GetPosition();
    const float dx = p.x - kCentre.x, dz = p.z - kCentre.z;
    if (dx * dx + dz * dz <= grenade->radius * grenade->radius) ++level_in_radius;
  }
  units.Clear();
  const int added = kSoldiersInRadius - level_in_radius;
  if (added > 0 && BringInSoldiers(added) != added) {
    state.SkipWithError("the level's soldier record did not make the soldiers wanted");
    return;
  }
  // A frame of the level poses the new soldiers (their weapons are where
  // the blast measures them from).
  CAppStateManager::Get().Step();
  CAIManager::Get().CollectSoldierUnits(units);
  int soldiers = 0;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    CHuman* character = soldier != nullptr ? soldier->Character() : nullptr;
    if (character == nullptr) continue;
    character->SetBlastExempt(true);
    ++soldiers;
  }
  units.Clear();
  CPhysicsManager& physics = CPhysicsManager::Get();
  std::vector<CPhysicsBody*> boxes;
  for (int i = 0; i < kBoxesPerSide * kBoxesPerSide * kBoxesPerSide; ++i) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    const float first = -0.5f * kBoxSpacing * static_cast<float>(kBoxesPerSide - 1);
    m.m[12] = kCentre.x + first + kBoxSpacing * static_cast<float>(i % kBoxesPerSide);
    m.m[13] =
        kCentre.y + kFirstLayer + kLayerSpacing * static_cast<float>((i / kBoxesPerSide) % kBoxesPerSide);
    m.m[14] = kCentre.z + first + kBoxSpacing * static_cast<float>(i / (kBoxesPerSide * kBoxesPerSide));
    CPhysicsBody* body = MakeBoxBody({0.2f, 0.2f, 0.2f}, m, 5);
    physics.GetWorld()->AddEntity(body, true);
    boxes.push_back(body);
  }
  auto blast = [&] {
    CExplosionEffect effect(kCentre);
    effect.radius = grenade->radius;
    effect.push_strength = grenade->push_strength;
    effect.object_damage_scale = grenade->object_damage_scale;
    effect.damage_mask = grenade->damage_mask;
    effect.damage_class = grenade->damage_class;
    effect.parts = explosion_part::kObjects | explosion_part::kSoldiers | explosion_part::kPush;
    for (int update = 0; update < 3; ++update) effect.Update(1.0f / 30.0f);
    return effect.Result();
  };
  const CExplosionEffect::Outcome first = blast();
  if (first.soldiers_in_radius != kSoldiersInRadius ||
      first.bodies_pushed < kBoxesPerSide * kBoxesPerSide * kBoxesPerSide) {
    char why[128];
    std::snprintf(why, sizeof why,
                  "the blast reached %d soldiers (of %d) and %d bodies, not 32 and the 64 boxes",
                  first.soldiers_in_radius, soldiers, first.bodies_pushed);
    state.SkipWithError(why);
  }
  int in_radius = 0, pushed = 0;
  for (auto _ : state) {
    const CExplosionEffect::Outcome outcome = blast();
    in_radius = outcome.soldiers_in_radius;
    pushed = outcome.bodies_pushed;
    benchmark::DoNotOptimize(pushed);
  }
  state.counters["soldiers"] = soldiers;
  state.counters["in_radius"] = in_radius;
  state.counters["pushed"] = pushed;
  for (CPhysicsBody* body : boxes) {
    physics.GetWorld()->RemoveEntity(body);
    body->RemoveReference();
  }
}
BENCHMARK(BM_ExplosionFirstUpdatesWith32SoldiersAnd64Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
