// Reads untrusted bytes as a level's "FLAG" record: a refused record makes
// no flag; an accepted one is built, stepped for a few frames in the wind
// and released again, so that leaks and stray reads show.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "world/cloth_flag.h"
#include "world/cloth_flag_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CFlagManager& manager = CFlagManager::Get();
  manager.ReleaseLevel();
  manager.InitLevel();
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const uint32_t length = size > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(size);
  FlagRecord record;
  std::string why;
  const bool read = ReadFlagRecord(bytes.get(), length, &record, &why);
  CClothFlag* flag = CreateFlagFromRecord(bytes.get(), length, manager);
  if (read != (flag != nullptr)) __builtin_trap();
  if (flag != nullptr) {
    if (flag->Kind() < 0 || flag->Kind() > 5) __builtin_trap();
    for (int frame = 0; frame < 4; ++frame) manager.Update(1.0f / 30.0f);
  }
  manager.ReleaseLevel();
  return 0;
}
