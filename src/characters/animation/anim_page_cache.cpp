/*
 * Moves committed pages between one shared pool and the slots of single tracks, so decoded
 * animation data stays within a fixed budget. MapBlock takes pages off the pool's tail and evicts
 * the slot with the highest age when pages or slots run out; ReleaseSlot puts them back at the
 * tail. Construct must succeed before a track can be mapped, and the ages only mean something if
 * AgeSlots runs regularly. Slots and tracks refer to each other, so a track must be released here
 * before its own memory is freed.
 */
#include "characters/animation/anim_page_cache.h"

#include "characters/animation/anim_store.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "platform/vm/virtual_memory.h"

CAnimPageCache& CAnimPageCache::Get() {
  static CAnimPageCache cache;
  return cache;
}

// Keeps both ranges or neither, so testing reserved_slots_ alone tells a later call that both
// exist. The slots span 128 * 128 KB = 16 MB of addresses.
bool CAnimPageCache::ReserveRanges() {
  if (reserved_slots_ != nullptr) return true;
  auto* slots = static_cast<uint8_t*>(platform::vm::Reserve(size_t{kSlots} * kSlotBytes));
  auto* pool = static_cast<uint8_t*>(platform::vm::Reserve(kPoolBytes));
  if (slots == nullptr || pool == nullptr) {
    if (slots != nullptr) platform::vm::Release(slots, size_t{kSlots} * kSlotBytes);
    if (pool != nullptr) platform::vm::Release(pool, kPoolBytes);
    LOG_ERROR("anim", "the animation page cache cannot reserve its address ranges");
    return false;
  }
  reserved_slots_ = slots;
  reserved_pool_ = pool;
  return true;
}

void CAnimPageCache::Construct() {
  TraceCall("CAnimPageCache::CAnimPageCache");
  if (pool_ != nullptr) Shutdown();
  scratch_open_ = false;
  scratch_used_ = 0;
  // On failure pool_ stays null, which makes MapBlock map nothing and ScratchAlloc return null.
  if (!ReserveRanges() || !platform::vm::Commit(reserved_pool_, kPoolBytes)) return;
  pool_ = reserved_pool_;
  pool_committed_ = kPoolBytes;
  for (int i = 0; i < kSlots; ++i) {
    slots_[i] = Slot{};
    slots_[i].base = reserved_slots_ + size_t{kSlotBytes} * static_cast<size_t>(i);
    slots_[i].next = i + 1 < kSlots ? i + 1 : -1;
  }
  free_head_ = 0;
}

void CAnimPageCache::MapBlock(TrackRt* track) {
  if (track == nullptr || track->missing) return;
  if (!(track->flags & (kTrackInterleaved | kTrackDeflated))) return;  // used in place
  // A track that is already resident gets its age reset too, so calling this on every use is what
  // keeps it from being evicted.
  if (track->slot != kTrackNotResident && track->slot < kSlots) slots_[track->slot].age = 0;
  if (track->resident != nullptr) return;
  // The pool is lent out: mapping now would take back borrowed pages.
  if (pool_ == nullptr || scratch_open_) return;
  // Rounds up to whole pages: 5000 bytes become 8192, and a full pool drops from 524288 to 516096
  // committed bytes.
  const uint32_t size = (track->unpacked_size + kPageBytes - 1) / kPageBytes * kPageBytes;
  if (size > kSlotBytes || size > kPoolBytes) {
    AnimSet::RefuseTrack(track, "its unpacked size is above 128 KB");
    return;
  }
  // Each pass frees one slot with its pages, until there is both a free slot and enough pool.
  while (free_head_ < 0 || size > pool_committed_) {
    int oldest = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (slots_[i].owner != nullptr && (oldest < 0 || slots_[i].age > slots_[oldest].age)) oldest = i;
    }
    if (oldest < 0) return;  // nothing left to evict
    ReleaseSlot(oldest);
  }
  const int index = free_head_;
  Slot& slot = slots_[index];
  pool_committed_ -= size;
  // The pool gives up its tail before the slot commits, so the total does not rise above the
  // budget. If the slot's commit fails, the tail is committed again and the slot is still at the
  // head of the free list.
  platform::vm::Decommit(pool_ + pool_committed_, size);
  if (!platform::vm::Commit(slot.base, size)) {
    platform::vm::Commit(pool_ + pool_committed_, size);
    pool_committed_ += size;
    return;
  }
  free_head_ = slot.next;
  slot.next = -1;
  slot.committed = size;
  slot.owner = track;
  slot.age = 0;
  track->slot = static_cast<uint8_t>(index);
  if (!AnimTrack::Decode(track, slot.base)) ReleaseSlot(index);
}

