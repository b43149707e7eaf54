#pragma once
// Scratch allocators: short-lived blocks kept off the engine heap.
//
// CStackAllocator hands out blocks from one block in last-in, first-out
// order; CVirtualBumpAllocator hands out blocks from a reserved address range,
// committing pages as it goes, and is reset as a whole. The program-wide
// scratch stack (16 KB) serves the polygon-soup tools: every user gives back
// what it took, in the reverse order of taking, before it returns, so the
// stack is empty between operations.
#include <cstddef>
#include <cstdint>

class CAllocator;

class CScratchAllocator {
 public:
  // A block of `bytes`, or null when the allocator cannot serve it.
  virtual void* Alloc(size_t bytes) = 0;
  // Gives back a block of `bytes` taken from this allocator.
  virtual void Free(void* pointer, size_t bytes) = 0;

 protected:
  CScratchAllocator() = default;
  CScratchAllocator(const CScratchAllocator&) = default;
  CScratchAllocator& operator=(const CScratchAllocator&) = default;
  ~CScratchAllocator() = default;
};

class CStackAllocator final : public CScratchAllocator {
 public:
  // Takes a block of `capacity` bytes from MemAlloc (an empty stack when
  // MemAlloc has none).
  explicit CStackAllocator(int32_t capacity);
  // Takes the block from `source` instead (the runtime heap for a stack that
  // must outlive every engine-heap reset) and gives it back there.
  CStackAllocator(int32_t capacity, CAllocator& source);
  ~CStackAllocator();
  CStackAllocator(const CStackAllocator&) = delete;
  CStackAllocator& operator=(const CStackAllocator&) = delete;

  // The block's address at the used count, which grows by `bytes`; null when
  // the request does not fit.
  void* Alloc(size_t bytes) override;
  // The used count shrinks by `bytes`. Blocks go back in the reverse order of
  // taking; a release of more than is in use empties the stack.
  void Free(void* pointer, size_t bytes) override;

  int32_t Capacity() const { return capacity_; }
  int32_t Used() const { return used_; }
  // Forgets every block taken (a recovery hook for tests and error paths).
  void Reset() { used_ = 0; }

 private:
  uint8_t* block_;
  int32_t capacity_;
  int32_t used_ = 0;
  CAllocator* source_ = nullptr;  // null: MemAlloc
};

class CVirtualBumpAllocator final : public CScratchAllocator {
 public:
  // Reserves `megabytes` x 2^20 bytes of address space without committing
  // them (nothing is reserved when the host refuses: every Alloc fails).
  explicit CVirtualBumpAllocator(uint32_t megabytes);
  ~CVirtualBumpAllocator();
  CVirtualBumpAllocator(const CVirtualBumpAllocator&) = delete;
  CVirtualBumpAllocator& operator=(const CVirtualBumpAllocator&) = delete;

  // The address at base + used; used grows by `bytes` and the range up to the
  // new used count is committed. Null, changing nothing, when the request
  // runs past the reservation or the host refuses the commit.
  void* Alloc(size_t bytes) override;
  // Blocks are never given back one by one.
  void Free(void* pointer, size_t bytes) override;
  // Decommits the committed part of the range and sets used to 0.
  void Reset();

  size_t Used() const { return used_; }
  size_t Reserved() const { return reserved_; }

 private:
  uint8_t* base_;
  size_t reserved_;
  size_t used_ = 0;
  size_t committed_ = 0;
};

// Bytes of the program-wide scratch stack.
inline constexpr int32_t kScratchStackBytes = 16384;

// The program-wide scratch stack. A static initialiser builds it before the
// program's entry, and its block comes from the runtime heap, so no engine-heap
// reset can take the block from under it, whenever it is first used.
CStackAllocator& ScratchStack();

// A block of `bytes` from `allocator`, or from MemAlloc when the allocator is
// null or cannot serve it; `onHeap` tells which, for ScratchRelease. Null only
// when MemAlloc itself has no memory.
void* ScratchTake(CScratchAllocator* allocator, size_t bytes, bool* onHeap);
// Gives back a block from ScratchTake.
void ScratchRelease(CScratchAllocator* allocator, void* pointer, size_t bytes, bool onHeap);
