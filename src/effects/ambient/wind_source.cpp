/*
 * Pushes particles by adding to their drift, never to their position, so the effects of several
 * sources add up. Each source splits its work in two: Update advances the shape and reports
 * whether the source lives on, and Apply reads that shape for one particle. The blast takes its
 * current radius from Update, and the wake its cached direction and length, so Update has to run
 * before Apply for the push to match the present state.
 */
#include "effects/ambient/wind_source.h"

#include <cmath>

#include "core/math/vector3_arith.h"
#include "effects/particles/particle_pool.h"
#include "render/debug_draw.h"

namespace {
constexpr float kBlastPush = 0.2f;
// Closer to the blast centre than this the outward direction is unknown.
constexpr float kBlastCentre2 = 1e-6f;
// A wake shorter than this has no axis to measure along.
constexpr float kWakeMinimumLength2 = 1e-6f;
// Squared distance: within 0.1 units of the axis there is no dependable sideways direction, so no
// push is given.
constexpr float kWakeAxis2 = 0.01f;
constexpr float kWakePush = 0.2f;
constexpr float kWakeFullSize = 3.0f;
constexpr float kWakeLargestSize = 10.0f;
// A fraction of the wake radius, while the back and front limits below are fractions of the way
// from B to A.
constexpr float kWakeCore = 0.8f;
constexpr float kWakeBack = 0.4f;
constexpr float kWakeFront = 0.6f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kRingSteps = 20;

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}  // namespace

uint32_t CWindSource::live_ = 0;

CWindSource::CWindSource(int32_t kindMask) : kindMask_(kindMask) { ++live_; }
CWindSource::~CWindSource() { --live_; }
void CWindSource::DebugDraw(int) {}

// --- Blast -------------------------------------------------------------------

CBlastWind::CBlastWind(const Vector3& c, float r, float t)
    : CWindSource(wind_kind::kBlast), centre(c), start_radius(r), radius(r), radius_squared(r * r), lifetime(t) {}

void CBlastWind::Apply(CParticle& particle, float scale) const {
  // A sequence with its top bit set turns negative in this cast, and such a particle is left
  // alone.
  if (static_cast<int32_t>(particle.sequence) < 0) return;
  const Vector3 q = vec3::Sub(particle.position, centre);
  const float d2 = vec3::Dot(q, q);
  if (d2 > radius_squared || d2 < kBlastCentre2) return;
  const float d = std::sqrt(d2);
  const Vector3 out = vec3::Scale(q, 1.0f / d);
  // The push falls linearly to 0 at the rim: with radius 5, distance 2 and scale 1 it is (5 - 2) *
  // 0.2 = 0.6.
  particle.drift = vec3::Add(particle.drift, vec3::Scale(out, (radius - d) * scale * kBlastPush));
}

// The age test comes first, so a lifetime of 0 never reaches the division. The radius uses the age
// before this step: lifetime 2 in steps of 0.5 gives 1, 0.75, 0.5 and 0.25 of the start radius,
// then false.
bool CBlastWind::Update(float seconds) {
  if (age >= lifetime) return false;
  radius = (1.0f - age / lifetime) * start_radius;
  radius_squared = radius * radius;
  age += seconds;
  return true;
}

// --- Wake --------------------------------------------------------------------

CWakeWind::CWakeWind(const Vector3& a, const Vector3& b, float r)
    : CWindSource(wind_kind::kWake), end_a(a), end_b(b), radius(r), radius_squared(r * r) {}

void CWakeWind::MoveEnds(const Vector3& a, const Vector3& b) {
  end_a = a;
  end_b = b;
  dirty = true;
}

bool CWakeWind::Update(float) {
  if (dirty) {
    const Vector3 ab = vec3::Sub(end_b, end_a);
    // Points from A to B, opposite to the axis in Apply, so subtracting it there pushes towards A.
    direction = vec3::Unit(ab);
    length = vec3::Length(ab);
    dirty = false;
  }
  // A count of 1 means a single holder is left, which ends the wake.
  return RefCount() > 1;
}

