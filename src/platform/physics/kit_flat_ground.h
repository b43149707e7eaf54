#pragma once
// A world of its own with a flat fixed ground (a plane at y = 0 over a
// square of the given half extent) and a dynamic box chassis (half extents
// 2 x 0.5 x 1) of the given mass standing above it: the scene a vehicle rig
// is tried on away from any level.
#include "platform/physics/kit.h"

namespace kit {

class FlatGroundScene {
 public:
  FlatGroundScene(float chassis_mass, Vec3 chassis_position, float half_extent);
  ~FlatGroundScene();
  FlatGroundScene(const FlatGroundScene&) = delete;
  FlatGroundScene& operator=(const FlatGroundScene&) = delete;

  World* world = nullptr;
  RigidBody* ground = nullptr;
  RigidBody* chassis = nullptr;

 private:
  PlaneShape* plane_ = nullptr;
  BoxShape* box_ = nullptr;
};

}  // namespace kit
