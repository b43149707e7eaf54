// Allocation speed of the size-class pools and the engine heap against the
// system allocator, on a mix of small blocks: a window of live blocks where
// each step frees the oldest block and allocates a new one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"

namespace {

constexpr size_t kWindow = 1024;
constexpr size_t kSizes = 4096;

// Sizes of 1 to `maxSize` bytes, weighted towards the smallest.
std::vector<size_t> SizeMix(size_t maxSize) {
  std::vector<size_t> sizes(kSizes);
  uint32_t x = 2463534242u;
  for (size_t& s : sizes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const size_t r = x % maxSize;
    s = 1 + (x & 0x100 ? r / 4 : r);
  }
  return sizes;
}

template <typename Alloc, typename Free>
void RunWindow(benchmark::State& state, Alloc alloc, Free release) {
  const std::vector<size_t> sizes = SizeMix(static_cast<size_t>(state.range(0)));
  std::vector<void*> window(kWindow, nullptr);
  size_t step = 0;
  for (auto _ : state) {
    const size_t slot = step % kWindow;
    release(window[slot]);
    // Kept through a const local, which the harness reads as an input only:
    // given a writable operand, GCC may hand the window the operand's stack
    // slot instead of the block (freed at the next round of the window).
    void* const block = alloc(sizes[step % kSizes]);
    benchmark::DoNotOptimize(block);
    window[slot] = block;
    ++step;
  }
  for (void* p : window) release(p);
  state.SetItemsProcessed(static_cast<int64_t>(step));
}

void EnsureHeap() {
  CMemoryManager& m = CMemoryManager::Get();
  if (m.HeapExists()) {
    m.ResetHeap();
  } else {
    m.CreateHeap();
  }
}

void BM_MemAlloc(benchmark::State& state) {
  EnsureHeap();
  RunWindow(state, [](size_t n) { return MemAlloc(n); }, [](void* p) { MemFree(p); });
}

void BM_EngineHeapDirect(benchmark::State& state) {
  EnsureHeap();
  CRegionHeap& heap = CMemoryManager::Get().EngineHeap();
  RunWindow(state, [&heap](size_t n) { return heap.Alloc(n); }, [&heap](void* p) {
    if (p != nullptr) heap.Free(p);
  });
}

void BM_SystemMalloc(benchmark::State& state) {
  RunWindow(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_ClassPoolOnly(benchmark::State& state) {
  EnsureHeap();
  RunWindow(state, [](size_t n) { return MemAlloc(n % 36 + 1); }, [](void* p) { MemFree(p); });
}

// Reference for BM_ClassPoolOnly: the same sizes from the system allocator.
void BM_SystemMallocPoolSizes(benchmark::State& state) {
  RunWindow(
      state, [](size_t n) { return std::malloc(n % 36 + 1); }, [](void* p) { std::free(p); });
}

// Headed engine-heap blocks only: sizes of 37 to 128 bytes.
void BM_MemAllocHeadedOnly(benchmark::State& state) {
  EnsureHeap();
  RunWindow(state, [](size_t n) { return MemAlloc(37 + n % 92); }, [](void* p) { MemFree(p); });
}

// Reference for BM_MemAllocHeadedOnly: the same sizes from the system allocator.
void BM_SystemMallocHeadedSizes(benchmark::State& state) {
  RunWindow(
      state, [](size_t n) { return std::malloc(37 + n % 92); }, [](void* p) { std::free(p); });
}

}  // namespace

// 36: every request served by the pools; 128: pools and the headed engine heap.
BENCHMARK(BM_MemAlloc)->Arg(36)->Arg(128);
BENCHMARK(BM_EngineHeapDirect)->Arg(36)->Arg(128);
BENCHMARK(BM_SystemMalloc)->Arg(36)->Arg(128);
BENCHMARK(BM_ClassPoolOnly)->Arg(128);
BENCHMARK(BM_SystemMallocPoolSizes)->Arg(128);
BENCHMARK(BM_MemAllocHeadedOnly)->Arg(128);
BENCHMARK(BM_SystemMallocHeadedSizes)->Arg(128);
