// Feeds arbitrary spawn requests (game message kind 33: 17 bytes, then the
// sender's id in 4 more) to the apply path of every console without a level:
// every request names what no level holds and is refused without a change.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/wire_bytes.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size < 21) return 0;
  CSpawnManager& spawns = CSpawnManager::Get();
  const size_t cores = spawns.cores.size();
  const bool applied = spawns.ApplySpawnRequest(wire::GetU32(data + 17), wire::GetU32(data + 1), wire::GetU32(data + 5),
                                                wire::GetU32(data + 9), wire::GetI32(data + 13));
  if (applied || spawns.cores.size() != cores) __builtin_trap();
  return 0;
}
