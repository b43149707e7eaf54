/*
 * Answers overlap and crossing questions on x and z with cross products, signed distances and
 * range comparisons. The three tests are independent and keep no state; the ray and segment tests
 * share one absolute tolerance, while the rectangle test compares exactly. Results go out through
 * pointers, and only the rectangle test writes them on a miss.
 */
#include "core/math/ground_plane_tests.h"

#include <algorithm>
#include <cmath>

#include "core/math/vector_ops.h"

namespace {

constexpr float kTolerance = 0.001f;

// The range is widened by the tolerance at both ends. A segment parallel to an axis needs that:
// with e0 = e1 = 2 the accepted values lie between 1.999 and 2.001 instead of nowhere.
bool StrictlyWithin(float v, float e0, float e1) {
  return v > std::min(e0, e1) - kTolerance && v < std::max(e0, e1) + kTolerance;
}

// Both beyond the tolerance and on the same side (both negative, or both
// non-negative).
bool SameSide(float s0, float s1) {
  return std::fabs(s0) > kTolerance && std::fabs(s1) > kTolerance && ((s0 < 0.0f) == (s1 < 0.0f));
}

}  // namespace

bool RectOverlapXZ(const Vector4* aMin, const Vector4* aMax, const Vector4* bMin, const Vector4* bMax,
                   Vector4* overlapMin, Vector4* overlapMax) {
  // Copied first, so the overlap corners may be the same objects as the inputs.
  const Vector4 a0 = *aMin, a1 = *aMax, b0 = *bMin, b1 = *bMax;
  if (b0.x > a1.x || a0.x > b1.x || b0.z > a1.z || a0.z > b1.z) {
    *overlapMin = Vector4{0.0f, 0.0f, 0.0f, overlapMin->w};
    *overlapMax = Vector4{0.0f, 0.0f, 0.0f, overlapMax->w};
    return false;
  }
  overlapMin->x = std::max(a0.x, b0.x);
  overlapMin->y = 0.0f;
  overlapMin->z = std::max(a0.z, b0.z);
  overlapMax->x = std::min(a1.x, b1.x);
  overlapMax->y = 0.0f;
  overlapMax->z = std::min(a1.z, b1.z);
  return true;
}

bool RaySegmentXZ(const Vector4* p, const Vector4* b, const Vector4* origin, const Vector4* direction,
                  float* s) {
  const float e1x = origin->x - p->x, e1z = origin->z - p->z;
  const float e2x = b->x - p->x, e2z = b->z - p->z;
  const float c1 = e2x * direction->z - e2z * direction->x;
  const float c2 = e2x * e1z - e2z * e1x;
  // k = -c2 / c1 below, so equal signs would put the hit behind the origin.
  if (std::signbit(c1) == std::signbit(c2)) return false;
  if (std::fabs(c1) > kTolerance) {
    const float k = -c2 / c1;
    const float qx = origin->x + k * direction->x - p->x;
    const float qz = origin->z + k * direction->z - p->z;
    // Projection onto the segment, scaled by its length; comparing with the squared length saves a
    // division. For e2 = (2, 0) the valid range is 0 to 4.
    const float along = qx * e2x + qz * e2z;
    if (along < 0.0f || along > e2x * e2x + e2z * e2z) return false;
    *s = k;
    return true;
  }
  if (std::fabs(c2) > kTolerance) return false;
  *s = 0.0f;
  return true;
}

bool SegmentsIntersectXZ(const Vector4* a, const Vector4* b, const Vector4* c, const Vector4* d,
                         Vector4* crossing) {
  const Vector4 A = *a, B = *b, C = *c, D = *d;
  Vector4 g{A.z - B.z, 0.0f, B.x - A.x, 1.0f};
  Vec3NormalizeInPlace(&g);
  const float dg = -(B.x * g.x + B.y * g.y + B.z * g.z);
  Vector4 h{D.z - C.z, 0.0f, C.x - D.x, 1.0f};
  Vec3NormalizeInPlace(&h);
  const float dh = -(C.x * h.x + C.y * h.y + C.z * h.z);
  const float sA = A.x * h.x + A.y * h.y + A.z * h.z + dh;
  const float sB = B.x * h.x + B.y * h.y + B.z * h.z + dh;
  const float sC = C.x * g.x + C.y * g.y + C.z * g.z + dg;
  const float sD = D.x * g.x + D.y * g.y + D.z * g.z + dg;
  if (std::fabs(sA) <= kTolerance && std::fabs(sB) <= kTolerance) return false;  // collinear
  // An endpoint within the tolerance of the other line counts for neither side, so touching
  // segments go on to the solve.
  if (SameSide(sA, sB) || SameSide(sC, sD)) return false;
  const float z = (h.x * dg - g.x * dh) / (g.x * h.z - g.z * h.x);
  // A line along x has g.x near 0 and cannot yield x, so the other line is used.
  const float x = std::fabs(g.x) > kTolerance ? (-dg - g.z * z) / g.x : (-dh - h.z * z) / h.x;
  if (!StrictlyWithin(x, A.x, B.x) || !StrictlyWithin(z, A.z, B.z) || !StrictlyWithin(x, C.x, D.x) ||
      !StrictlyWithin(z, C.z, D.z)) {
    return false;
  }
  crossing->x = x;
  crossing->z = z;
  return true;
}
