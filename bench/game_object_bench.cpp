// Game-object damage: the damage level that every draw of a game object
// computes, and a damage call through a deep tree of damage-state objects
// (each level forwards to the next and picks its shown sub-model).
#include <benchmark/benchmark.h>

#include <vector>

#include "world/game_object.h"

namespace {

// A chain of `depth` game objects, each with a damage-state child that
// holds two sub-models (a damage-state object shows one child only, so the
// chain goes on beside it).
CGameObject* BuildTree(int depth) {
  CSerializableIdsOff ids_off;
  auto* root = new CGameObject;
  CGameObject* parent = root;
  for (int i = 0; i < depth; ++i) {
    auto* states = new CGameObject;
    states->flags |= CGameObject::kNodeHasDamageStates;
    for (uint32_t attribute : {30u, 60u}) {
      auto* model = new VornObject;
      model->packedWord = attribute;
      model->AttachTo(states);
      model->Release();
    }
    states->AttachTo(parent);
    states->Release();
    auto* next = new CGameObject;
    next->AttachTo(parent);
    next->Release();
    parent = next;
  }
  root->SetHitPoints(32000, 32000, 7);
  return root;
}

void BM_DamageLevelPerDraw(benchmark::State& state) {
  CGameObject* root = BuildTree(1);
  int32_t sum = 0;
  for (auto _ : state) {
    root->DrawQueuedItem();
    sum += root->DamageLevel();
    benchmark::DoNotOptimize(sum);
  }
  root->Release();
}
BENCHMARK(BM_DamageLevelPerDraw);

void BM_DamageThroughDeepTree(benchmark::State& state) {
  CGameObject* root = BuildTree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    root->Damage(CGameObject::kDamageBullet, 1, 0, nullptr);
    if (root->HitPoints() < 2) root->SetHitPoints(32000, 32000, 7);
  }
  root->Release();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DamageThroughDeepTree)->Arg(8)->Arg(64);

}  // namespace
