/*
 * Solves origin + along * direction = corner 0 + u * e1 + v * e2 by Cramer's rule, leaving as soon
 * as u, v or the distance is out of range.
 */
#include "core/math/ray_triangle.h"

#include <cmath>

bool RayMeetsTriangle(const float origin[3], const float direction[3], float reach, const float triangle[9],
                      float* distance) {
  const float* t = triangle;
  const float e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
  const float e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
  const float p[3] = {direction[1] * e2[2] - direction[2] * e2[1], direction[2] * e2[0] - direction[0] * e2[2],
                      direction[0] * e2[1] - direction[1] * e2[0]};
  const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  // det is 0 for a ray parallel to the plane or a triangle without area; the limit is absolute, so
  // it also depends on the lengths of the edges and of direction.
  if (std::fabs(det) < 1e-8f) return false;
  const float inv = 1.0f / det;
  const float s[3] = {origin[0] - t[0], origin[1] - t[1], origin[2] - t[2]};
  const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const float v = (direction[0] * q[0] + direction[1] * q[1] + direction[2] * q[2]) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  // The negated form also turns away a NaN distance.
  if (!(along > 0.0f && along < reach)) return false;
  if (distance != nullptr) *distance = along;
  return true;
}
