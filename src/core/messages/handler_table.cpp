/*
 * Finds the handler for a {receiver, type} pair by hashing it to a home slot and walking forward,
 * wrapping with mask_, until the key or an empty slot turns up. Init has to succeed before
 * anything can be stored, and it places the slots inside the caller's block. Lookups rely on one
 * invariant: no empty slot lies between an entry's home and its position.
 */
#include "core/messages/handler_table.h"

#include <cstdint>
#include <new>

size_t CHandlerTable::BytesFor(uint32_t entries) {
  // 1536 entries give p = 2048 and so 32768 bytes.
  uint32_t n = entries < 4 ? 4 : (entries > 0x1000000u ? 0x1000000u : entries);
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<size_t>(p) * sizeof(Slot);
}

bool CHandlerTable::Init(void* block, size_t bytes) {
  Forget();
  if (!block) return false;
  // Slots hold pointers: start at the first suitably aligned byte.
  const auto address = reinterpret_cast<uintptr_t>(block);
  // With 8-byte alignment, an address ending 3 past a boundary skips 5 bytes; the outer modulo
  // turns 8 into 0 for an aligned one.
  const size_t skip = (alignof(Slot) - address % alignof(Slot)) % alignof(Slot);
  if (bytes < skip) return false;
  size_t usable = bytes - skip;
  if (usable > 0x10000000u) usable = 0x10000000u;
  const size_t fit = usable / sizeof(Slot);
  if (fit < 4) return false;
  uint32_t capacity = 1;
  while (static_cast<size_t>(capacity) * 2 <= fit) capacity <<= 1;
  block_ = block;
  slots_ = new (static_cast<uint8_t*>(block) + skip) Slot[capacity];
  mask_ = capacity - 1;
  for (uint32_t i = 0; i < capacity; ++i) slots_[i] = Slot{0, 0, nullptr};
  count_ = 0;
  return true;
}

void CHandlerTable::Forget() {
  block_ = nullptr;
  slots_ = nullptr;
  mask_ = 0;
  count_ = 0;
}

int CHandlerTable::FindIndex(uint32_t receiver, uint32_t type) const {
  if (!slots_) return -1;
  for (uint32_t i = Home(receiver, type);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (!slot.handler) return -1;
    if (slot.receiver == receiver && slot.type == type) return static_cast<int>(i);
  }
}

bool CHandlerTable::Insert(uint32_t receiver, uint32_t type, CMessageHandler* handler) {
  if (!slots_ || !handler) return false;
  // The test keeps one slot empty, without which a probe for an absent key would never end: 4
  // slots take 3 entries.
  if (count_ >= mask_) return false;  // capacity - 1 reached
  for (uint32_t i = Home(receiver, type);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (!slot.handler) {
      slot = Slot{receiver, type, handler};
      ++count_;
      return true;
    }
    if (slot.receiver == receiver && slot.type == type) {
      slot.handler = handler;
      return true;
    }
  }
}

CMessageHandler* CHandlerTable::Find(uint32_t receiver, uint32_t type) const {
  const int index = FindIndex(receiver, type);
  return index < 0 ? nullptr : slots_[index].handler;
}

bool CHandlerTable::Erase(uint32_t receiver, uint32_t type, const CMessageHandler* only) {
  const int found = FindIndex(receiver, type);
  if (found < 0) return false;
  if (only && slots_[found].handler != only) return false;
  uint32_t hole = static_cast<uint32_t>(found);
  slots_[hole].handler = nullptr;
  --count_;
  // Move later entries of the probe run back so every entry stays reachable
  // from its home slot.
  for (uint32_t j = (hole + 1) & mask_; slots_[j].handler; j = (j + 1) & mask_) {
    // Example with 8 slots: {1, 0} and {9, 0} both have home 1 and sit in slots 1 and 2. Erasing
    // the first empties slot 1, so the second moves there; left in slot 2, it would be missed by a
    // probe that stops at slot 1.
    for (uint32_t k = Home(slots_[j].receiver, slots_[j].type); k != j; k = (k + 1) & mask_) {
      if (!slots_[k].handler) {
        slots_[k] = slots_[j];
        slots_[j].handler = nullptr;
        break;
      }
    }
  }
  return true;
}
