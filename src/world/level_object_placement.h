#pragma once
// The level package's placement records (section 32): one 44-byte record per
// placed object, little-endian.
//
//   +0  object (a relocated image offset; 0 = empty record)
//   +4  name hash            +8  health key          +12 kind hash
//   +16 vegetation data hash +20 navigation outline index (i32, -1 none)
//   +24 initial health percent (f32)  +28 reserved
//   +32 level-of-detail distance (f32)
//   +36 destructible  +37 body flag  +38 collision listener  +39 object flag
//   +40 vulnerability (& 7)  +41 display flags (bits 0-1 render flags, bit 2
//   gore object)  +42 reserved
#include <cstdint>

#include "core/text/crc_string.h"

inline constexpr uint32_t kLevelObjectRecordBytes = 44;
// Node flags the pass reads and sets.
inline constexpr uint32_t kRubbleAnchorFlag = 0x4000;
inline constexpr uint32_t kNotInLevelRenderFlag = 0x200;
inline constexpr uint32_t kRenderFlagMask = 0x180000;
// The two vegetation kinds.
inline constexpr uint32_t kTreeKindHash = CrcStringConst("tree");
inline constexpr uint32_t kSecondVegetationKindHash = 0xCE5162ECu;

struct LevelObjectRecord {
  uint32_t object_offset = 0;
  uint32_t name_hash = 0;
  uint32_t health_key = 0;
  uint32_t kind_hash = 0;
  uint32_t vegetation_hash = 0;
  int32_t region_index = -1;
  float percent = 100.0f;
  float lod_distance = 0.0f;
  uint8_t destructible = 0;
  uint8_t body_flag = 0;
  uint8_t listener = 0;
  uint8_t object_flag = 0;
  uint8_t vulnerability = 0;
  uint8_t display_flags = 0;
};

// Field by field from and to the 44 bytes.
LevelObjectRecord ReadLevelObjectRecord(const uint8_t* bytes);
void WriteLevelObjectRecord(const LevelObjectRecord& record, uint8_t* bytes);

// The hit points of a placed object: trunc(percent x 0.01 x health), each
// product rounded to float32 (40 % of 250 gives 99). Out-of-range values
// saturate to the 32-bit range; not-a-number gives 0.
int32_t PlacedHitPoints(float percent, float health);
// A float truncated toward 0 into 32 bits, saturating; not-a-number gives 0.
int32_t TruncateToInt32(float value);

// What the last placement pass did, for the log and the tests.
struct LevelPlacementCounts {
  int32_t placed = 0;
  int32_t game_objects = 0;
  int32_t destructible = 0;
  int32_t with_regions = 0;
  int32_t refused = 0;
  int32_t vegetation = 0;
};
const LevelPlacementCounts& LastLevelPlacementCounts();
void ResetLevelPlacementCounts();
