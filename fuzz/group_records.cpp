// Feeds arbitrary bytes to the group manager: the first byte picks a
// "GRPD" payload (read, then its members resolved and an order given to its
// group), a "STDA" payload (read, the zones set up and a few seconds of
// census) or the manager's snapshot share (its read passes 1, 3 and 5 over
// the rest, with one script group in place). Each run starts and ends with
// an empty manager.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/group_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  CGroupManager& groups = CGroupManager::Get();
  groups.Reset();
  const uint8_t* payload = data + 1;
  const auto length = static_cast<uint32_t>(size - 1);
  switch (data[0] % 3) {
    case 0:
      if (groups.ReadGroupChunk(payload, length, nullptr) || !groups.groups.empty()) {
        groups.ResolveGroupMembers();
        COrderParams order;
        groups.GiveOrder(groups.groups.front().name_hash, order);
      }
      break;
    case 1:
      groups.AddControlZones(payload, length);
      groups.InitZones();
      for (int frame = 0; frame < 70; ++frame) groups.Update(0.033f);
      for (const auto& zone : groups.zones.zoneList) groups.zones.FindZone(zone->pathName);
      break;
    default: {
      groups.GetOrCreateGroup(7).byte = 1;
      CBitBuffer buffer(const_cast<uint8_t*>(payload), length, false);
      for (int pass : {1, 3, 5})
        if (!groups.Serialize(buffer, pass)) break;
      break;
    }
  }
  groups.Reset();
  return 0;
}
