// An explosion's game-step parts on the sample level "outpost": a frag
// grenade's first updates (the damage to the objects within its reach, the
// soldier blast over every soldier of the level with its sight tests, the
// gibbing, the first push) with 64 loose boxes inside its push box. The
// soldiers are exempt from the blast's damage once measured, so that every
// iteration meets the same soldiers standing where they stand.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/containers/list.h"
#include "effects/world/explosion_effect.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "sample_level_entry.h"

namespace {

using bench_support::SampleProgram;

// A grenade on the yard between the soldier at (10, 0, 8) and the watch
// post, within the radius of the squad behind the yard wall.
constexpr Vector3 kCentre{11.0f, 0.2f, 7.0f};
constexpr int kBoxesPerSide = 4;
constexpr float kBoxSpacing = 0.9f;

void BM_ExplosionFirstUpdatesWithTheLevelsSoldiersAnd64Bodies(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CList<CGameObject*> units;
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
    m.m[13] = kCentre.y + 0.6f + kBoxSpacing * static_cast<float>((i / kBoxesPerSide) % kBoxesPerSide);
    m.m[14] = kCentre.z + first + kBoxSpacing * static_cast<float>(i / (kBoxesPerSide * kBoxesPerSide));
    CPhysicsBody* body = MakeBoxBody({0.2f, 0.2f, 0.2f}, m, 5);
    physics.GetWorld()->AddEntity(body, true);
    boxes.push_back(body);
  }
  const ExplosionKind* grenade = FindExplosionKind(0);
  int in_radius = 0, pushed = 0;
  for (auto _ : state) {
    CExplosionEffect effect(kCentre);
    effect.radius = grenade->radius;
    effect.push_strength = grenade->push_strength;
    effect.object_damage_scale = grenade->object_damage_scale;
    effect.damage_mask = grenade->damage_mask;
    effect.damage_class = grenade->damage_class;
    effect.parts = explosion_part::kObjects | explosion_part::kSoldiers | explosion_part::kPush;
    for (int update = 0; update < 3; ++update) effect.Update(1.0f / 30.0f);
    in_radius = effect.Result().soldiers_in_radius;
    pushed = effect.Result().bodies_pushed;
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
BENCHMARK(BM_ExplosionFirstUpdatesWithTheLevelsSoldiersAnd64Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
