#pragma once
// The one check of a CPU-built primitive's vertex count: every vertex must be
// reachable by a 16-bit index, so a count above 65,536 (or below 1) is
// refused before any buffer is sized from it.
#include <cstdint>

inline constexpr int64_t kMaxIndexedVertices = 65536;

// The count as the primitive takes it, or 0 when it is refused.
constexpr uint32_t CheckedPrimitiveSize(int64_t vertices) {
  return vertices >= 1 && vertices <= kMaxIndexedVertices ? static_cast<uint32_t>(vertices) : 0u;
}
