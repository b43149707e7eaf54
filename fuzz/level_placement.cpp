// Feeds arbitrary bytes to the level-object pass as the package's placement
// records (44 bytes each). No package is loaded, so every record's object
// offset names nothing: each is refused or skipped, nothing is read past the
// records, and the field reader and the hit-point rule stay in range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "world/level_object_placement.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  const auto count = static_cast<int32_t>(size / kLevelObjectRecordBytes);
  std::vector<uint8_t> records(data, data + static_cast<size_t>(count) * kLevelObjectRecordBytes);
  CWorldRegistry& registry = CWorldRegistry::Get();
  registry.FillFromLevel(count, records.empty() ? nullptr : records.data(), 0);
  const LevelPlacementCounts& counts = LastLevelPlacementCounts();
  if (counts.placed != 0 || counts.refused > count) __builtin_trap();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* record = records.data() + static_cast<size_t>(i) * kLevelObjectRecordBytes;
    const LevelObjectRecord fields = ReadLevelObjectRecord(record);
    uint8_t again[kLevelObjectRecordBytes];
    WriteLevelObjectRecord(fields, again);
    const LevelObjectRecord twice = ReadLevelObjectRecord(again);
    if (twice.object_offset != fields.object_offset || twice.region_index != fields.region_index) __builtin_trap();
    PlacedHitPoints(fields.percent, fields.lod_distance);
  }
  if (registry.LevelObjectCount() != 0) __builtin_trap();
  registry.Clear();
  return 0;
}
