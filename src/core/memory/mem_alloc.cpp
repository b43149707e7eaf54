#include "core/memory/mem_alloc.h"

#include "core/memory/mem_fatal.h"
#include "core/memory/memory_manager.h"

namespace {

// Writes the header of a headed block at `raw` and returns the block after it.
void* PlaceHeader(void* raw, uint32_t ownerWord, size_t size) {
  auto* header = static_cast<MemBlockHeader*>(raw);
  header->check = MemCheckWord(ownerWord, reinterpret_cast<uintptr_t>(header), static_cast<uint32_t>(size));
  header->owner = ownerWord;
  header->size = static_cast<uint32_t>(size);
  return header + 1;
}

}  // namespace

namespace {

// A headed block from the allocator of the pushed context.
[[gnu::noinline]] void* AllocHeadedInContext(CMemoryManager& manager, size_t size) {
  uint32_t ownerWord = 0;
  void* raw = manager.AllocHeaded(size + sizeof(MemBlockHeader), &ownerWord);
  // Only heap allocators serve headed blocks.
  if (raw == nullptr || ownerWord == 0) MemFatal(kMemFatalOutOfMemory);
  return PlaceHeader(raw, ownerWord, size);
}

// A headed block from the default allocator when no waiting chunk serves it.
[[gnu::noinline]] void* AllocDefaultHeaded(CMemoryManager& manager, size_t size) {
  void* raw = manager.EngineHeap().Alloc(size + sizeof(MemBlockHeader));
  if (raw == nullptr) MemFatal(kMemFatalOutOfMemory);
  return PlaceHeader(raw, CMemoryManager::kDefaultOwnerWord, size);
}

// A release of a block of the engine heap or the runtime heap: every
// address outside the pool range.
[[gnu::noinline]] void FreeOutsidePools(CMemoryManager& manager, void* pointer);

}  // namespace

void* MemAlloc(size_t size) {
  CMemoryManager& manager = CMemoryManager::Get();
  if (!manager.HeapExists()) return manager.RuntimeAllocator().Alloc(size, nullptr);
  if (size <= CMemoryManager::kMaxPooledSize) {
    void* block = manager.AllocPoolBlock(CMemoryManager::PooledClassOf(size));
    if (block == nullptr) MemFatal(kMemFatalOutOfMemory);
    return block;
  }
  // The header's size word is 32 bits; no engine heap is that large anyway.
  if (size > UINT32_MAX - sizeof(MemBlockHeader)) MemFatal(kMemFatalOutOfMemory);
  if (!manager.DefaultAllocatorServes()) return AllocHeadedInContext(manager, size);
  // The default allocator's block, without the calls around it.
  void* raw = manager.EngineHeap().AllocWaiting(size + sizeof(MemBlockHeader));
  if (raw == nullptr) return AllocDefaultHeaded(manager, size);
  return PlaceHeader(raw, CMemoryManager::kDefaultOwnerWord, size);
}

void MemFree(void* pointer) {
  if (pointer == nullptr) return;
  CMemoryManager& manager = CMemoryManager::Get();

  // Pool blocks carry no header: the 16 bytes before one are another block's
  // data, so a pool address is never read as a header. Memory of a heap that
  // has been destroyed is dead; nothing to give back (every arena is
  // decommitted then, so the release is refused without reading anything).
  const size_t poolOffset = manager.PoolOffsetOf(pointer);
  if (poolOffset < manager.PoolRangeBytes()) {
    manager.FreeInPoolRange(pointer, poolOffset);
    return;
  }
  // Out of line, so that the pool path does not save the registers the
  // header checks need.
  FreeOutsidePools(manager, pointer);
}

namespace {

void FreeOutsidePools(CMemoryManager& manager, void* pointer) {

  // A headed engine-heap block: trust the header only when the heap holds a
  // live block there of the size the header states, its check word matches
  // and its owner word names a heap allocator. The heap is asked first, so
  // nothing outside a live block is ever read; it holds none once destroyed,
  // and no address outside its range is one. What the owner's Free does with
  // a live engine-heap block: every heap allocator frees into the one engine
  // heap.
  auto* header = static_cast<MemBlockHeader*>(pointer) - 1;
  const bool freed = manager.EngineHeap().FreeIf(header, [header, &manager](size_t heapSize) {
    const MemBlockHeader h = *header;
    if (heapSize != size_t{h.size} + sizeof(MemBlockHeader) ||
        h.check != MemCheckWord(h.owner, reinterpret_cast<uintptr_t>(header), h.size) ||
        !manager.IsHeapOwnerWord(h.owner)) {
      return false;
    }
    header->check = 0;  // a second release falls to the headerless path
    return true;
  });
  if (freed) return;
  // Memory of the runtime heap: everything outside the pools' and the engine
  // heap's ranges, whether it was allocated before the heap existed or not.
  if (!manager.InEngineHeapRange(pointer)) {
    manager.RuntimeAllocator().Free(pointer);
    return;
  }
  if (!manager.HeapExists()) return;
  // No valid header: offered to the pools, then to the current allocator.
  manager.Free(pointer);
}

}  // namespace

void FreeToOwner(void* object, CAllocator* owner) {
  if (object == nullptr) return;
  if (owner != nullptr) {
    owner->Free(object);
  } else {
    MemFree(object);
  }
}

void* CMemObject::operator new(size_t size) {
  void* block = MemAlloc(size);
  if (block == nullptr) MemFatal(kMemFatalOutOfMemory);
  return block;
}

void* CMemObject::operator new[](size_t size) { return CMemObject::operator new(size); }

void CMemObject::operator delete(void* block) noexcept { MemFree(block); }

void CMemObject::operator delete[](void* block) noexcept { MemFree(block); }
