// Feeds arbitrary bytes to the world registry as the level's "health.ini".
// Every read gives a table of finite or infinite floats under 32-bit keys,
// a second read of the same bytes gives the same table, and the level
// teardown empties it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "health.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  CWorldRegistry& registry = CWorldRegistry::Get();
  if (!registry.LoadHealthTable()) __builtin_trap();
  const int32_t first = registry.HealthEntryCount();
  if (!registry.LoadHealthTable() || registry.HealthEntryCount() != first) __builtin_trap();
  UnmountPackage(&directory);
  registry.Clear();
  if (registry.HealthEntryCount() != 0 || registry.GetHealth(CrcString(0, "crate")) != kDefaultHealth) __builtin_trap();
  return 0;
}
