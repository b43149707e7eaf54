// "tanks.ini" with arbitrary bytes, read for its "[SmokeLauncher]" section:
// every setting comes out a finite number and the shells' time base
// positive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "world/projectile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "tanks.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  ReadSmokeLauncherSettings();
  UnmountPackage(&directory);
  if (!std::isfinite(g_smokeLauncher.arc) || !std::isfinite(g_smokeLauncher.detonation) ||
      !std::isfinite(g_smokeLauncher.delay) || !(SmokeDetonationTime() > 0.0f))
    __builtin_trap();
  g_smokeLauncher = SmokeLauncherSettings{};
  return 0;
}
