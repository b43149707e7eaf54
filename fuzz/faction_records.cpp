// Feeds arbitrary bytes to the faction manager as level records: the first
// byte picks a "FACT" or a "SLOT" payload, the rest is the payload. Each run
// starts and ends with an empty manager.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "rules/faction_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  CFactionManager& manager = CFactionManager::Get();
  manager.Reset();
  const uint8_t* payload = data + 1;
  const uint32_t length = static_cast<uint32_t>(size - 1);
  if (data[0] & 1) {
    manager.CreateSlotFromRecord(payload, length);
    manager.CreateSlotFromRecord(payload, length);  // a second record of the name is ignored
  } else {
    manager.CreateFactionFromRecord(payload, length);
  }
  for (const CFaction* faction : manager.Factions()) manager.FindSlot(faction->slot_names.IsEmpty() ? 0 : 1);
  manager.RunStatusPass();
  manager.Reset();
  return 0;
}
