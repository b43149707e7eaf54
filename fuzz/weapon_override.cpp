// A level's weapon chunk payload applied to the working weapon records: any
// length and content is refused or copied field by field, never read past
// its end. The records are put back after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "world/weapon_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  // An exact-size copy, so that a read past the end is caught.
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
  const WeaponOverrideResult result = ApplyWeaponOverride(bytes.get(), length, WeaponChunkSource{"fuzz", 0});
  if (length < kWeaponOverrideBytes && result != WeaponOverrideResult::kTooShort) __builtin_trap();
  for (int id = 1; id <= kWeaponCount; ++id) {
    if (GetWeaponRecord(id) == nullptr || GetWeaponRecord(id)->nameHash != GetBuiltInWeaponRecord(id)->nameHash)
      __builtin_trap();
  }
  ResetWeaponRecords();
  return 0;
}
