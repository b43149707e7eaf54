/*
 * Serves memory requests from three sources: a small region committed up front, a large range
 * committed as it grows, and the system heap. Allocation picks the source from the attribute word,
 * the size, the voice state and which heaps exist at that moment. Release and size queries ignore
 * the attributes and ask each heap whether the address lies in its area. One mutex guards both
 * heaps and the tracked set, and the free functions forward to a single process-wide instance.
 */
#include "core/memory/platform_mem_hooks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "core/debug/log.h"
#include "core/memory/memory_manager.h"
#include "core/memory/region_heap.h"
#include "core/memory/voice_busy.h"
#include "platform/vm/system_heap.h"
#include "platform/vm/virtual_memory.h"

namespace {

bool IsPrivateId(uint32_t attributes) {
  const uint32_t id = PlatformAttrAllocatorId(attributes);
  return id == 0x88 || id == 0x89 || id == 0x8A;
}

bool IsVoiceRule(uint32_t attributes) {
  // A word that passes here also passes IsPrivateId, since the id is 0x89. For example, 0x00890024
  // gives type 0x24, which is 36, and id 0x89.
  return PlatformAttrType(attributes) == kVoiceObjectType && PlatformAttrAllocatorId(attributes) == kVoiceAllocatorId;
}

bool EngineHeapExists() { return CMemoryManager::Get().HeapExists(); }

}  // namespace

// The methods in here take no lock because their callers already hold it. std::mutex is not
// recursive, so they must not call the public methods of CPlatformMemory.
struct CPlatformMemory::State {
  mutable std::mutex lock;
  void* regionBase = nullptr;
  CRegionHeap privateHeap;
  void* platformBase = nullptr;
  CRegionHeap platformHeap;
  // Blocks served under the voice rule. Nodes come from the system heap, so
  // the set survives every engine-heap reset.
  std::set<uintptr_t> tracked;

  // Reserves the platform heap's range on first use.
  CRegionHeap* PlatformHeap() {
    if (platformBase == nullptr) {
      platformBase = platform::vm::Reserve(kPlatformHeapReserve);
      if (platformBase == nullptr || !platformHeap.Init(platformBase, kPlatformHeapReserve, true)) {
        LOG_ERROR(logcat::kCore, "platform memory: no address range for the platform heap");
        platform::vm::Release(platformBase, kPlatformHeapReserve);
        // Back to null after a failure, so the next request tries the reservation again.
        platformBase = nullptr;
        return nullptr;
      }
    }
    return &platformHeap;
  }

  void* FromPlatformHeap(size_t size) {
    CRegionHeap* heap = PlatformHeap();
    return heap != nullptr ? heap->Alloc(size) : nullptr;
  }

  // Gives an untracked block back to whichever heap holds it.
  void FreeByOwner(void* address) {
    if (address == nullptr) return;
    if (privateHeap.Contains(address)) {
      // A refusal means no live block starts here, for example after a second free. The address
      // still lies in this heap's area, so it must not go on to the system heap.
      if (!privateHeap.Free(address)) LOG_WARN(logcat::kCore, "platform memory: private-heap free of %p refused", address);
      return;
    }
    if (platformHeap.Contains(address)) {
      if (!platformHeap.Free(address)) LOG_WARN(logcat::kCore, "platform memory: platform-heap free of %p refused", address);
      return;
    }
    platform::SystemHeapFree(address);
  }

  size_t SizeByOwner(void* address) const {
    if (address == nullptr) return 0;
    // The two heaps answer differently. A 100-byte request held in a 128-byte chunk reports 112
    // here, the chunk less its 16-byte head, while the platform heap reports the 100 asked for.
    if (privateHeap.Contains(address)) return privateHeap.UsableSize(address);
    if (platformHeap.Contains(address)) {
      const size_t size = platformHeap.BlockSize(address);
      return size == CRegionHeap::kUnknownSize ? 0 : size;
    }
    return platform::SystemHeapSize(address);
  }
};

CPlatformMemory::CPlatformMemory() : state_(std::make_unique<State>()) {}

CPlatformMemory::~CPlatformMemory() {
  platform::vm::Release(state_->regionBase, kPrivateRegionBytes);
  platform::vm::Release(state_->platformBase, kPlatformHeapReserve);
}

