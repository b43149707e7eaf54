#pragma once
// The effect settings slots: up to 32 keyed slots, each holding a reference
// to a reference-counted settings object of the effects. The effects fill the
// slots while a level loads, apply them, and the inter-state teardown empties
// the table. The table looks at nothing in a slot beyond its key and its
// settings reference; the effects own the rest.
//
// One static instance, reached through Get, lives for the whole run; the
// settings objects it refers to live in engine memory and are released by
// Clear before every engine-heap reset.
#include <cstdint>

class VornUnknown;

struct SettingsSlot {
  uint32_t key = 0;                   // name hash
  VornUnknown* settings = nullptr;    // one reference held by the slot
};

class CSettingsSlotTable {
 public:
  static constexpr uint32_t kSlotCount = 32;

  static CSettingsSlotTable& Get();

  // When a slot is free, the next one takes the key and the count rises;
  // returns the key, or kSlotCount when the table is full (Count and IsFull
  // tell a full table from a key that equals kSlotCount).
  uint32_t Add(uint32_t key);
  // The same, answering with the slot taken (null when full).
  SettingsSlot* AddSlot(uint32_t key);
  // The first used slot with the key, or null.
  SettingsSlot* Find(uint32_t key);
  // Makes slot `index` current; an index of kSlotCount or more keeps the current one.
  void Select(uint32_t index);
  SettingsSlot& Current() { return slots_[current_]; }
  uint32_t CurrentIndex() const { return current_; }
  // Applies every used slot in order (the effects' ApplySettingsSlot).
  void ApplyAll();
  // Teardown: drops every used slot's reference (an object whose count
  // reaches 0 is destroyed), count 0, then empties the volumetric-particle
  // settings and the further effects word (EffectsSettingsWord).
  void Clear();

  uint32_t Count() const { return count_; }
  bool IsFull() const { return count_ >= kSlotCount; }
  SettingsSlot& Slot(uint32_t index) { return slots_[index % kSlotCount]; }

 private:
  CSettingsSlotTable() = default;

  uint32_t count_ = 0;
  SettingsSlot slots_[kSlotCount];
  uint32_t current_ = 0;
};
