#include "core/memory/mem_alloc_zeroed.h"

#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"

void* MemAllocZeroed(size_t size) {
  CRegionHeap& heap = CMemoryManager::Get().EngineHeap();
  // Taken before the block: the block may raise the heap's top past it.
  const uint8_t* zeroFrom = heap.ZeroFrom();
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  if (block == nullptr) return nullptr;
  size_t dirty = size;
  if (heap.Contains(block) && block + size > zeroFrom) {
    dirty = block > zeroFrom ? 0 : static_cast<size_t>(zeroFrom - block);
  }
  std::memset(block, 0, dirty);
  return block;
}