bool CPlatformMemory::CreatePrivateRegion() {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->regionBase != nullptr) return true;
  void* base = platform::vm::Reserve(kPrivateRegionBytes);
  if (base == nullptr) return false;
  // The commit comes first because Init writes its bitmap at the start of the range. That bitmap
  // takes 2048 bytes (262144 / 16 granules, 8 per byte), which leaves 260096 for chunks.
  if (!platform::vm::Commit(base, kPrivateRegionBytes) || !state_->privateHeap.Init(base, kPrivateRegionBytes, false)) {
    platform::vm::Release(base, kPrivateRegionBytes);
    return false;
  }
  state_->regionBase = base;
  return true;
}

void* CPlatformMemory::Alloc(size_t size, uint32_t attributes) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  void* block = nullptr;
  // This test comes first because voice-rule requests also carry a private id. With 0x00890024 and
  // the voice busy, 2048 bytes go to the platform heap, while 512 bytes fall to the next case if
  // the region exists. The chosen branch is final: its null is returned without trying another
  // heap.
  if (IsVoiceBusy() && IsVoiceRule(attributes) && size >= kVoiceTrackedMinSize) {
    block = s.FromPlatformHeap(size);
    if (block != nullptr) s.tracked.insert(reinterpret_cast<uintptr_t>(block));
  } else if (s.regionBase != nullptr && IsPrivateId(attributes)) {
    block = s.privateHeap.Alloc(size);
  } else if (EngineHeapExists() && !(attributes & kPlatformAttrPhysical)) {
    block = s.FromPlatformHeap(size);
  } else {
    // The host's allocator with the same request: the attributes still hold,
    // so a block asked for cleared comes back cleared.
    block = platform::SystemHeapAlloc(size);
  }
  // Needed for the region heaps as well, since they hand out reused chunks with old contents. The
  // requested bytes are cleared, not the rounding behind them.
  if (block != nullptr && (attributes & kPlatformAttrClear)) std::memset(block, 0, size);
  return block;
}

void CPlatformMemory::Free(void* address, uint32_t) {
  if (address == nullptr) return;
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  // A freed address is no longer tracked, whatever attributes its release carries.
  s.tracked.erase(reinterpret_cast<uintptr_t>(address));
  s.FreeByOwner(address);
}

size_t CPlatformMemory::Size(void* address, uint32_t) {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->SizeByOwner(address);
}

void* CPlatformMemory::CodecAlloc(size_t size) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->regionBase != nullptr) return state_->privateHeap.Alloc(size);
  return platform::SystemHeapAlloc(size);
}

void CPlatformMemory::CodecFree(void* address) {
  if (address == nullptr) return;
  std::lock_guard<std::mutex> guard(state_->lock);
  // A block taken from the system heap before the region existed still goes back there, since its
  // address lies in neither heap's area.
  state_->FreeByOwner(address);
}

bool CPlatformMemory::PrivateRegionExists() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->regionBase != nullptr;
}

bool CPlatformMemory::InPrivateRegion(const void* address) const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->privateHeap.Contains(address);
}

bool CPlatformMemory::InPlatformHeap(const void* address) const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->platformHeap.Contains(address);
}

bool CPlatformMemory::IsTracked(const void* address) const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->tracked.count(reinterpret_cast<uintptr_t>(address)) != 0;
}

size_t CPlatformMemory::TrackedCount() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->tracked.size();
}

CPlatformMemory& PlatformMemory() {
  // Never destroyed: platform components may free memory from late static
  // destructors or their own threads while the program exits.
  alignas(CPlatformMemory) static unsigned char storage[sizeof(CPlatformMemory)];
  // A local static is initialised once even when several threads make the first call together.
  static CPlatformMemory* const hooks = new (storage) CPlatformMemory();
  return *hooks;
}

void* PlatformMemAlloc(size_t size, uint32_t attributes) { return PlatformMemory().Alloc(size, attributes); }

void PlatformMemFree(void* address, uint32_t attributes) { PlatformMemory().Free(address, attributes); }

size_t PlatformMemSize(void* address, uint32_t attributes) { return PlatformMemory().Size(address, attributes); }

void* CodecMemAlloc(size_t size) { return PlatformMemory().CodecAlloc(size); }

void CodecMemFree(void* address) { PlatformMemory().CodecFree(address); }

void CreatePrivateHeapRegion() {
  // Failure is not fatal: regionBase stays null, private ids fall through to the later cases, and
  // another call may try again.
  if (!PlatformMemory().CreatePrivateRegion()) {
    LOG_ERROR(logcat::kCore, "platform memory: the private heap region could not be committed");
  }
}
