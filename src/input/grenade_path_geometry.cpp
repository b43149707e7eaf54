/*
 * Turns a list of path points into one flat quad per segment, with a triangle list and a line list
 * over the same corners. A single pass works out each segment's ends, its distance from the moving
 * gap, and from that its width and opacity. The first step of the path is cut into small pieces so
 * that the ribbon can grow out of the hand.
 */
#include "input/grenade_path_geometry.h"

#include <algorithm>
#include <cmath>

namespace {
Vector3 Lerp(const Vector3& a, const Vector3& b, float f) {
  return Vector3{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
Vector3 Offset(const Vector3& p, const Vector3& side, float scale) {
  return Vector3{p.x + side.x * scale, p.y + side.y * scale, p.z + side.z * scale};
}
// Truncates and keeps the low 8 bits without clamping: 256 would wrap to 0, so inputs must stay
// within 0 to 255.
uint32_t Byte(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu; }
}  // namespace

void BuildGrenadePathGeometry(const Vector3* points, int32_t count, const float start_colour[4],
                              const float end_colour[4], bool active, float phase, GrenadePathGeometry* out) {
  *out = GrenadePathGeometry{};
  if (points == nullptr || count < 2) return;
  const int32_t segments = count + 4;
  out->ribbon.reserve(static_cast<size_t>(segments) * 4);
  out->outline.reserve(static_cast<size_t>(segments) * 4);
  for (int32_t i = -5; i <= count - 2; ++i) {
    const float t = i < 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(count);
    Vector3 a, b;
    float sa = 1.0f, sb = 1.0f;
    if (i >= 1) {
      a = points[i];
      b = points[i + 1];
    } else {
      // k runs from 1 to 6. Squaring the fractions makes the pieces short at the hand and longer
      // further out: the first covers 0 to 1/36 of the step, the last 25/36 to 1.
      const float k = static_cast<float>(i + 6);
      const float f0 = (k - 1.0f) / 6.0f, f1 = k / 6.0f;
      a = Lerp(points[0], points[1], f0 * f0);
      b = Lerp(points[0], points[1], f1 * f1);
      sa = f0 * f0;
      const float g = (k - 0.125f) * 0.15384616f;
      sb = g * g;
    }
    // Zero at the gap and full 0.5 from a distance of 0.25 on, so the half width h runs from 0.01
    // to 0.08 and the ribbon's alpha reaches at most 127.
    const float w = std::min(2.0f * std::fabs(t - phase), 0.5f);
    const float h = w * 0.14f + 0.01f;
    // The quad stops three quarters of the way along, and the remaining quarter is the space
    // between dashes.
    const Vector3 m = Lerp(a, b, 0.75f);
    Vector3 side{-(m.z - a.z), 0.0f, m.x - a.x};
    const float length = std::sqrt(side.x * side.x + side.z * side.z);
    // A purely vertical step has no horizontal side vector, so its quad collapses to a line
    // instead of dividing by zero.
    side = length > 0.0f ? Vector3{side.x / length * h, 0.0f, side.z / length * h} : Vector3{0.0f, 0.0f, 0.0f};
    const Vector3 corners[4] = {Offset(m, side, -sb), Offset(m, side, sb), Offset(a, side, sa),
                                Offset(a, side, -sa)};
    uint32_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = Byte((start_colour[c] + (end_colour[c] - start_colour[c]) * t) * 255.0f);
      if (!active) rgb[c] >>= 2;
    }
    const uint32_t colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    const uint32_t alpha_far = Byte(w * sb * 255.0f), alpha_near = Byte(w * sa * 255.0f);
    const uint32_t outline = Byte(127.0f - 63.0f * t) << 24 | 0x00FFFFFFu;
    // Indices are 16 bits wide, which limits a path to 16384 segments of four vertices.
    const uint16_t base = static_cast<uint16_t>(out->ribbon.size());
    for (int v = 0; v < 4; ++v) {
      out->ribbon.push_back({corners[v], (v < 2 ? alpha_far : alpha_near) << 24 | colour});
      out->outline.push_back({corners[v], outline});
    }
    for (uint16_t index : {0, 1, 2, 0, 2, 3}) out->ribbon_indices.push_back(static_cast<uint16_t>(base + index));
    for (uint16_t index : {0, 1, 1, 2, 2, 3, 3, 0})
      out->outline_indices.push_back(static_cast<uint16_t>(base + index));
  }
}
