/*
 * Supplies the two callbacks that turn a soup's polygon reports into a segment hit. Both run the
 * same polygon test on the segment in the context; they differ in when they end the query and in
 * what they store.
 */
#include "render/poly_soup.h"

#include "core/math/polygon_tests.h"
#include "core/math/vector3_arith.h"

namespace {

bool HitsPolygon(const PolySoupHitContext& hit, const uint32_t* indices, int32_t count, const float* vertices,
                 int32_t stride, float* parameter, Vector4* normal) {
  const Vector4 origin = vec3::Point(hit.start);
  const Vector4 end = vec3::Point(hit.end);
  return SegmentHitsPolygon(&origin, &end, indices, count, vertices, stride, parameter, normal);
}

}  // namespace

// Leaves the context's normal as the caller set it.
uint32_t FirstHitCallback(void* context, const uint32_t* indices, int32_t count, const float* vertices,
                          int32_t stride, uint32_t /*extra*/) {
  auto* hit = static_cast<PolySoupHitContext*>(context);
  float t = 0.0f;
  Vector4 n{};
  if (!HitsPolygon(*hit, indices, count, vertices, stride, &t, &n)) return 1;
  hit->parameter = t;
  return 0;
}

// The caller must start the parameter above any real hit: from 1.1, hits at 0.6, 0.3 and 0.5 leave
// 0.3. On a tie the polygon reported first stays.
uint32_t NearestHitCallback(void* context, const uint32_t* indices, int32_t count, const float* vertices,
                            int32_t stride, uint32_t /*extra*/) {
  auto* hit = static_cast<PolySoupHitContext*>(context);
  float t = 0.0f;
  Vector4 n{};
  if (HitsPolygon(*hit, indices, count, vertices, stride, &t, &n) && t < hit->parameter) {
    hit->parameter = t;
    hit->normal = Vector3{n.x, n.y, n.z};
  }
  return 1;
}
