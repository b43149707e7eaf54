/*
 * Supplies two shot calculations: a hit test of a segment against a sphere, and a random shift of
 * an aim point that grows with distance.
 */
#include "effects/shot_geometry.h"

#include <cmath>

#include "core/time/game_random.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

bool SegmentSphereTest(const Vector3* a, const Vector3* b, float radius, const Vector3* centre,
                       Vector3* nearest) {
  const Vector3 d{b->x - a->x, b->y - a->y, b->z - a->z};
  Vector3 v{centre->x - a->x, centre->y - a->y, centre->z - a->z};
  // Projects the centre onto the segment without a square root. With a at 0, b at (10,0,0) and
  // centre (4,3,0), t is 40 and dd 100, so v becomes (0,3,0).
  const float t = Dot(v, d);
  const float dd = Dot(d, d);
  if (t > 0.0f) {
    if (t < dd) {
      const float f = dd == 0.0f ? 0.0f : t / dd;
      v = Vector3{v.x - f * d.x, v.y - f * d.y, v.z - f * d.z};
    } else {
      v = Vector3{v.x - d.x, v.y - d.y, v.z - d.z};
    }
  }
  // v is now the offset from the segment's nearest point to the centre.
  if (Dot(v, v) >= radius * radius) return false;
  if (nearest) {
    if (dd == 0.0f) {
      // A point: the formula below would divide 0 by 0.
      *nearest = *a;
    } else {
      const float length = std::sqrt(dd);
      const float k = 1.0f / length;
      const Vector3 n{d.x * k, d.y * k, d.z * k};
      // Beside the segment v is perpendicular to it and pull is 1. For centre (12,0,0) past that
      // b, pull is 0.8 and the point 10.4.
      const float pull = 1.0f - Dot(n, v) / Dot(n, d);
      *nearest = Vector3{centre->x - pull * v.x, centre->y - pull * v.y, centre->z - pull * v.z};
    }
  }
  return true;
}

void ApplyAimSpread(const Vector3* muzzle, Vector3* aim, float spread) {
  const float dx = aim->x - muzzle->x, dy = aim->y - muzzle->y, dz = aim->z - muzzle->z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (CParticleEffectManager::Get().SegmentBlocked(*muzzle, *aim)) spread += 10.0f;
  if (!(spread > 0.0f)) return;
  const float f = spread * 0.01f;
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kPlay);
  for (float* c : {&aim->x, &aim->y, &aim->z}) {
    // With spread 10 and distance 100, u = 1 would shift the coordinate by 2.5.
    const float u = random.NextFloat();
    *c += (u - 0.5f) * f * 2.0f * distance * 0.25f;
  }
}
