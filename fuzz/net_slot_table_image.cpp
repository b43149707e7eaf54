// Reads untrusted bytes as an 880-byte slot table image (shorter input is
// padded with zeros), as packets 3 and 5 and the recordings carry it: the
// validator, then the table built from it. A table the validator takes keeps
// its invariants; a refused one is empty.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "net/slot_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  uint8_t image[CNetSlotTable::kBytes] = {};
  std::memcpy(image, data, size < sizeof image ? size : sizeof image);
  const char* fault = SlotTableImageFault(image, sizeof image);
  CNetSlotTable table(image);
  table.Init();
  if (fault != nullptr && table.PlayerCount() != 0) __builtin_trap();
  int used = 0;
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) {
    const NetPlayerSlot& slot = table.slots[i];
    if (!slot.IsUsed()) continue;
    ++used;
    if (slot.slot_index != i || slot.IsLocal() || slot.name[NetPlayerSlot::kNameBytes - 1] != '\0') __builtin_trap();
  }
  if (used != table.PlayerCount()) __builtin_trap();
  if (used > 0 && table.GetHostSlot() == nullptr) __builtin_trap();
  for (int k = 0; k < table.PlayerCount(); ++k)
    if (table.GetNthUsed(k) == nullptr) __builtin_trap();
  uint8_t again[CNetSlotTable::kBytes];
  table.WriteImage(again);
  if (SlotTableImageFault(again, sizeof again) != nullptr && used > 0) __builtin_trap();
  return 0;
}
