// Feeds arbitrary bytes to the roster's snapshot read (pass 1, the records,
// then pass 3, their slots and units) against a level of two faction slots:
// a read that does not fit is refused, and whatever it read keeps the
// records' rules (at most 8 records, names ended, at most 33 slots each,
// every slot an existing one and listed once).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CFactionManager& factions = CFactionManager::Get();
  factions.Reset();
  factions.CreateSlot(10, CList<uint32_t>{}, true, false, 0, 0, 3);
  factions.CreateSlot(20, CList<uint32_t>{}, true, false, 0, 0, -1);
  CPlayerManager& roster = CPlayerManager::Get();
  roster.Reset();
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (roster.SerializeRoster(stream, 1) && roster.SerializeRoster(stream, 3)) {
    if (roster.records.size() > 8) __builtin_trap();
    for (const CPlayerRecord* record : roster.records) {
      if (record == nullptr || record->name[CPlayerRecord::kNameChars - 1] != 0) __builtin_trap();
      if (record->slots.size() > CLevelSlotList::kMaxSlots) __builtin_trap();
      for (const CFactionSlot* slot : record->slots) {
        if (slot == nullptr || std::count(record->slots.begin(), record->slots.end(), slot) != 1) __builtin_trap();
      }
      (void)record->TotalCount();
    }
    roster.DistributeFreeSlots();
  }
  roster.Reset();
  factions.Reset();
  return 0;
}
