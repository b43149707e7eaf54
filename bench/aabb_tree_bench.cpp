// Build and query costs of the polygon-soup bounding-box tree over a grid of
// triangles.
#include <benchmark/benchmark.h>

#include "render/aabb_tree.h"

namespace {

// Lays side * side separate triangles flat at y = 0, two units apart with legs of one unit, so
// gaps remain between them.
void FillGrid(PolygonList* list, int side) {
  for (int i = 0; i < side * side; ++i) {
    const float x = static_cast<float>(i % side) * 2.0f, z = static_cast<float>(i / side) * 2.0f;
    // Read before the three pushes, so the indices name this triangle's own vertices; in a list
    // that began empty, triangle 5 gets 15, 16 and 17.
    const uint32_t base = static_cast<uint32_t>(list->vertices.Count());
    list->vertices.Push(Vector3{x, 0, z});
    list->vertices.Push(Vector3{x, 0, z + 1});
    list->vertices.Push(Vector3{x + 1, 0, z});
    const uint32_t idx[3] = {base, base + 1, base + 2};
    list->AddPolygon(0, idx, 3);
  }
}

void BM_AabbBuild(benchmark::State& state) {
  PolygonList list;
  FillGrid(&list, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    VornAABB tree;
    benchmark::DoNotOptimize(tree.Build(list, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * list.sizes.Count());
}
BENCHMARK(BM_AabbBuild)->Arg(16)->Arg(64);

void BM_AabbRayCast(benchmark::State& state) {
  PolygonList list;
  FillGrid(&list, 64);
  VornAABB tree;
  tree.Build(list, nullptr);
  int i = 0;
  for (auto _ : state) {
    // Rays walk the diagonal from 0.25 to 127.25: an even step passes through a triangle, an odd
    // one falls in a gap.
    const float x = static_cast<float>(i++ % 128) + 0.25f;
    const Vector3 from{x, 10, x}, to{x, -10, x};
    Vector3 normal;
    benchmark::DoNotOptimize(tree.RayCast(&from, &to, &normal, 0));
  }
}
BENCHMARK(BM_AabbRayCast);

}  // namespace
