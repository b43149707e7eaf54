// Feeds arbitrary bytes to the level-object pass as the package's placement
// records (44 bytes each). No package is loaded, so every record's object
// offset names nothing: each is refused or skipped, nothing is read past the
// records, and the field reader and the hit-point rule stay in range. Then
// each record is applied to a game object of its own, as the pass does for a
// record whose offset resolves: no level is loaded, so every navigation
// outline the record names is outside the table and no region is made.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"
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

  CSerializableIdsOff ids_off;
  std::vector<CGameObject*> objects;
  for (int32_t i = 0; i < count; ++i) {
    const LevelObjectRecord fields =
        ReadLevelObjectRecord(records.data() + static_cast<size_t>(i) * kLevelObjectRecordBytes);
    auto* object = new CGameObject;
    objects.push_back(object);
    registry.PlaceLevelObject(fields, object, 0);
    // No health table: every class counts as a hundred.
    if (fields.destructible == 0 ? object->HitPoints() != -1 : object->MaxHitPoints() != 100) __builtin_trap();
  }
  if (LastLevelPlacementCounts().with_regions != 0) __builtin_trap();
  if (registry.LevelObjectCount() > count) __builtin_trap();
  registry.Clear();
  for (CGameObject* object : objects) object->Release();
  return 0;
}
