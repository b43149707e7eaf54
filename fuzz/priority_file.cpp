// Feeds arbitrary bytes to the priority file reader as the payload of a file
// whose signature has already been checked. A refused input leaves the table
// untouched; an accepted one writes back to the bytes it was read from.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/serial/bit_buffer.h"
#include "foundation/profile/score_records.h"

namespace {

bool SameRecord(const PriorityRecord& a, const PriorityRecord& b) {
  if (a.levelId != b.levelId || a.entryCount != b.entryCount) return false;
  for (uint32_t e = 0; e < PriorityRecord::kMaxEntries; ++e) {
    const PriorityEntry& x = a.entries[e];
    const PriorityEntry& y = b.entries[e];
    if (x.factionHash != y.factionHash || x.slotCount != y.slotCount) return false;
    for (uint32_t s = 0; s < PriorityEntry::kMaxSlots; ++s) {
      if (x.slots[s] != y.slots[s]) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto payload = static_cast<uint32_t>(size);

  static PriorityRecord table[kMaxPriorityRecords];
  static PriorityRecord before[kMaxPriorityRecords];
  for (uint32_t r = 0; r < kMaxPriorityRecords; ++r) {
    table[r] = PriorityRecord{};
    table[r].levelId = 0xA5A5A5A5u ^ r;
    before[r] = table[r];
  }
  uint32_t count = 0xDEADu;

  CBitBuffer stream(bytes.get(), size, false);
  if (!ReadPriorityRecords(stream, payload, table, &count)) {
    if (count != 0xDEADu) __builtin_trap();
    for (uint32_t r = 0; r < kMaxPriorityRecords; ++r) {
      if (!SameRecord(table[r], before[r])) __builtin_trap();
    }
    return 0;
  }
  if (count > kMaxPriorityRecords) __builtin_trap();
  const uint32_t consumed = stream.GetPosition() / 8;
  if (consumed > payload) __builtin_trap();

  // The records write back to exactly the bytes they were read from, and
  // read again to the same table.
  CBitBuffer out(kPriorityFileCapacity);
  if (!WritePriorityRecords(out, table, count)) __builtin_trap();
  if (out.GetPosition() / 8 != consumed || std::memcmp(out.Data(), bytes.get(), consumed) != 0)
    __builtin_trap();
  static PriorityRecord again[kMaxPriorityRecords];
  uint32_t againCount = 0;
  out.SetPosition(0);
  if (!ReadPriorityRecords(out, consumed, again, &againCount) || againCount != count) __builtin_trap();
  for (uint32_t r = 0; r < kMaxPriorityRecords; ++r) {
    if (!SameRecord(table[r], again[r])) __builtin_trap();
  }
  return 0;
}
