#pragma once
// The dispatcher's handler table: open addressing with linear probing over a
// block the caller provides, keyed by {receiver id, type id}. Slots are 16
// bytes; one slot always stays empty so that probing ends.
#include <cstddef>
#include <cstdint>

class CMessageHandler;

class CHandlerTable {
 public:
  struct Slot {
    uint32_t receiver;
    uint32_t type;
    CMessageHandler* handler;  // null: empty slot
  };
  static_assert(sizeof(Slot) == 16, "handler table slots are 16 bytes");

  // Bytes for `entries` wanted: clamped to 4 .. 2^24, rounded up to a power of two.
  static size_t BytesFor(uint32_t entries);

  // Sets the table up over the block; false when fewer than 4 slots fit.
  bool Init(void* block, size_t bytes);
  void Forget();
  bool IsSetUp() const { return slots_ != nullptr; }
  void* Block() const { return block_; }

  // Inserts or overwrites; false when full or not set up.
  bool Insert(uint32_t receiver, uint32_t type, CMessageHandler* handler);
  CMessageHandler* Find(uint32_t receiver, uint32_t type) const;
  // Erases the key when present (and, with `only`, bound to that handler).
  bool Erase(uint32_t receiver, uint32_t type, const CMessageHandler* only = nullptr);

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return mask_ + 1; }
  const Slot& SlotAt(uint32_t index) const { return slots_[index]; }

 private:
  uint32_t Home(uint32_t receiver, uint32_t type) const { return (type * 69069u + receiver * 475559465u) & mask_; }
  int FindIndex(uint32_t receiver, uint32_t type) const;

  void* block_ = nullptr;
  Slot* slots_ = nullptr;
  uint32_t mask_ = 0;
  uint32_t count_ = 0;
};
