/*
 * Rates a straight move by how close it passes to the primary target, from 0 without a target up
 * to 1.
 */
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "core/math/segment_tests.h"
#include "core/math/vector_ops.h"

float CAIActor::MeasureThreatAlongMove(const Vector3& from, const Vector3& to) {
  const CAIThreatEntry* threat = threat_list.GetPrimaryTarget();
  if (threat == nullptr) return 0.0f;
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  const Vector4 p{threat->position.x, threat->position.y, threat->position.z, 1.0f};
  Vector4 closest;
  ClosestPointOnSegment(&closest, &a, &p, &b);
  const float distance = Vec3Distance(&closest, &p);
  if (!std::isfinite(distance)) return 0.0f;
  // Passing 4 units away gives 0.25; anything within 1 unit gives 1, which also avoids dividing by
  // zero.
  return 1.0f / std::max(distance, 1.0f);
}
