/*
 * Copies placed-prop level records out of raw bytes, taking each field from its fixed offset once
 * the length is known to suffice. The weapon decoder runs the plain prop decoder and then adds its
 * one extra field, so both share a single layout. Minimum sizes can also be looked up by tag, and
 * fade distances are clamped to 16 bits.
 */
#include "world/prop_record.h"

#include "foundation/level/level_object_file.h"
#include "foundation/level/package_format.h"

namespace {

void ReadMatrix(const uint8_t* body, Matrix44* out) {
  for (int i = 0; i < 16; ++i) out->m[i] = LoadLEF32(body + 4 * i);
}

}  // namespace

bool DecodePropRecord(const uint8_t* body, uint32_t length, PropRecord* out) {
  if (body == nullptr || out == nullptr || length < kPropRecordBytes) return false;
  PropRecord r;
  ReadMatrix(body, &r.transform);
  r.name_hash = LoadLE32(body + 64);
  r.model_hash = LoadLE32(body + 68);
  r.tint = LoadLE32(body + 72);
  // The bits are reinterpreted as signed: 0xFFFFFFFF becomes -1, the struct's own default.
  r.region_index = static_cast<int32_t>(LoadLE32(body + 76));
  r.health_percent = LoadLEF32(body + 80);
  r.fade_distance = LoadLEF32(body + 88);
  r.destructible = body[92];
  r.body_flag = body[93];
  r.listener = body[94];
  r.object_flag = body[96];
  r.vulnerability = body[97];
  r.display_flags = body[98];
  *out = r;
  return true;
}

bool DecodeWeaponPropRecord(const uint8_t* body, uint32_t length, PropRecord* out) {
  // The larger minimum is tested before the shared decoder can write to out, so a body of 100 to
  // 115 bytes fails with out unchanged.
  if (body == nullptr || out == nullptr || length < kWeaponPropRecordBytes) return false;
  if (!DecodePropRecord(body, length, out)) return false;
  out->weapon_hash = LoadLE32(body + 112);
  return true;
}

bool DecodeAnimPropRecord(const uint8_t* body, uint32_t length, AnimPropRecord* out) {
  if (body == nullptr || out == nullptr || length < kAnimPropRecordBytes) return false;
  AnimPropRecord r;
  ReadMatrix(body, &r.transform);
  r.type_hash = LoadLE32(body + 64);
  r.name_hash = LoadLE32(body + 68);
  r.model_hash = LoadLE32(body + 72);
  r.tint = LoadLE32(body + 80);
  r.region_index = static_cast<int32_t>(LoadLE32(body + 84));
  r.display_flags = body[93];
  *out = r;
  return true;
}

uint32_t PropRecordMinimum(uint32_t tag) {
  switch (tag) {
    case LevelChunkTag("PROP"): return kPropRecordBytes;
    case LevelChunkTag("SWPN"): return kWeaponPropRecordBytes;
    case LevelChunkTag("APRP"): return kAnimPropRecordBytes;
    case LevelChunkTag("FLAG"): return kFlagRecordBytes;
    default: return 0;
  }
}

int32_t TruncateToInt16Range(float value) {
  // NaN is unequal to itself and would pass both range tests below, reaching a cast that is
  // undefined for it. 40000 gives 32767 and -1.9 gives -1.
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32768.0f) return -32768;
  return static_cast<int32_t>(value);
}

int16_t PropFadeDistance(float distance) { return static_cast<int16_t>(TruncateToInt16Range(distance)); }
