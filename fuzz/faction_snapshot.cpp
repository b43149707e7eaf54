// Feeds arbitrary bytes to the faction manager's snapshot read (pass 5)
// against a level of two factions and two slots: a read that does not fit is
// refused, and whatever it read stays within the records' rules.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "rules/faction_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CFactionManager& manager = CFactionManager::Get();
  manager.Reset();
  const uint32_t teams[kFireTeams] = {1, 2, 0, 0, 0};
  const uint32_t none[kFireTeams] = {};
  CList<uint32_t> slots;
  slots.PushBack(10);
  manager.CreateFaction(100, slots, 0, teams, 0, 0, 0, true);
  manager.CreateFaction(200, CList<uint32_t>{}, 0, none, 0, 0, 0, false);
  manager.CreateSlot(10, CList<uint32_t>{}, true, false, 0, 0, 3);
  manager.CreateSlot(20, CList<uint32_t>{}, true, false, 0, 0, -1);
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (manager.Serialize(stream, 5)) {
    for (const CFactionSlot* slot : manager.Slots())
      if (slot->GetTickets() < -1) __builtin_trap();
    for (const CFaction* faction : manager.Factions())
      if (faction->GetReserves() < -1 || faction->reserves_mode < 0 || faction->reserves_mode > 2) __builtin_trap();
    manager.RunStatusPass();
  }
  manager.Reset();
  return 0;
}
