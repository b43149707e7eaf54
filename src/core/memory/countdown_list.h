#pragma once
// A list of timed text entries, stepped once per game frame. An entry goes
// when its time runs out; while more than ten entries remain, the one with
// the least time left is marked at each step and goes at the next, so the
// list is trimmed towards ten entries.
//
// One static instance, reached through Get. Entries are allocated with
// MemAlloc; the level teardown clears the list before the engine heap is
// reset.
#include <cstdint>

#include "core/containers/list.h"

struct CountdownEntry {
  static constexpr uint32_t kTextBytes = 128;
  static constexpr uint32_t kNoId = 0xFFFFFFFFu;
  static constexpr uint32_t kFlagGiven = 0x1;   // bit 0, given by the adder
  static constexpr uint32_t kFlagRemove = 0x2;  // remove at the next step

  char text[kTextBytes] = {};
  uint32_t id = kNoId;
  float remaining = 0.0f;  // seconds
  uint32_t value = 0;
  uint32_t flags = 0;
};

// The countdown list's list of entries: the engine's element list over a
// 144-byte entry, whose erase hands back the element after the one erased.
using CTimedList = CList<CountdownEntry>;
static_assert(sizeof(CountdownEntry) == 144);

class CCountdownList {
 public:
  static constexpr int32_t kTrimCount = 10;

  static CCountdownList& Get();

  // Appends an entry; `id` may be CountdownEntry::kNoId. The text is copied
  // and always terminated (at most 127 characters are kept); a null text is
  // empty. Only bit 0 of `flag` is taken.
  CountdownEntry& Add(uint32_t id, const char* text, float seconds, uint32_t value, uint32_t flag);
  // One step of `elapsed` seconds (see the file comment).
  void Update(float elapsed);
  // Removes every entry.
  void Clear();

  int32_t Count() const { return entries_.Count(); }
  CTimedList& Entries() { return entries_; }
  uint32_t Id() const { return id_; }

  CCountdownList();
  CCountdownList(const CCountdownList&) = delete;
  CCountdownList& operator=(const CCountdownList&) = delete;

 private:
  uint32_t id_ = 0;
  CTimedList entries_;
};
