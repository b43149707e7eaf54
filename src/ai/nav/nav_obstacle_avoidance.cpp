// The character movers' obstacle query against the outlines of loose props:
// a point inside an outline leaves it through the nearest edge, a point
// nearer than the mover's radius to an edge steps away from it.
#include <cmath>

#include "ai/nav/nav_world.h"

namespace {

// The closest point of segment a-b to p across the ground (y from a-b).
Vector3 ClosestOnEdge(const NavObstacleEdge& edge, float px, float pz) {
  const float ex = edge.b.x - edge.a.x;
  const float ez = edge.b.z - edge.a.z;
  const float length2 = ex * ex + ez * ez;
  float t = 0.0f;
  if (length2 > 0.0f) {
    t = ((px - edge.a.x) * ex + (pz - edge.a.z) * ez) / length2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  }
  return Vector3{edge.a.x + ex * t, edge.a.y + (edge.b.y - edge.a.y) * t, edge.a.z + ez * t};
}

// Even-odd test of the point against the outline's edges across the ground.
bool InsideOutline(const NavObstacleOutline& outline, float px, float pz) {
  bool inside = false;
  for (const NavObstacleEdge& edge : outline.edges) {
    const bool a_above = edge.a.z > pz;
    const bool b_above = edge.b.z > pz;
    if (a_above == b_above) continue;
    const float x = edge.a.x + (pz - edge.a.z) * (edge.b.x - edge.a.x) / (edge.b.z - edge.a.z);
    if (px < x) inside = !inside;
  }
  return inside;
}

}  // namespace

bool CNavWorld::AvoidObstacles(CNavWorld*, const Vector4* point, float radius, Vector4* out,
                               const std::vector<NavObstacleOutline>& outlines, bool* hit) {
  if (hit != nullptr) *hit = false;
  if (point == nullptr || out == nullptr) return false;
  *out = *point;
  if (!std::isfinite(point->x) || !std::isfinite(point->z) || !(radius >= 0.0f)) return false;
  float px = point->x;
  float pz = point->z;
  bool moved = false;
  for (const NavObstacleOutline& outline : outlines) {
    if (outline.edges.empty()) continue;
    // The nearest edge point.
    float best = 1e36f;
    Vector3 nearest{px, 0.0f, pz};
    for (const NavObstacleEdge& edge : outline.edges) {
      const Vector3 c = ClosestOnEdge(edge, px, pz);
      const float dx = c.x - px;
      const float dz = c.z - pz;
      const float d2 = dx * dx + dz * dz;
      if (d2 < best) {
        best = d2;
        nearest = c;
      }
    }
    const float distance = std::sqrt(best);
    const bool inside = InsideOutline(outline, px, pz);
    if (!inside && !(distance < radius)) continue;
    if (hit != nullptr) *hit = true;
    // Away from the outline: out through the nearest edge when inside.
    float ax = inside ? nearest.x - px : px - nearest.x;
    float az = inside ? nearest.z - pz : pz - nearest.z;
    const float length = std::sqrt(ax * ax + az * az);
    if (!(length > 0.0f)) continue;
    ax /= length;
    az /= length;
    px = nearest.x + ax * radius;
    pz = nearest.z + az * radius;
    moved = true;
  }
  if (moved) {
    out->x = px;
    out->z = pz;
  }
  return moved;
}
