// Feeds arbitrary bytes to the HUD settings reader as the packaged "ui.ini",
// into a record of its own, and writes the record back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "fuzz_support.h"
#include "hud/hud_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "ui.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  {
    CFileStream stream("ui.ini", "rb");
    HUDSettingsRecord record;
    const HUDSettingsReadResult result = ReadHUDSettings(stream, record);
    if (result.found + result.kept > static_cast<int32_t>(HUDSettingKeys().size())) __builtin_trap();
    const std::string text = WriteHUDSettingsText(record);
    if (text.empty()) __builtin_trap();
  }
  UnmountPackage(&directory);
  return 0;
}
