/*
 * Converts surface records between packed bytes and a struct, and turns a record into a checked
 * texture description. Reading and writing use the same offsets and little-endian helpers, so a
 * written record reads back with equal fields. Decoding reads the record first and fills the
 * output only once the checks have passed.
 */
#include "platform/graphics/surface_record.h"

#include "platform/graphics/device_formats.h"

namespace platform {

namespace {

// Works byte by byte, so neither host byte order nor alignment matters: 78 56 34 12 reads as
// 0x12345678.
uint32_t Load(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Store(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

SurfaceRecord ReadSurfaceRecord(const uint8_t* bytes) {
  SurfaceRecord r;
  r.refCount = Load(bytes + 8);
  r.nameHash = Load(bytes + 12);
  r.formatCode = Load(bytes + 16);
  r.width = Load(bytes + 20);
  r.height = Load(bytes + 24);
  r.depth = Load(bytes + 28);
  r.levels = Load(bytes + 32);
  r.kind = Load(bytes + 36);
  r.dataOffset = Load(bytes + 40);
  return r;
}

void WriteSurfaceRecord(const SurfaceRecord& r, uint8_t* bytes) {
  // Words 0, 4 and 44 onwards get no value below; decoding refuses a record whose tail is not
  // zero.
  for (uint32_t i = 0; i < kSurfaceRecordSize; ++i) bytes[i] = 0;
  Store(bytes + 8, r.refCount);
  Store(bytes + 12, r.nameHash);
  Store(bytes + 16, r.formatCode);
  Store(bytes + 20, r.width);
  Store(bytes + 24, r.height);
  Store(bytes + 28, r.depth);
  Store(bytes + 32, r.levels);
  Store(bytes + 36, r.kind);
  Store(bytes + 40, r.dataOffset);
}

bool DecodeSurfaceRecord(const uint8_t* bytes, TextureDesc* out, std::string* error) {
  const SurfaceRecord r = ReadSurfaceRecord(bytes);
  for (uint32_t i = 44; i < kSurfaceRecordSize; i += 4) {
    if (Load(bytes + i) != 0) {
      if (error) *error = "word " + std::to_string(i) + " is not 0";
      return false;
    }
  }
  if (r.formatCode >= kFormatCodeCount) {
    if (error) *error = "format code " + std::to_string(r.formatCode);
    return false;
  }
  // Must precede the cast, which would accept any number.
  if (r.kind > 2) {
    if (error) *error = "kind " + std::to_string(r.kind);
    return false;
  }
  TextureDesc desc;
  desc.kind = static_cast<TextureKind>(r.kind);
  desc.width = r.width;
  desc.height = r.height;
  desc.depth = r.depth;
  desc.levels = r.levels;
  desc.format = DeviceFormatOfCode(r.formatCode);
  if (!CheckTextureDesc(desc, error)) return false;
  *out = desc;
  return true;
}

}  // namespace platform
