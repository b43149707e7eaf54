#pragma once
// The 196-byte surface record of a level package (its section of render
// surfaces), as the data tool writes it and the renderer installs it. Little-
// endian words:
//
//   0     0 (the class word; the installer gives the record its class)
//   4     0 (owner)
//   8     reference count
//   12    name hash
//   16    format code (the renderer's 0 to 23)
//   20    width
//   24    height
//   28    depth (1 unless a volume)
//   32    level count
//   36    kind (0 flat, 1 cube map, 2 volume)
//   40    data offset into the package's graphics block
//   44    0 to the end
#include <cstdint>
#include <string>

#include "platform/graphics/texture_layout.h"

namespace platform {

inline constexpr uint32_t kSurfaceRecordSize = 196;

struct SurfaceRecord {
  uint32_t refCount = 1;
  uint32_t nameHash = 0;
  uint32_t formatCode = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t levels = 1;
  uint32_t kind = 0;
  uint32_t dataOffset = 0;
};

SurfaceRecord ReadSurfaceRecord(const uint8_t* bytes);   // kSurfaceRecordSize bytes
void WriteSurfaceRecord(const SurfaceRecord& record, uint8_t* bytes);

// The texture a record describes (device format from its format code). False
// with `error` set for a bad kind, format, size or level count, or a non-zero
// word past the fields.
bool DecodeSurfaceRecord(const uint8_t* bytes, TextureDesc* out, std::string* error);

}  // namespace platform
