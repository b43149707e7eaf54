/*
 * Serves the kit's blocks from the hooks or the runtime heap and counts them. KitAlloc puts a
 * header before the caller's memory that records the size, the class, the release function and
 * which counters the block entered; KitFree works from that record, so the hooks may change while
 * blocks are held. ReferencedObject builds on this: operator new notes the block, the constructor
 * picks up its size, and the last RemoveReference deletes the object.
 */
#include "platform/physics/kit_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_error_report.h"

namespace kit {
namespace {

// Every kit block starts with this header (16 bytes, so blocks keep the
// 16-byte alignment of the hooks that serve them).
struct BlockHeader {
  uint16_t magic;
  uint8_t flags;
  uint8_t memClass;
  // The bytes asked for, without the header.
  uint32_t size;
  RawReleaseFunction release;
};
static_assert(sizeof(BlockHeader) == 16, "kit blocks keep 16-byte alignment");

constexpr uint16_t kBlockMagic = 0x4B42;  // "BK"
constexpr uint8_t kFlagHooked = 1;        // served by the hooks, counted as outstanding
constexpr uint8_t kFlagManaged = 2;       // counted by the memory manager

void* RuntimeAlloc(size_t size) { return std::malloc(size); }
void RuntimeRelease(void* block) { std::free(block); }

struct MemoryState {
  RawAllocFunction allocate = nullptr;
  RawReleaseFunction release = nullptr;
  size_t hookBlocks = 0;
  size_t hookBytes = 0;
  MemoryManager* manager = nullptr;
  void* workingArea = nullptr;
  size_t workingAreaSize = 0;
};

// A local static is built at first use, so allocations made while other static objects are being
// constructed find it ready.
MemoryState& State() {
  static MemoryState state;
  return state;
}

[[noreturn]] void OutOfMemory(size_t size) {
  std::fprintf(stderr, "physics kit: out of memory (%zu bytes)\n", size);
  std::abort();
}

void* LibraryAlloc(size_t size) { return KitAlloc(size, kMemClassLibrary); }
void LibraryFree(void* block) { KitFree(block, kMemClassLibrary); }

// The object being built by ReferencedObject::operator new, so that its
// constructor can record its size.
void* g_pending_object = nullptr;
size_t g_pending_size = 0;

}  // namespace

void InstallLibraryAllocator() {
  // The initializer of a static runs once, so repeated calls do not install again.
  static const bool installed = (btAlignedAllocSetCustom(&LibraryAlloc, &LibraryFree), true);
  (void)installed;
}

namespace {
// The library's allocations go through the kit from the start of the program.
const bool g_library_allocator_installed = (InstallLibraryAllocator(), true);
}  // namespace

void SetMemoryHooks(RawAllocFunction allocate, RawReleaseFunction release) {
  MemoryState& s = State();
  // The two are set together or null together, which lets KitAlloc test allocate alone.
  if (allocate == nullptr || release == nullptr) {
    s.allocate = nullptr;
    s.release = nullptr;
  } else {
    s.allocate = allocate;
    s.release = release;
  }
}

bool MemoryHooksSet() { return State().allocate != nullptr; }
size_t HookBlocksOutstanding() { return State().hookBlocks; }
size_t HookBytesOutstanding() { return State().hookBytes; }

MemoryManager::MemoryManager() {
  std::memset(blocks_, 0, sizeof blocks_);
  std::memset(bytes_, 0, sizeof bytes_);
}

void MemoryManager::Count(size_t size, int memClass, bool allocated) {
  const int c = memClass >= 0 && memClass < kMemClassCount ? memClass : 0;
  if (allocated) {
    ++blocks_[c];
    bytes_[c] += size;
  } else {
    // A block counted by one manager may be released under another, so the counts stop at zero
    // instead of wrapping: releasing 64 bytes with 48 on record leaves 0.
    if (blocks_[c] > 0) --blocks_[c];
    bytes_[c] -= size <= bytes_[c] ? size : bytes_[c];
  }
}

size_t MemoryManager::BlocksInUse(int memClass) const {
  return memClass >= 0 && memClass < kMemClassCount ? blocks_[memClass] : 0;
}
size_t MemoryManager::BytesInUse(int memClass) const {
  return memClass >= 0 && memClass < kMemClassCount ? bytes_[memClass] : 0;
}
size_t MemoryManager::TotalBlocksInUse() const {
  size_t total = 0;
  for (size_t b : blocks_) total += b;
  return total;
}

void* KitAlloc(size_t size, int memClass) {
  MemoryState& s = State();
  // The size must fit the header's 32-bit field, and adding the header must not wrap where size_t
  // has 32 bits.
  if (size > 0xFFFFFFFFu - sizeof(BlockHeader)) OutOfMemory(size);
  const bool hooked = s.allocate != nullptr;
  RawAllocFunction allocate = hooked ? s.allocate : &RuntimeAlloc;
  void* raw = allocate(size + sizeof(BlockHeader));
  if (raw == nullptr) OutOfMemory(size);
  BlockHeader* header = static_cast<BlockHeader*>(raw);
  header->magic = kBlockMagic;
  header->flags =
      static_cast<uint8_t>((hooked ? kFlagHooked : 0) | (s.manager != nullptr ? kFlagManaged : 0));
  header->memClass = static_cast<uint8_t>(memClass >= 0 && memClass < kMemClassCount ? memClass : 0);
  header->size = static_cast<uint32_t>(size);
  header->release = hooked ? s.release : &RuntimeRelease;
  if (hooked) {
    ++s.hookBlocks;
    s.hookBytes += size;
  }
  if (s.manager != nullptr) s.manager->Count(size, header->memClass, true);
  return header + 1;
}

// The class argument is ignored; the header holds the class the block was counted under.
void KitFree(void* block, int) {
  if (block == nullptr) return;
  MemoryState& s = State();
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->magic != kBlockMagic) {
    std::fprintf(stderr, "physics kit: release of a block that is not the kit's\n");
    std::abort();
  }
  if ((header->flags & kFlagHooked) != 0) {
    if (s.hookBlocks > 0) --s.hookBlocks;
    s.hookBytes -= header->size <= s.hookBytes ? header->size : s.hookBytes;
  }
  if ((header->flags & kFlagManaged) != 0 && s.manager != nullptr)
    s.manager->Count(header->size, header->memClass, false);
  // Cleared before the call, since the memory is no longer the kit's once the release function has
  // it.
  header->magic = 0;
  header->release(header);
}

