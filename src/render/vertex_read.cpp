/*
 * Decodes a vertex position from raw locked bytes, putting each value together byte by byte so
 * that neither the host's byte order nor the alignment of the data matters.
 */
#include "render/vertex_read.h"

#include <cstring>

namespace {

float LoadFloat(const uint8_t* p) {
  const uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

float LoadPacked(const uint8_t* p, float scale) {
  // The signed cast restores negative values: bytes FF FF give -1, or -0.5 at a scale of 0.5.
  const auto value = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  return static_cast<float>(value) * scale;
}

}  // namespace

Vector3 ReadVertexPosition(const LockedVertices& lock, uint32_t index) {
  const bool packed = lock.position_scale >= 0.0f;
  const uint32_t size = packed ? 6 : 12;
  if (lock.data == nullptr || index >= lock.count || lock.stride < size) {
    return Vector3{0.0f, 0.0f, 0.0f};
  }
  // Widened first so that the product cannot wrap at 32 bits.
  const uint8_t* p = lock.data + size_t{lock.stride} * index;
  if (packed) {
    return Vector3{LoadPacked(p, lock.position_scale), LoadPacked(p + 2, lock.position_scale),
                   LoadPacked(p + 4, lock.position_scale)};
  }
  return Vector3{LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8)};
}
