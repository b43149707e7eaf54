/*
 * Fills and resets bounding boxes and finds where a segment enters one. The quaternion builder
 * makes a frame and hands it to the matrix builder, which derives the radius. The segment test
 * reads only the frame and half extents, and needs unit axes in the frame.
 */
#include "core/math/oriented_box.h"

#include <cmath>

#include "core/math/quaternion_ops.h"

namespace {

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

void OrientedBoxCopy(OrientedBox* destination, const OrientedBox* source) {
  const OrientedBox s = *source;
  destination->frame = s.frame;
  destination->halfExtents = s.halfExtents;
  destination->radius = s.radius;
  destination->centreOffset = s.centreOffset;
  destination->cachedPlane = 0;
}

void OrientedBoxResetCull(OrientedBox* box) { box->cachedPlane = 0; }

void OrientedBoxClearBounds(OrientedBox* box) {
  box->halfExtents = Vector3{0.0f, 0.0f, 0.0f};
  box->radius = 0.0f;
  box->centreOffset = Vector3{0.0f, 0.0f, 0.0f};
  box->cachedPlane = 0;
}

void OrientedBoxFromMatrix(OrientedBox* box, const Matrix44* frame, const Vector3* halfExtents) {
  box->frame = *frame;
  box->halfExtents = *halfExtents;
  // The distance from centre to corner: half extents (3, 4, 0) give 5.
  box->radius = Length(*halfExtents);
  box->centreOffset = Vector3{0.0f, 0.0f, 0.0f};
  box->cachedPlane = 0;
}

void OrientedBoxFromQuaternion(OrientedBox* box, const Quaternion* rotation, const Vector4* centre,
                               const Vector3* halfExtents) {
  const Vector4 c{centre->x, centre->y, centre->z, 1.0f};
  Matrix44 frame;
  MatrixFromQuaternion(&frame, rotation, &c);
  OrientedBoxFromMatrix(box, &frame, halfExtents);
}

float SegmentEntersBox(const OrientedBox* box, const Vector4* start, const Vector4* end, Vector4* normal) {
  const float* f = box->frame.m;
  const float e[3] = {box->halfExtents.x, box->halfExtents.y, box->halfExtents.z};
  const float rx = start->x - f[12], ry = start->y - f[13], rz = start->z - f[14];
  const float dx = end->x - start->x, dy = end->y - start->y, dz = end->z - start->z;
  float s[3];
  float v[3];
  // Start and direction are expressed along the box axes, so the faces lie at plus and minus e.
  for (int a = 0; a < 3; ++a) {
    const float* axis = f + a * 4;
    s[a] = rx * axis[0] + ry * axis[1] + rz * axis[2];
    v[a] = dx * axis[0] + dy * axis[1] + dz * axis[2];
  }
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(v[a]) <= 0.0001f) continue;
    // Only the face turned against the motion can be entered. With e = 1, s = 3 and v = -4 it is
    // the positive one, at t = 0.5.
    const bool positive_face = v[a] < 0.0f;
    const float t = positive_face ? (e[a] - s[a]) / v[a] : (-e[a] - s[a]) / v[a];
    // The start is already past this face, which is also how starts inside the box drop out.
    if (t < 0.0f) continue;
    bool inside = true;
    for (int o = 0; o < 3 && inside; ++o) {
      if (o == a) continue;
      const float p = s[o] + t * v[o];
      inside = p >= -e[o] && p <= e[o];
    }
    if (!inside) continue;
    normal->x = normal->y = normal->z = 0.0f;
    (&normal->x)[a] = positive_face ? 1.0f : -1.0f;
    // At an edge shared by two faces the lower axis wins. Checking the result against 1 covers
    // both a miss and an entry beyond the end.
    return t;
  }
  return kSegmentMissesBox;
}
