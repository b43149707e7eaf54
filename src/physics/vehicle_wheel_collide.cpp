/*
 * Finds the ground under each wheel. Init builds a box phantom around the wheel rays and registers
 * this object as its listener, which rejects the chassis. On each CollideWheels call the box is
 * moved first, then one ray per wheel is cast through the phantom, and the nearest hit's fraction
 * becomes a contact with length, point, friction and closing speed. The filter word must be set
 * before the first Init, because the phantom takes it at construction.
 */
#include "physics/vehicle_wheel_collide.h"

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_queries.h"

namespace {

// The nearest hit of a ray on anything but the chassis.
class NearestHit final : public kit::RayHitCollector {
 public:
  explicit NearestHit(const kit::RigidBody* chassis) : chassis_(chassis) {}
  void AddRayHit(const kit::CdBody& leaf, const kit::ShapeRayCastOutput& hit) override {
    // The fraction starts at 1 and the test is strict, so a hit at the very end of the ray is
    // ignored, and of two equal hits the first stays.
    if (leaf.body == chassis_ || !(hit.hitFraction < fraction)) return;
    fraction = hit.hitFraction;
    earlyOutHitFraction = fraction;
    body = leaf.body;
    shape_key = hit.shapeKey;
  }
  float fraction = 1.0f;
  kit::RigidBody* body = nullptr;
  uint32_t shape_key = 0xFFFFFFFFu;

 private:
  const kit::RigidBody* chassis_;
};

// Velocity of a point fixed to a turning body: the linear part plus spin crossed with the offset
// from the centre of mass. No body counts as standing still.
kit::Vec3 PointVelocity(const kit::RigidBody* body, kit::Vec3 point) {
  if (body == nullptr) return {};
  return body->GetLinearVelocity() + kit::Cross(body->GetAngularVelocity(), point - body->GetCenterOfMassInWorld());
}

kit::Vec3 Min(kit::Vec3 a, kit::Vec3 b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z}; }
kit::Vec3 Max(kit::Vec3 a, kit::Vec3 b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z}; }

}  // namespace

CVehicleWheelCollide::~CVehicleWheelCollide() {
  if (phantom_ != nullptr) {
    // Unregister before dropping the reference: the phantom may outlive this object if others hold
    // it, and would then call a dead listener.
    phantom_->RemoveOverlapListener(this);
    phantom_->RemoveReference();
  }
}

kit::Aabb CVehicleWheelCollide::ComputeWheelsAabb(const kit::VehicleInstance& instance) {
  // Seeded with a real ray point, so the box is not stretched to the world origin.
  kit::Aabb box{instance.Wheel(0).rayStart, instance.Wheel(0).rayStart};
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    const kit::VehicleWheelState& w = instance.Wheel(i);
    box.min = Min(Min(box.min, w.rayStart), w.rayEnd);
    box.max = Max(Max(box.max, w.rayStart), w.rayEnd);
  }
  return box;
}

void CVehicleWheelCollide::Init(const kit::VehicleInstance& instance) {
  chassis_ = instance.GetChassis();
  // A repeated Init only changes the chassis; the phantom and its single listener registration
  // stay.
  if (phantom_ != nullptr) return;
  phantom_ = new kit::AabbPhantom(ComputeWheelsAabb(instance), filter_word);
  phantom_->AddOverlapListener(this);
}

void CVehicleWheelCollide::CollidableAdded(const kit::PhantomOverlapEvent& event, bool* reject) {
  // The chassis is never its own ground.
  if (event.body == chassis_) *reject = true;
}

kit::VehicleWheelContact CVehicleWheelCollide::ContactFromHit(const kit::VehicleWheelState& wheel, float rest_length,
                                                              float radius, float fraction, kit::RigidBody* body,
                                                              uint32_t shape_key, const kit::RigidBody* chassis,
                                                              float clipping) {
  kit::VehicleWheelContact c;
  c.normal = -wheel.suspensionDirection;
  if (body == nullptr) {
    c.point = wheel.rayEnd;
    c.friction = 0.0f;
    c.currentLength = rest_length;
    c.closingSpeed = 0.0f;
    c.clippingScale = 1.0f;
    return c;
  }
  c.body = body;
  c.shapeKey = shape_key;
  // With radius 0.4, rest length 0.3 and fraction 0.8, d is 0.56 and the suspension length 0.16. A
  // hit closer than the radius gives a negative length.
  const float d = (radius + rest_length) * fraction;
  c.currentLength = d - radius;
  c.point = wheel.rayStart + wheel.suspensionDirection * d;
  c.friction = GetContactFriction(body->GetFriction());
  // The normal is the reversed suspension direction, so for a unit direction p is -1. A clipping
  // cosine below 1 then takes the second branch, with scale 1 and the closing speed equal to vrel,
  // which is negative while the chassis approaches the ground.
  const float p = kit::Dot(c.normal, wheel.suspensionDirection);
  const float vrel = kit::Dot(PointVelocity(chassis, c.point) - PointVelocity(body, c.point), c.normal);
  if (p >= -clipping) {
    c.closingSpeed = 0.0f;
    c.clippingScale = 1.0f / clipping;
  } else {
    c.closingSpeed = vrel * (-1.0f / p);
    c.clippingScale = -1.0f / p;
  }
  return c;
}

void CVehicleWheelCollide::CollideWheels(float, const kit::VehicleInstance& instance,
                                         kit::VehicleWheelContact* contacts) {
  // The phantom's overlaps are found again as its box moves.
  if (phantom_ != nullptr) phantom_->SetAabb(ComputeWheelsAabb(instance));
  const kit::VehicleData& data = instance.Data();
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    const kit::VehicleWheelState& w = instance.Wheel(i);
    NearestHit hit(chassis_);
    // Before Init there is no phantom, so the collector stays empty and the wheel gets the no-hit
    // contact.
    if (phantom_ != nullptr) {
      kit::WorldRayCastInput ray;
      ray.from = w.rayStart;
      ray.to = w.rayEnd;
      ray.filterInfo = filter_word;
      phantom_->CastRay(ray, hit);
    }
    const float rest = instance.Suspension()->wheels[i].restLength;
    contacts[i] = ContactFromHit(w, rest, data.wheels[i].radius, hit.body != nullptr ? hit.fraction : 1.0f, hit.body,
                                 hit.shape_key, instance.GetChassis(), data.normalClippingAngleCos);
  }
}
