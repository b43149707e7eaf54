/*
 * Converts between world space and a box's own axes. The containment test projects the point's
 * offset from the centre onto each axis and compares it with the half extents, while the corner
 * builder goes the other way, from signed half extents back to world positions.
 */
#include "render/oriented_box_queries.h"

namespace {

// The point in box coordinates.
Vector3 BoxCoordinates(const OrientedBox* box, const Vector4* p) {
  const float* f = box->frame.m;
  const float rx = p->x - f[12], ry = p->y - f[13], rz = p->z - f[14];
  return Vector3{rx * f[0] + ry * f[1] + rz * f[2], rx * f[4] + ry * f[5] + rz * f[6],
                 rx * f[8] + ry * f[9] + rz * f[10]};
}

}  // namespace

bool OrientedBoxContainsPoint(const OrientedBox* box, const Vector4* point) {
  const Vector3 b = BoxCoordinates(box, point);
  const Vector3& e = box->halfExtents;
  // A NaN coordinate fails these comparisons and so counts as outside.
  return b.x >= -e.x && b.x <= e.x && b.y >= -e.y && b.y <= e.y && b.z >= -e.z && b.z <= e.z;
}

void OrientedBoxCorners(const OrientedBox* box, Vector4 out[8]) {
  static constexpr float kSigns[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1},
                                         {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},  {1, 1, -1}};
  const float* f = box->frame.m;
  const Vector3& e = box->halfExtents;
  for (int i = 0; i < 8; ++i) {
    const float a = kSigns[i][0] * e.x, b = kSigns[i][1] * e.y, c = kSigns[i][2] * e.z;
    // Starts at the centre in row 3 and steps a, b and c along the three axis rows.
    out[i] = Vector4{f[12] + a * f[0] + b * f[4] + c * f[8], f[13] + a * f[1] + b * f[5] + c * f[9],
                     f[14] + a * f[2] + b * f[6] + c * f[10], 1.0f};
  }
}
