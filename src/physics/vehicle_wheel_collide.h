#pragma once
// The wheels' feel for the ground: a box phantom around the four wheel rays,
// brought up to date before the rays are cast (so the rays see what overlaps
// the wheels now, not what overlapped them a step ago), each wheel's
// suspension ray cast only against what the phantom holds, the vehicle's own
// chassis never among them. A hit's normal always points straight back up
// the suspension, whatever the slope struck.
#include <cstdint>

#include "platform/physics/kit_vehicle.h"

class CVehicleWheelCollide final : public kit::VehicleWheelCollide, private kit::PhantomOverlapListener {
 public:
  CVehicleWheelCollide() = default;
  ~CVehicleWheelCollide() override;

  // The word of the rays and the phantom (the chassis's).
  uint32_t filter_word = 0;

  void Init(const kit::VehicleInstance& instance) override;
  void CollideWheels(float deltaTime, const kit::VehicleInstance& instance, kit::VehicleWheelContact* contacts) override;
  kit::Phantom* GetPhantom() const override { return phantom_; }

  // The box of every wheel's ray start and end.
  static kit::Aabb ComputeWheelsAabb(const kit::VehicleInstance& instance);
  // The friction of a contact body (passed through unchanged).
  static float GetContactFriction(float friction) { return friction; }
  // One wheel's contact from a ray's hit fraction (1 and no body for none):
  // d = (radius + rest length) x fraction along the suspension.
  static kit::VehicleWheelContact ContactFromHit(const kit::VehicleWheelState& wheel, float rest_length, float radius,
                                                 float fraction, kit::RigidBody* body, uint32_t shape_key,
                                                 const kit::RigidBody* chassis, float clipping);

 private:
  void CollidableAdded(const kit::PhantomOverlapEvent& event, bool* reject) override;
  void CollidableRemoved(const kit::PhantomOverlapEvent&) override {}

  kit::AabbPhantom* phantom_ = nullptr;
  const kit::RigidBody* chassis_ = nullptr;
};
