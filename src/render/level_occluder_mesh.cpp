// "level.occ": the level's occluder mesh, little-endian.
//
//   "OCC1"  u32 n  then 3n corners of 3 floats (a triangle list)
//   "OCC2"  u32 i  u32 v  8 bytes not read  i u16 indices  v corners of
//           3 floats (an indexed triangle strip)
//
// Every count is checked against the file's size (in 64 bits, so that no
// product wraps), the vertex count against what a primitive can hold, and
// every index against the vertex count.
#include <cstring>

#include "render/level_render.h"
#include "render/render_primitive.h"

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void ReadCorners(const uint8_t* p, uint64_t count, std::vector<float>* out) {
  out->resize(count * 3);
  for (uint64_t k = 0; k < count * 3; ++k) (*out)[k] = F32(p + 4 * k);
}

}  // namespace

bool ParseOccluderMesh(const uint8_t* data, uint32_t size, OccluderMeshData* out, std::string* why) {
  *out = OccluderMeshData{};
  constexpr uint64_t kMaxVertices = CRenderPrimitive::kMaxVertices;
  if (data == nullptr || size < 8) {
    *why = "shorter than its 8-byte header";
    return false;
  }
  if (std::memcmp(data, "OCC1", 4) == 0) {
    const uint64_t n = U32(data + 4);
    if (3 * n > kMaxVertices) {
      *why = std::to_string(n) + " triangles are more than 131,071 corners";
      return false;
    }
    if (size < 8 + 36 * n) {
      *why = std::to_string(n) + " triangles need " + std::to_string(8 + 36 * n) + " bytes, the file has " +
             std::to_string(size);
      return false;
    }
    ReadCorners(data + 8, 3 * n, &out->positions);
    return true;
  }
  if (std::memcmp(data, "OCC2", 4) == 0) {
    if (size < 20) {
      *why = "shorter than its 20-byte header";
      return false;
    }
    const uint64_t i = U32(data + 4);
    const uint64_t v = U32(data + 8);
    if (v > kMaxVertices) {
      *why = std::to_string(v) + " vertices are more than 131,071";
      return false;
    }
    if (size < 20 + 2 * i + 12 * v) {
      *why = std::to_string(i) + " indices and " + std::to_string(v) + " vertices need " +
             std::to_string(20 + 2 * i + 12 * v) + " bytes, the file has " + std::to_string(size);
      return false;
    }
    out->indexed = true;
    out->indices.resize(i);
    for (uint64_t k = 0; k < i; ++k) {
      const uint16_t index = static_cast<uint16_t>(data[20 + 2 * k] | data[21 + 2 * k] << 8);
      if (index >= v) {
        *why = "index " + std::to_string(k) + " (" + std::to_string(index) + ") is past the " + std::to_string(v) +
               " vertices";
        *out = OccluderMeshData{};
        return false;
      }
      out->indices[k] = index;
    }
    ReadCorners(data + 20 + 2 * i, v, &out->positions);
    return true;
  }
  *why = "its magic is neither \"OCC1\" nor \"OCC2\"";
  return false;
}
