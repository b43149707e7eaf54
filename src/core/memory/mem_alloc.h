#pragma once
// Engine allocation entry points. Every engine allocation goes through these;
// the global operator new is never replaced.
//
// Before the engine heap exists (CMemoryManager::CreateHeap) blocks come from
// the runtime heap and survive every heap reset. Afterwards requests of up to
// 36 bytes come from the size-class pools (no header) and larger ones from the
// engine heap behind a 16-byte MemBlockHeader; both die at the next
// CMemoryManager::ResetHeap.
#include <cstddef>
#include <cstdint>

// Returns a block of `size` bytes, aligned to 16 bytes. Before the engine heap
// exists blocks come from the runtime heap (null when it has no memory); once
// it exists this never returns null (running out of memory is a fatal stop).
void* MemAlloc(size_t size);
// Gives back a block from MemAlloc, whichever heap served it; null is ignored.
// A pointer whose header does not check (a second release, a damaged or forged
// header) is offered to the pools and heap allocators, which refuse anything
// that is not a live block of theirs; it is then left alone.
void MemFree(void* pointer);

// Header in front of every block of more than 36 bytes served by the engine
// heap. The owner word names the allocator that produced the block
// (CMemoryManager::OwnerWordOf); the check word ties owner, header address and
// size together so that MemFree can tell a headed block from any other.
struct MemBlockHeader {
  uint32_t check;
  uint32_t owner;
  uint32_t size;
  uint32_t unused;
};
static_assert(sizeof(MemBlockHeader) == 16, "the header keeps four 32-bit words");

inline constexpr uint32_t kMemCheckConstant = 0xC0DECAFEu;

// The check word of a header at `headerAddress`. Code that allocates a fixed
// size may fold the size into the constant (for 64 bytes: 0xC0DECABE); the
// result is the same.
constexpr uint32_t MemCheckWord(uint32_t ownerWord, uintptr_t headerAddress, uint32_t size) {
  return ownerWord ^ static_cast<uint32_t>(headerAddress) ^ size ^ kMemCheckConstant;
}