void CWakeWind::Apply(CParticle& particle, float scale) const {
  const Vector3 axis = vec3::Sub(end_a, end_b);
  const float axis2 = vec3::Dot(axis, axis);
  if (axis2 < kWakeMinimumLength2) return;
  // 1. Where along the path: 0 at B, 1 at A.
  const float t = vec3::Dot(vec3::Sub(particle.position, end_b), axis) / axis2;
  if (t < 0.0f || t > 1.0f) return;
  // 2. Off the axis.
  const Vector3 c = vec3::Add(end_b, vec3::Scale(axis, t));
  const Vector3 e = vec3::Sub(particle.position, c);
  const float d2 = vec3::Dot(e, e);
  if (d2 > radius_squared || d2 <= kWakeAxis2) return;
  const float d = std::sqrt(d2);
  const float n = d / radius;
  const Vector3 u = vec3::Scale(e, 1.0f / d);
  // 3. Large particles are pushed less, the largest not at all.
  const float s = particle.size;
  if (s > kWakeLargestSize) return;
  float f = kWakePush * scale;
  // The 7 is 10 - 3, so the factor runs from 1 at size 3 to 0 at size 10; size 6.5 gives half.
  if (s > kWakeFullSize) f = f * (kWakeLargestSize - s) / 7.0f;
  Vector3& drift = particle.drift;
  if (t < kWakeBack) {
    // 4. Behind: out from the core and along the path, drawn in outside it.
    if (n < kWakeCore) {
      // The 1.25 is 1 / 0.8, scaling the term to 1 on the axis and 0 at the core's edge.
      drift = vec3::Add(drift, vec3::Scale(u, radius * f * (kWakeCore - n) * 1.25f));
      drift = vec3::Sub(drift, vec3::Scale(direction, 0.1f * f * n));
    } else {
      drift = vec3::Sub(drift, vec3::Scale(direction, length * 2.0f * f));
    }
  } else if (t > kWakeFront) {
    // 5. Ahead: carried along the core, drawn in outside it.
    if (n < kWakeCore) {
      drift = vec3::Add(drift, vec3::Scale(direction, length * 4.0f * f));
    } else {
      drift = vec3::Sub(drift, vec3::Scale(u, radius * 2.0f * f));
    }
  } else if (n >= kWakeCore) {
    // 6. The middle: only the edge is drawn in.
    drift = vec3::Sub(drift, vec3::Scale(u, radius * 2.0f * f));
  }
}

void CWakeWind::DebugDraw(int) {
  // Refreshes a stale direction before drawing; the result is ignored.
  Update(0.0f);
  // A helper nearly parallel to the path would make the cross product vanish, so steep paths use
  // the X axis.
  const Vector3 helper = std::fabs(direction.y) > 0.9f ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f};
  const Vector3 x = vec3::Unit(Cross(direction, helper));
  const Vector3 y = Cross(direction, x);
  Vector3 previousA{0, 0, 0}, previousB{0, 0, 0};
  for (int i = 0; i <= kRingSteps; ++i) {
    const float angle = static_cast<float>(i) * 0.05f * 6.2831855f;
    const Vector3 ring =
        vec3::Add(vec3::Scale(x, std::cos(angle) * radius), vec3::Scale(y, std::sin(angle) * radius));
    const Vector3 atA = vec3::Add(end_a, ring);
    const Vector3 atB = vec3::Add(end_b, ring);
    if (i >= 1) {
      CDebugDraw::WorldLine(previousA, atA, kWhite, false);
      CDebugDraw::WorldLine(previousB, atB, kWhite, false);
    }
    // The last step repeats the first point to close the rings, so it needs no joining line.
    if (i < kRingSteps) CDebugDraw::WorldLine(atA, atB, kWhite, false);
    previousA = atA;
    previousB = atB;
  }
}
