#pragma once
// The animation page cache: the decoded data of the tracks in play, within a
// budget of 512 KB of committed memory. 128 slots each reserve a 128 KB
// address range; a mapped track takes pages from the tail of the 512 KB pool
// into its slot and gives them back when it is released, so that the pool's
// committed bytes plus those of every slot are always 512 KB. The least
// recently used track is evicted when the pool runs short (ties: the lowest
// slot). While no track is resident the pool serves as scratch memory (the
// autosave's snapshot buffer); no track is mapped while the scratch is open.
//
// The address ranges are reserved once per program run, outside the engine
// heap, and survive the changes of state; the pool is committed when a
// level's animation data is set up and decommitted at its teardown.
#include <cstddef>
#include <cstdint>

struct TrackRt;

class CAnimPageCache {
 public:
  static constexpr int kSlots = 128;
  static constexpr uint32_t kSlotBytes = 0x20000;
  static constexpr uint32_t kPoolBytes = 0x80000;
  static constexpr uint32_t kPageBytes = 4096;

  struct Slot {
    uint8_t* base = nullptr;
    uint32_t committed = 0;
    int32_t next = -1;
    uint32_t age = 0;
    TrackRt* owner = nullptr;
  };

  static CAnimPageCache& Get();

  // Commits the pool and chains every slot into the free list (0 first).
  // A cache already built is shut down first.
  void Construct();
  // Makes the track's data resident (its resident address is then valid),
  // unless it is missing, the cache is not built or the scratch is open.
  void MapBlock(TrackRt* track);
  // One frame older: every slot with an owner.
  void AgeSlots();
  void Age() { AgeSlots(); }
  // Gives the slot's pages back to the pool and frees the slot.
  void ReleaseSlot(int slot);
  void Unmap(TrackRt* track);
  // Releases every slot that holds pages (before an autosave or a movie).
  void ReleaseAll();
  // Releases all slots and lends the pool out from its start.
  void BeginScratch();
  // The next `bytes` of the pool while the scratch is open and they fit its
  // committed bytes; null otherwise.
  uint8_t* ScratchAlloc(uint32_t bytes);
  bool ScratchContains(const void* address) const;
  void EndScratch() { scratch_open_ = false; }
  // Every owner loses its data, every slot and the pool are decommitted.
  void Shutdown();
  void Release() { Shutdown(); }
  // The state before construction (nothing committed, scratch closed).
  void Reset();

  bool Built() const { return pool_ != nullptr; }
  uint8_t* Pool() const { return pool_; }
  uint32_t PoolCommitted() const { return pool_committed_; }
  int32_t FreeHead() const { return free_head_; }
  const Slot& SlotAt(int i) const { return slots_[i]; }
  bool ScratchOpen() const { return scratch_open_; }
  uint32_t ScratchUsed() const { return scratch_used_; }
  int OwnedSlots() const;
  // Committed bytes of the pool and every slot (512 KB while built).
  uint32_t CommittedTotal() const;
  // Whether the address ranges could be reserved.
  bool Reserved() const { return reserved_slots_ != nullptr; }

 private:
  CAnimPageCache() = default;
  bool ReserveRanges();

  Slot slots_[kSlots];
  int32_t free_head_ = -1;
  uint8_t* pool_ = nullptr;
  uint32_t pool_committed_ = 0;
  bool scratch_open_ = false;
  uint32_t scratch_used_ = 0;
  uint8_t* reserved_slots_ = nullptr;
  uint8_t* reserved_pool_ = nullptr;
};
