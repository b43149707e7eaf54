// The renderer's bookkeeping between scene and device: interning state
// descriptions, finding and applying state blocks (the flush sends only what
// changed), sorting a draw list of 10,000 entries, and a frame's vertex and
// index allocations with the per-frame reset of both heaps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/headless_graphics_device.h"
#include "render/draw_lists.h"
#include "render/index_heap.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/vertex_heap.h"

namespace {

class RendererBench {
 public:
  RendererBench() : previous_device_(platform::SetGraphicsDevice(&device_)), previous_(SetRenderer(nullptr)) {
    device_.Create(platform::PresentParams{});
    renderer_.InitStateCache();
    SetRenderer(&renderer_);
  }
  ~RendererBench() {
    renderer_.ReleaseLevel();
    renderer_.ReleaseLevelStateCaches();
    SetRenderer(previous_);
    platform::SetGraphicsDevice(previous_device_);
  }
  CConsoleRenderer& Renderer() { return renderer_; }

 private:
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_;
  CConsoleRenderer renderer_;
  CRenderer* previous_;
};

// A description of `pairs` pairs whose values depend on `seed`.
std::vector<StatePair> Description(uint32_t seed, uint32_t pairs) {
  std::vector<StatePair> d;
  for (uint32_t i = 0; i < pairs; ++i) d.push_back({14 + i, seed * 7 + i + 1});
  d.push_back({0, 0});
  return d;
}

// Interning a description already held among `range(0)` others: the
// lookup every material's block set-up makes.
void BM_InternFoundDescription(benchmark::State& state) {
  RendererBench bench;
  const auto held = static_cast<uint32_t>(state.range(0));
  std::vector<std::vector<StatePair>> descriptions;
  for (uint32_t i = 0; i < held; ++i) {
    descriptions.push_back(Description(i, 4));
    InternRenderDescription(8, descriptions.back().data(), true, nullptr);
  }
  uint32_t i = 0;
  for (auto _ : state) {
    bool found = false;
    benchmark::DoNotOptimize(InternRenderDescription(8, descriptions[i].data(), true, &found));
    i = (i + 1) % held;
  }
}
BENCHMARK(BM_InternFoundDescription)->Arg(16)->Arg(256);

// Finding a block from its descriptions and applying it, alternating two
// blocks that differ in four states: each apply sends the changes.
void BM_ApplyTwoBlocks(benchmark::State& state) {
  RendererBench bench;
  CRenderer& r = bench.Renderer();
  const std::vector<StatePair> a = Description(1, 4);
  const std::vector<StatePair> b = Description(2, 4);
  for (auto _ : state) {
    r.ApplyStateBlock(r.FindStateBlock(8, a.data(), nullptr));
    r.FlushRenderStates();
    r.ApplyStateBlock(r.FindStateBlock(8, b.data(), nullptr));
    r.FlushRenderStates();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ApplyTwoBlocks);

// Applying the block already current: the flush finds nothing to send.
void BM_ApplySameBlock(benchmark::State& state) {
  RendererBench bench;
  CRenderer& r = bench.Renderer();
  const std::vector<StatePair> a = Description(1, 4);
  const StateBlock* block = r.FindStateBlock(8, a.data(), nullptr);
  r.ApplyStateBlock(block);
  r.FlushRenderStates();
  for (auto _ : state) {
    r.ApplyStateBlock(block);
    r.FlushRenderStates();
  }
}
BENCHMARK(BM_ApplySameBlock);

// Sorting one draw list of 10,000 entries with pseudo-random keys.
void BM_SortTenThousandEntries(benchmark::State& state) {
  RendererBench bench;
  CRenderer& r = bench.Renderer();
  for (auto _ : state) {
    state.PauseTiming();
    uint32_t key = 12345;
    for (int i = 0; i < 10000; ++i) {
      key = key * 1664525u + 1013904223u;
      r.AppendEntry(3, key);
    }
    state.ResumeTiming();
    r.SortDrawList(3);
    state.PauseTiming();
    r.ReleaseLevel();  // empties the lists and the pool
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SortTenThousandEntries);

// A frame of 200 transient vertex blocks (32 vertices of 24 bytes) and 200
// index blocks (96 indices), then both heaps' per-frame reset.
void BM_HeapFrame(benchmark::State& state) {
  RendererBench bench;
  CRenderer& r = bench.Renderer();
  CVertexHeap& vertices = r.VertexHeap();
  CIndexHeap& indices = r.IndexHeap();
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      CVertexBufferResource* block = vertices.Alloc(CVertexBufferResource::kTransient, 24, 32);
      uint32_t offset = 0;
      if (block) {
        benchmark::DoNotOptimize(vertices.AppendToBlock(block, 32, 24, &offset));
        block->Release();
      }
      benchmark::DoNotOptimize(indices.Alloc(96, 1));
    }
    vertices.FrameReset(r);
    indices.FrameReset();
  }
  state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_HeapFrame);

}  // namespace
