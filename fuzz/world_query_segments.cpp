// Feeds arbitrary segments to the world's ray queries over a physics world
// holding one wall and to the segment-triangle test: 24 bytes a segment
// (two points of three floats, any bits: not-a-number, infinities, huge
// values), the first segment's bytes also read as the triangle. No query
// may crash or hang, a segment that is no finite numbers meets nothing and
// writes nothing, and a hit writes finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "fuzz_support.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "world/render_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  // A physics world with a 1 m thick wall at x = 5.
  CPhysicsManager& physics = CPhysicsManager::Get();
  physics.InitLevel();
  Matrix44 at{};
  for (int i = 0; i < 16; ++i) at.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  at.m[12] = 5.5f;
  CPhysicsBody* wall = MakeFixedBoxBody(Vector3{0.5f, 5.0f, 5.0f}, at, 0);
  wall->SetCollisionFilter(collision_layer::kLevelMesh, 0);
  physics.AddEntity(wall, true);
  CWorldQuery& query = CWorldQuery::Get();
  const size_t floats = size / 4;
  for (size_t s = 0; s + 6 <= floats && s < 6 * 64; s += 6) {
    const Vector3 from{FuzzFloatAt(data, size, s), FuzzFloatAt(data, size, s + 1), FuzzFloatAt(data, size, s + 2)};
    const Vector3 to{FuzzFloatAt(data, size, s + 3), FuzzFloatAt(data, size, s + 4), FuzzFloatAt(data, size, s + 5)};
    const bool finite = vec3::IsFinite(from) && vec3::IsFinite(to);
    const Vector3 untouched{7, 7, 7};
    Vector3 point = untouched, normal = untouched;
    float fraction = 7.0f;
    const bool hit = query.RayCast(from, to, &point, &normal, &fraction);
    if (!finite && (hit || point.x != 7.0f || fraction != 7.0f)) __builtin_trap();
    if (hit && (!vec3::IsFinite(point) || !std::isfinite(fraction))) __builtin_trap();
    query.RayCast(from, to, nullptr, nullptr, nullptr);
    point = untouched;
    const bool blocked = query.LineOfSight(from, to, true, (s / 6) % 2 == 1, &point, &normal);
    if (!finite && (blocked || point.x != 7.0f)) __builtin_trap();
    point = untouched;
    if (!finite && query.LineOfSightMask12(from, to, true, &point, nullptr)) __builtin_trap();
    if (point.x != 7.0f && !finite) __builtin_trap();
    // The same bytes as a triangle against the next segment.
    const Vector3 c{FuzzFloatAt(data, size, s + 6), FuzzFloatAt(data, size, s + 7), FuzzFloatAt(data, size, s + 8)};
    float t = 0.0f;
    SegmentHitsTriangle(from, to, c, to, from, &t);
  }
  wall->RemoveReference();
  physics.ShutdownLevel();
  return 0;
}