void CAnimPageCache::AgeSlots() {
  TraceCall("CAnimPageCache::AgeSlots");
  for (Slot& slot : slots_) {
    if (slot.owner != nullptr) ++slot.age;
  }
}

void CAnimPageCache::ReleaseSlot(int index) {
  if (index < 0 || index >= kSlots) return;
  Slot& slot = slots_[index];
  // A slot that is already free must stop here: linking it a second time would corrupt the free
  // list.
  if (slot.owner == nullptr && slot.committed == 0) return;
  platform::vm::Decommit(slot.base, kSlotBytes);
  if (slot.committed != 0) {
    platform::vm::Commit(pool_ + pool_committed_, slot.committed);
    pool_committed_ += slot.committed;
  }
  slot.next = free_head_;
  free_head_ = index;
  slot.committed = 0;
  slot.age = 0;
  if (slot.owner != nullptr) {
    slot.owner->slot = kTrackNotResident;
    slot.owner->resident = nullptr;
  }
  slot.owner = nullptr;
}

void CAnimPageCache::Unmap(TrackRt* track) {
  if (track == nullptr || track->slot == kTrackNotResident || track->slot >= kSlots) return;
  // The owner check keeps a track from freeing a slot that now belongs to another one.
  if (slots_[track->slot].owner == track) ReleaseSlot(track->slot);
}

void CAnimPageCache::ReleaseAll() {
  TraceCall("CAnimPageCache::ReleaseAll");
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i].owner != nullptr) ReleaseSlot(i);
  }
}

void CAnimPageCache::BeginScratch() {
  // The slots are emptied first so that their pages return to the pool and can be lent; the open
  // flag then stops MapBlock from decommitting the tail under a borrowed block.
  ReleaseAll();
  scratch_open_ = true;
  scratch_used_ = 0;
}

uint8_t* CAnimPageCache::ScratchAlloc(uint32_t bytes) {
  // The sum is made in 64 bits so that a huge request cannot wrap round and seem to fit. Blocks
  // follow each other without padding: requests for 100 and 50 bytes start at offsets 0 and 100.
  if (!scratch_open_ || pool_ == nullptr || uint64_t{scratch_used_} + bytes > pool_committed_) return nullptr;
  uint8_t* block = pool_ + scratch_used_;
  scratch_used_ += bytes;
  return block;
}

bool CAnimPageCache::ScratchContains(const void* address) const {
  const auto* p = static_cast<const uint8_t*>(address);
  return pool_ != nullptr && p >= pool_ && p < pool_ + scratch_used_;
}

void CAnimPageCache::Shutdown() {
  TraceCall("CAnimPageCache::Shutdown");
  for (Slot& slot : slots_) {
    if (slot.owner != nullptr) {
      slot.owner->resident = nullptr;
      slot.owner->slot = kTrackNotResident;
    }
    if (slot.base != nullptr && slot.committed != 0) platform::vm::Decommit(slot.base, kSlotBytes);
    pool_committed_ += slot.committed;
    slot.committed = 0;
    slot.owner = nullptr;
    slot.age = 0;
    slot.next = -1;
  }
  // The address ranges stay reserved, so the next Construct only has to commit the pool and relink
  // the slots.
  if (pool_ != nullptr) platform::vm::Decommit(pool_, kPoolBytes);
  pool_ = nullptr;
  pool_committed_ = 0;
  free_head_ = -1;
  scratch_open_ = false;
  scratch_used_ = 0;
}

void CAnimPageCache::Reset() {
  TraceCall("CAnimPageCache::Reset");
  Shutdown();
}

int CAnimPageCache::OwnedSlots() const {
  int owned = 0;
  for (const Slot& slot : slots_) owned += slot.owner != nullptr ? 1 : 0;
  return owned;
}

uint32_t CAnimPageCache::CommittedTotal() const {
  uint32_t total = pool_committed_;
  for (const Slot& slot : slots_) total += slot.committed;
  return total;
}