void SetWorkingArea(void* block, size_t size) {
  State().workingArea = block;
  State().workingAreaSize = block != nullptr ? size : 0;
}
void* GetWorkingArea() { return State().workingArea; }
size_t GetWorkingAreaSize() { return State().workingAreaSize; }

// The base system's manager (kit_error_report.cpp installs it).
void InstallMemoryManager(MemoryManager* manager) { State().manager = manager; }
MemoryManager* GetMemoryManager() { return State().manager; }

ReferencedObject::ReferencedObject() : memSize_(0), refCount_(1) {
  // Matches only when the constructor runs at the start of the block operator new last returned;
  // an object on the stack or placed elsewhere keeps size 0. No other kit object may be made with
  // new between the two steps, or the note is overwritten.
  if (g_pending_object == this) {
    // Larger objects are recorded as 65535; RemoveReference only asks whether the size is 0.
    memSize_ = static_cast<uint16_t>(g_pending_size <= 0xFFFF ? g_pending_size : 0xFFFF);
    g_pending_object = nullptr;
  }
}

ReferencedObject::~ReferencedObject() = default;

void ReferencedObject::AddReference() {
  // The count stays full, because wrapping to 0 would make a held object look released.
  if (refCount_ == 0xFFFF) {
    Report(CKitErrorReport::kError, kReportReferenceCount, "reference count full", __FILE__, __LINE__);
    return;
  }
  ++refCount_;
}

void ReferencedObject::RemoveReference() {
  if (refCount_ == 0) {
    Report(CKitErrorReport::kError, kReportReferenceCount, "reference released twice", __FILE__, __LINE__);
    return;
  }
  // An object with size 0 is left alone at count 0, and a further release is reported above.
  // Otherwise the virtual destructor runs and operator delete passes the block to KitFree.
  if (--refCount_ == 0 && memSize_ != 0) delete this;
}

void* ReferencedObject::operator new(size_t size) {
  void* block = KitAlloc(size, kMemClassObjects);
  g_pending_object = block;
  g_pending_size = size;
  return block;
}

void ReferencedObject::operator delete(void* block) { KitFree(block, kMemClassObjects); }

}  // namespace kit
