/*
 * Pushes floating bodies up before each world step. Apply takes the bodies the volume overlaps,
 * has BuoyancyHalfExtents turn mass and inertia into a box, and hands eight spheres of that box to
 * ApplySphereBuoyancy. The surface is the flat top of the volume's bounds, so the push depends on
 * nothing but height.
 */
#include "physics/buoyancy_listener.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_shapes.h"

namespace {
constexpr float kPi = 3.14159265f;
// The tolerance of the shape's own box.
constexpr float kShapeBoxTolerance = 0.01f;
}  // namespace

float ApplySphereBuoyancy(kit::RigidBody* body, kit::Vec3 c, float s, float w, float dt, float k) {
  const float depth = w - (c.y - s);
  if (!(depth > 0.0f) || body == nullptr || body->GetWorld() == nullptr) return 0.0f;
  // A sphere deeper than its diameter counts whole, else the cap under water does: s = 1 with its
  // centre on the surface has depth 1 and volume pi / 3 * 1 * 2 = 2.094, half of 4.189.
  const float volume = depth > 2.0f * s ? 4.0f / 3.0f * kPi * (s * s * s)
                                        : kPi / 3.0f * (depth * depth) * (3.0f * s - depth);
  // Gravity's y is negative, so the minus sign turns the force upwards.
  const float force = body->GetWorld()->GetGravity().y * volume * k * -kWaterDensity;
  body->Activate();
  body->ApplyForce(dt, kit::Vec3{0.0f, force, 0.0f}, c);
  return force;
}

bool BuoyancyHalfExtents(const kit::RigidBody& body, kit::Vec3* halfExtents) {
  const float m = body.GetMass();
  if (!(m > 0.0f)) return false;
  const kit::Vec3 inertia = body.GetInertiaDiagonal();
  // For a solid box Ix - Iy + Iz = m * y * y / 6, which leaves y alone; z and x then follow from
  // Ix and Iz. The max with 0 keeps rounding, or an inertia no box can have, from giving the root
  // a negative number.
  const float y = std::sqrt(std::max(0.0f, (inertia.x - inertia.y + inertia.z) * 6.0f / m));
  const float z = std::sqrt(std::max(0.0f, 12.0f * inertia.x / m - y * y));
  const float x = std::sqrt(std::max(0.0f, 12.0f * inertia.z / m - y * y));
  *halfExtents = kit::Vec3{x * kBuoyancyBoxMargin, y * kBuoyancyBoxMargin, z * kBuoyancyBoxMargin};
  return true;
}

CBuoyancyListener::CBuoyancyListener(kit::AabbPhantom* volume) : volume_(volume) {
  if (volume_ != nullptr) volume_->AddReference();
}

CBuoyancyListener::~CBuoyancyListener() {
  if (volume_ != nullptr) volume_->RemoveReference();
}

void CBuoyancyListener::Apply(kit::World* world, const kit::StepInfo& info) {
  if (volume_ == nullptr || volume_->GetWorld() != world) return;
  const float surface = volume_->GetAabb().max.y;
  for (int i = 0; i < volume_->GetOverlapCount(); ++i) {
    kit::RigidBody* body = volume_->GetOverlap(i);
    if (body == nullptr || body->GetShape() == nullptr || body->IsFixedOrKeyframed()) continue;
    const kit::Aabb box = body->GetShape()->GetAabb(kit::Transform{}, kShapeBoxTolerance);
    const kit::Vec3 diagonal = box.max - box.min;
    if (!(kit::Length(diagonal) * 0.5f > 0.0f)) continue;
    kit::Vec3 h;
    if (!BuoyancyHalfExtents(*body, &h)) continue;
    // Each sphere holds an eighth of the box's volume.
    const float s = std::cbrt(h.x * h.y * h.z * 3.0f / (4.0f * kPi));
    // The box is centred on the centre of mass and not on the body's origin, so the frame joins
    // the body's rotation to that point.
    const kit::Transform frame{body->GetTransform().rotation, body->GetCenterOfMassInWorld()};
    for (int corner = 0; corner < 8; ++corner) {
      // Bits 0, 1 and 2 of the corner choose the side on x, y and z: corner 5 is +x, -y, +z.
      // Moving in by s makes each sphere touch the box's faces.
      const kit::Vec3 local{(corner & 1) ? h.x - s : s - h.x, (corner & 2) ? h.y - s : s - h.y,
                            (corner & 4) ? h.z - s : s - h.z};
      ApplySphereBuoyancy(body, kit::TransformPoint(frame, local), s, surface, info.deltaTime, 1.0f);
    }
  }
}
