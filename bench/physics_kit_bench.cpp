// Costs of the physics kit: a frame of its check scene (4 sub-steps), rays
// against a level mesh of 100,000 triangles, and the BV tree build of that
// mesh.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/physics/kit.h"
#include "platform/physics/kit_check_scene.h"

namespace {

// Rough ground of 224 x 224 cells, two triangles each: 100,352 triangles.
struct Terrain {
  static constexpr int kCells = 224;
  Terrain() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> bump(-0.5f, 0.5f);
    for (int i = 0; i <= kCells; ++i)
      for (int k = 0; k <= kCells; ++k)
        vertices.insert(vertices.end(),
                        {static_cast<float>(i) - 112.0f, bump(random), static_cast<float>(k) - 112.0f});
    for (int i = 0; i < kCells; ++i)
      for (int k = 0; k < kCells; ++k) {
        const uint16_t a = static_cast<uint16_t>(i * (kCells + 1) + k), b = static_cast<uint16_t>(a + 1);
        const uint16_t c = static_cast<uint16_t>(a + kCells + 1), d = static_cast<uint16_t>(c + 1);
        triangles.insert(triangles.end(), {a, b, c, 0x1000, c, b, d, 0x2000});
      }
    part = {vertices.data(), static_cast<uint32_t>(vertices.size() / 3), triangles.data(),
            static_cast<uint32_t>(triangles.size() / 4)};
    mesh = kit::MeshShape::Create(&part, 1, 0.01f, kit::kDefaultSubpartBits, nullptr);
    code = new kit::TreeCode(part.triangleCount);
  }
  ~Terrain() {
    code->RemoveReference();
    mesh->RemoveReference();
  }
  std::vector<float> vertices;
  std::vector<uint16_t> triangles;
  kit::MeshSubpart part;
  kit::MeshShape* mesh;
  kit::TreeCode* code;
};

void BM_CheckSceneFrames(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kit::RunCheckScene(kit::kCheckSceneFrames).hash);
  state.SetItemsProcessed(state.iterations() * kit::kCheckSceneFrames);
  state.SetLabel("items: frames of 4 sub-steps");
}
BENCHMARK(BM_CheckSceneFrames)->Unit(benchmark::kMillisecond);

void BM_BvTreeBuild100k(benchmark::State& state) {
  Terrain terrain;
  for (auto _ : state) {
    // A const pointer: the harness reads it as an input only (a writable
    // operand may come back as its own stack slot under GCC).
    kit::BvTreeShape* const tree = kit::BvTreeShape::Create(terrain.mesh, terrain.code, nullptr);
    benchmark::DoNotOptimize(tree);
    tree->RemoveReference();
  }
  state.SetItemsProcessed(state.iterations() * terrain.part.triangleCount);
  state.SetLabel("items: triangles");
}
BENCHMARK(BM_BvTreeBuild100k)->Unit(benchmark::kMillisecond);

void BM_RaysOn100kTriangles(benchmark::State& state) {
  Terrain terrain;
  kit::BvTreeShape* tree = kit::BvTreeShape::Create(terrain.mesh, terrain.code, nullptr);
  kit::RigidBodyCinfo info;
  info.shape = tree;
  info.motionType = kit::MotionType::Fixed;
  kit::RigidBody* body = new kit::RigidBody(info);
  kit::World* world = new kit::World(kit::WorldCinfo{});
  world->AddEntity(body);
  // Slanted rays of 20 to 60 m, as sight and weapon rays are.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> across(-100.0f, 100.0f), height(1.0f, 3.0f), reach(-40.0f, 40.0f);
  std::vector<kit::WorldRayCastInput> rays(4096);
  for (kit::WorldRayCastInput& ray : rays) {
    ray.from = {across(random), height(random), across(random)};
    ray.to = {ray.from.x + reach(random), -1.0f, ray.from.z + reach(random)};
  }
  struct Closest : kit::RayHitCollector {
    void AddRayHit(const kit::CdBody&, const kit::ShapeRayCastOutput& hit) override {
      if (hit.hitFraction < earlyOutHitFraction) earlyOutHitFraction = hit.hitFraction;
    }
  };
  size_t i = 0;
  for (auto _ : state) {
    Closest closest;
    world->CastRay(rays[i++ % rays.size()], closest);
    benchmark::DoNotOptimize(closest.earlyOutHitFraction);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items: rays");
  world->RemoveReference();
  body->RemoveReference();
  tree->RemoveReference();
}
BENCHMARK(BM_RaysOn100kTriangles);

}  // namespace
