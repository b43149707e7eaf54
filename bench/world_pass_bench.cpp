// The world pass over many glass shards, the light tree's query over 8,192
// lights and the foliage's per-draw card pass of a large tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "world/debris.h"
#include "world/light_tree.h"
#include "world/tree_foliage.h"
#include "world/world_services.h"

namespace {

// A shard simulation that integrates and places its bodies each step.
class ShardField : public CDebrisSimulation {
 public:
  // Walks the linked list of bodies, moving each one before placing it. The next link is read
  // after both calls, so neither may free the body it is called on.
  void Step(float dt) override {
    for (CDebrisBody* body = bodies; body != nullptr; body = body->next) {
      body->Integrate(dt);
      body->Place(nullptr);
    }
  }
};

void BM_UpdateWorldPassWithShards(benchmark::State& state) {
  const int64_t shards = state.range(0);
  // Three corners per shard, with shard i owning entries 3i to 3i + 2. The full size is set up
  // front, so the pointers taken below are not moved by growth.
  std::vector<Vector3> corners(static_cast<size_t>(shards) * 3);
  ShardField field;
  for (int64_t i = 0; i < shards; ++i) {
    Vector3* c = &corners[static_cast<size_t>(i) * 3];
    // Lays the shards out 64 to a row, one unit apart: i = 130 lands at x = 2, z = 2. The other
    // two corners make a right triangle with legs of 0.1.
    c[0] = Vector3{static_cast<float>(i % 64), 2.0f, static_cast<float>(i / 64)};
    c[1] = Vector3{c[0].x + 0.1f, 2.0f, c[0].z};
    c[2] = Vector3{c[0].x, 2.1f, c[0].z};
    CRigidShard* shard = CRigidShard::MakeGlassShard(&c[0], &c[1], &c[2]);
    shard->position = c[0];
    shard->AddImpulse(0.5f, 3.0f, 0.25f);
    field.AddBody(shard);
  }
  CWorldLists lists;
  lists.Add(&field);
  // Nothing is put back between iterations, so the shards keep moving from where the last pass
  // left them.
  for (auto _ : state) UpdateWorldPass(lists, 1.0f / 30.0f);
  state.SetItemsProcessed(state.iterations() * shards);
  FreeDeferredList(lists);
}
BENCHMARK(BM_UpdateWorldPassWithShards)->Arg(64)->Arg(1024);

void BM_LightTreeQueryOver8192Lights(benchmark::State& state) {
  std::vector<LightTreeSourceLight> lights;
  // A grid of 128 columns by 64 rows, 4 units apart: i = 130 gives x = 8, z = 4, and the whole
  // spans 0 to 508 by 0 to 252.
  for (int i = 0; i < 8192; ++i)
    lights.push_back(LightTreeSourceLight{{static_cast<float>(i % 128) * 4.0f, 2.0f, static_cast<float>(i / 128) * 4.0f},
                                          3.0f});
  const std::vector<uint8_t> file = BuildLightTreeFile(lights, 4);
  LightTreeHolder tree;
  if (!CLightTree::Load(&tree, file.data(), static_cast<uint32_t>(file.size()))) {
    state.SkipWithError("the light tree was refused");
    return;
  }
  const LightTreeItem* found[4];
  int i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    int32_t count = 0;
    // Moves the query point each time but keeps it within the grid: i = 300 gives x = 300 and z =
    // 2100 % 250 = 100.
    const Vector3 point{static_cast<float>(i % 500), 2.0f, static_cast<float>((i * 7) % 250)};
    ++i;
    // The limit of 4 must match the size of the found array; count starts from zero for each
    // query.
    CLightTree::Query(tree, 0, found, 4, &count, point, 1.0f);
    // Takes the found mark off each light returned, so that one query's marks do not carry over
    // into the next. This clearing is part of the measured time.
    for (int32_t k = 0; k < count; ++k) *CLightTree::LightFlags(tree, found[k]->light) &= ~kLightFoundInQuery;
    hits += count;
    // Since i has already been raised, this runs after every 256th query, which spreads its cost
    // thinly over the measurement.
    if ((i & 255) == 0) CLightTree::BeginFrame(&tree);
  }
  benchmark::DoNotOptimize(hits);
  CLightTree::Free(&tree);
}
BENCHMARK(BM_LightTreeQueryOver8192Lights);

// A tree of 3 x 100 cards seen from inside its nearest set's range: the
// per-draw pick, fade and sort of every card.
void BM_FoliageCardPass(benchmark::State& state) {
  auto* root = new VornObject(CrcString(0, "tree"));
  const char* sets[3] = {"p_lod1", "p_lod2", "p_lod3"};
  for (const char* name : sets) {
    auto* set = new VornObject(CrcString(0, name));
    set->AttachTo(root);
    for (int i = 0; i < 100; ++i) {
      auto* card = new VornObject(CrcString(0, "card"));
      // Puts the cards on a circle of radius 2 around the trunk line, at ten heights from 2.0 to
      // 3.8.
      card->Local().m[12] = std::sin(static_cast<float>(i)) * 2.0f;
      card->Local().m[13] = 2.0f + static_cast<float>(i % 10) * 0.2f;
      card->Local().m[14] = std::cos(static_cast<float>(i)) * 2.0f;
      // Cycles through 2, 3 and 4, so neighbouring cards of a set differ in this word.
      card->packedWord = 2u + static_cast<uint32_t>(i % 3);
      card->AttachTo(set);
      // Gives up the creating reference once the card hangs on its set; from here the tree keeps
      // it. The set is treated the same way below.
      card->Release();
    }
    set->Release();
  }
  auto* foliage = new CTreeFoliage;
  if (!foliage->Build(root, 0, 1.0f, true)) {
    state.SkipWithError("no foliage");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    // The eye steps through seven places, x from -3 to 3, so consecutive passes do not see the
    // cards from the same point.
    const Vector3 eye{static_cast<float>(i % 7) - 3.0f, 1.7f, -10.0f};
    ++i;
    benchmark::DoNotOptimize(foliage->CollectCards(eye, Vector3{0, 0, 1}, 1.0f));
  }
  // Counts all 3 x 100 cards for each pass, however many are collected.
  state.SetItemsProcessed(state.iterations() * 300);
  foliage->Release();
  root->Release();
}
BENCHMARK(BM_FoliageCardPass);

}  // namespace
