/*
 * Serves short-lived blocks by moving a used count along one block or one reserved address range,
 * with the heap as fallback. ScratchTake tries the given allocator first and reports in onHeap
 * where the block came from. ScratchRelease must get the same allocator, size and flag back,
 * because the stack looks at the size alone and not at the pointer.
 */
#include "core/math/scratch_allocator.h"

#include "core/memory/mem_alloc.h"
#include "core/memory/memory_manager.h"
#include "platform/vm/virtual_memory.h"

CStackAllocator::CStackAllocator(int32_t capacity)
    : block_(capacity > 0 ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(capacity))) : nullptr),
      capacity_(block_ ? capacity : 0) {}

CStackAllocator::CStackAllocator(int32_t capacity, CAllocator& source)
    : block_(capacity > 0 ? static_cast<uint8_t*>(source.Alloc(static_cast<size_t>(capacity), nullptr)) : nullptr),
      capacity_(block_ ? capacity : 0),
      source_(&source) {}

CStackAllocator::~CStackAllocator() {
  if (source_) {
    if (block_) source_->Free(block_);
  } else {
    MemFree(block_);
  }
}

void* CStackAllocator::Alloc(size_t bytes) {
  // Comparing with the room left, not with used_ + bytes, keeps a huge request from wrapping.
  // Sizes are not rounded: after a 3-byte block the next one starts at offset 3.
  if (bytes > static_cast<size_t>(capacity_ - used_)) return nullptr;
  void* p = block_ + used_;
  used_ += static_cast<int32_t>(bytes);
  return p;
}

void CStackAllocator::Free(void* /*pointer*/, size_t bytes) {
  used_ = bytes > static_cast<size_t>(used_) ? 0 : used_ - static_cast<int32_t>(bytes);
}

CVirtualBumpAllocator::CVirtualBumpAllocator(uint32_t megabytes)
    : base_(nullptr), reserved_(static_cast<size_t>(megabytes) << 20) {
  base_ = reserved_ > 0 ? static_cast<uint8_t*>(platform::vm::Reserve(reserved_)) : nullptr;
  if (!base_) reserved_ = 0;
}

CVirtualBumpAllocator::~CVirtualBumpAllocator() {
  if (base_) platform::vm::Release(base_, reserved_);
}

void* CVirtualBumpAllocator::Alloc(size_t bytes) {
  if (!base_ || bytes > reserved_ - used_) return nullptr;
  const size_t end = used_ + bytes;
  if (end > committed_) {
    if (!platform::vm::Commit(base_ + committed_, end - committed_)) return nullptr;
    committed_ = end;
  }
  void* p = base_ + used_;
  used_ = end;
  return p;
}

void CVirtualBumpAllocator::Free(void* /*pointer*/, size_t /*bytes*/) {}

void CVirtualBumpAllocator::Reset() {
  // Blocks handed out earlier become invalid, while the address range stays reserved for the next
  // Alloc.
  if (base_ && committed_ > 0) platform::vm::Decommit(base_, committed_);
  committed_ = 0;
  used_ = 0;
}

CStackAllocator& ScratchStack() {
  // Built on the first call, so a static initialiser that runs earlier than g_scratch_stack still
  // gets a finished stack.
  static CStackAllocator stack(kScratchStackBytes, CMemoryManager::Get().RuntimeAllocator());
  return stack;
}

namespace {
// Builds the scratch stack before the program's entry runs.
CStackAllocator& g_scratch_stack = ScratchStack();
}  // namespace

void* ScratchTake(CScratchAllocator* allocator, size_t bytes, bool* onHeap) {
  *onHeap = false;
  if (allocator) {
    if (void* p = allocator->Alloc(bytes)) return p;
  }
  *onHeap = true;
  // A request for 0 bytes asks for 1, so null is left to mean failure.
  return MemAlloc(bytes > 0 ? bytes : 1);
}

void ScratchRelease(CScratchAllocator* allocator, void* pointer, size_t bytes, bool onHeap) {
  if (onHeap) {
    MemFree(pointer);
  } else if (allocator) {
    allocator->Free(pointer, bytes);
  }
}
