// The scene graph's walks over a tree of 10,000 nodes, and texture look-ups
// in the renderer's registry beside a std::map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "render/render_surface.h"
#include "render/scene_node.h"
#include "render/texture_registry.h"
#include "render/vorn_mesh.h"

namespace {

// A root, 100 children and 99 grandchildren under each: 10,001 nodes, each
// grandchild with a mesh and an offset.
struct Tree {
  // The tree's own reference to the root. Releasing it is the only step the destructor takes for
  // the nodes, since every other node's creation reference was given up once it was attached.
  VornObject* root = nullptr;
  // One mesh shared by all 9,900 grandchildren; the tree keeps its own reference until the root
  // has been released.
  VornMesh* mesh = nullptr;
  std::vector<uint32_t> names;

  Tree() {
    mesh = new VornMesh;
    mesh->halfExtents = Vector3{0.5f, 0.5f, 0.5f};
    // The half diagonal of the box: sqrt(3 * 0.5 * 0.5) = 0.8660254, so the sphere just reaches
    // the corners.
    mesh->radius = 0.8660254f;
    uint32_t name = 1;
    root = new VornObject(name++);
    for (int i = 0; i < 100; ++i) {
      auto* child = new VornObject(name++);
      child->Local().m[12] = static_cast<float>(i);
      child->AttachTo(root);
      // Must follow AttachTo: from here on the node is kept through its parent, not by this
      // function.
      child->Release();
      for (int j = 0; j < 99; ++j) {
        auto* leaf = new VornObject(name++);
        leaf->Local().m[13] = static_cast<float>(j);
        leaf->SetRenderable(mesh);
        leaf->AttachTo(child);
        leaf->Release();
      }
    }
    // The counter ends one past the last name given, at 10,002, so this collects 1 to 10,001.
    for (uint32_t n = 1; n < name; ++n) names.push_back(n);
  }
  ~Tree() {
    root->Release();
    mesh->Release();
  }
};

void BM_UpdateWorldMatrix(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    tree.root->UpdateWorldMatrix(true);
    // Makes the compiler treat the matrices written by the walk as observed, so the stores can't
    // be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10001);
}
BENCHMARK(BM_UpdateWorldMatrix);

void BM_UpdateBounds(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    tree.root->UpdateBounds(true, true);
    benchmark::DoNotOptimize(tree.root->box.radius);
  }
  state.SetItemsProcessed(state.iterations() * 10001);
}
BENCHMARK(BM_UpdateBounds);

// Names spread over the whole post-order walk (the root's is the last).
void BM_FindByNameHash(benchmark::State& state) {
  Tree tree;
  std::vector<uint32_t> probes = tree.names;
  // The fixed seed gives the same probe order on every run, so timings can be compared.
  std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.root->FindByNameHash(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}
BENCHMARK(BM_FindByNameHash);

std::vector<uint32_t> TextureNames(int64_t n) {
  std::mt19937 rng(42);
  std::vector<uint32_t> names(static_cast<size_t>(n));
  // Setting the low bit rules out a zero name. It also folds neighbours together: 6 and 7 both
  // become 7.
  for (auto& name : names) name = rng() | 1u;
  return names;
}

void BM_TextureRegistryFind(benchmark::State& state) {
  const std::vector<uint32_t> names = TextureNames(state.range(0));
  CTextureRegistry registry;
  for (uint32_t name : names) {
    auto* texture = new CRenderSurface(name);
    registry.Insert(name, texture);
    texture->Release();
  }
  std::vector<uint32_t> probes = names;
  std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry.Find(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}
// The same sizes, name seed and shuffle seed as the std::map benchmark, so both look up identical
// names in identical order.
BENCHMARK(BM_TextureRegistryFind)->Arg(64)->Arg(1024);

void BM_StdMapTextureFind(benchmark::State& state) {
  const std::vector<uint32_t> names = TextureNames(state.range(0));
  std::map<uint32_t, CRenderSurface*> map;
  std::vector<CRenderSurface*> textures;
  for (uint32_t name : names) {
    auto* texture = new CRenderSurface(name);
    map.emplace(name, texture);
    // Kept beside the map because emplace ignores a repeated name; releasing from this list still
    // reaches that surface.
    textures.push_back(texture);
  }
  std::vector<uint32_t> probes = names;
  std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(probes[i]));
    if (++i == probes.size()) i = 0;
  }
  for (CRenderSurface* texture : textures) texture->Release();
}
BENCHMARK(BM_StdMapTextureFind)->Arg(64)->Arg(1024);

}  // namespace
