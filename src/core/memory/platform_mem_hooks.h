#pragma once
// Memory of the platform's own components (system, network and online
// libraries, the voice engine and codec, graphics and audio glue), routed by
// the attribute word each request carries:
//
//   object type bits 0-12 | allocator id bits 16-23 | clear bit 30 | physical bit 31
//
// PlatformMemAlloc, first matching case:
//  1. voice busy, object type 36, allocator id 0x89, 1024 bytes or more: the
//     game's platform heap, address tracked;
//  2. private region exists and allocator id 0x88, 0x89 or 0x8A: the 256 KB
//     private heap (null when it is full; never passed on);
//  3. engine heap exists and the physical bit is clear: the game's platform heap;
//  4. otherwise the host's own allocator.
// Bit 30 clears the block. A request served by the game's heaps returns null
// when they are full (no fatal stop).
//
// The game's platform heap is a heap of its own, never reset: platform
// components (network sessions, a voice session running from the lobby into a
// game) live across changes of application state, so their blocks must survive
// CMemoryManager::ResetHeap. The routing conditions are unchanged (case 3 still
// waits for the engine heap), and its memory is counted with the game's.
//
// Frees and size queries go by who owns the address, not by the attributes
// alone: a block is given back to the heap that holds it (tracked, private
// region, platform heap) and anything else to the host's allocator, so a block
// that changed routing between its allocation and its release (made before the
// region or heap existed) never lands in the wrong heap.
//
// The hooks run on the platform components' threads; one lock serialises them.
// They never touch the engine heap or the pools, which belong to the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr uint32_t kPlatformAttrTypeMask = 0x1FFFu;
inline constexpr uint32_t kPlatformAttrClear = 1u << 30;
inline constexpr uint32_t kPlatformAttrPhysical = 1u << 31;
inline constexpr uint32_t kVoiceObjectType = 36;
inline constexpr uint32_t kVoiceAllocatorId = 0x89;
inline constexpr size_t kVoiceTrackedMinSize = 1024;
inline constexpr size_t kPrivateRegionBytes = 0x40000;
// Address range reserved for the game's platform heap.
inline constexpr size_t kPlatformHeapReserve = size_t{256} << 20;

constexpr uint32_t PlatformAttrType(uint32_t attributes) { return attributes & kPlatformAttrTypeMask; }
constexpr uint32_t PlatformAttrAllocatorId(uint32_t attributes) { return (attributes >> 16) & 0xFFu; }
constexpr uint32_t MakePlatformAttributes(uint32_t type, uint32_t allocatorId, bool clear = false,
                                          bool physical = false) {
  return (type & kPlatformAttrTypeMask) | ((allocatorId & 0xFFu) << 16) | (clear ? kPlatformAttrClear : 0u) |
         (physical ? kPlatformAttrPhysical : 0u);
}

// One set of hooks with its private region, platform heap and tracked blocks.
// The program uses the process-wide set behind the free functions below; tests
// build sets of their own.
class CPlatformMemory {
 public:
  CPlatformMemory();
  ~CPlatformMemory();
  CPlatformMemory(const CPlatformMemory&) = delete;
  CPlatformMemory& operator=(const CPlatformMemory&) = delete;

  void* Alloc(size_t size, uint32_t attributes);
  void Free(void* address, uint32_t attributes);
  size_t Size(void* address, uint32_t attributes);
  void* CodecAlloc(size_t size);
  void CodecFree(void* address);
  // Commits the 256 KB private region; a second call does nothing. False when
  // the host refuses the memory.
  bool CreatePrivateRegion();

  bool PrivateRegionExists() const;
  bool InPrivateRegion(const void* address) const;
  bool InPlatformHeap(const void* address) const;
  bool IsTracked(const void* address) const;
  size_t TrackedCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The process-wide hooks.
CPlatformMemory& PlatformMemory();

void* PlatformMemAlloc(size_t size, uint32_t attributes);
void PlatformMemFree(void* address, uint32_t attributes);
// Usable size of a block; 0 for null and for a private-heap address not in use.
size_t PlatformMemSize(void* address, uint32_t attributes);
// The voice codec's pair: the private heap once the region exists, else the
// host's process heap.
void* CodecMemAlloc(size_t size);
void CodecMemFree(void* address);
void CreatePrivateHeapRegion();
