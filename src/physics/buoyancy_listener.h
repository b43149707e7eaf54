#pragma once
// Floating in the level's water: every body the water volume overlaps is
// taken as a box with its mass and inertia, the box as eight spheres of an
// eighth of its volume each, and every sphere under the surface is pushed up
// by the weight of the water it displaces. The listener runs before each
// sub-step of the world it was registered with.
#include "platform/physics/kit_math.h"
#include "platform/physics/kit_world.h"

namespace kit {
class AabbPhantom;
class RigidBody;
}  // namespace kit

// Water density (kg per cubic metre) and the margin by which the box made
// from a body's inertia is grown.
inline constexpr float kWaterDensity = 1000.0f;
inline constexpr float kBuoyancyBoxMargin = 0.505f;

// The push on one sphere of radius s centred at c for water at height w over
// dt seconds: nothing when the sphere's bottom is at or above the surface,
// else gravity.y x displaced volume x density factor k x -1000 upwards,
// applied at c after waking the body. Returns the force (0 for none).
float ApplySphereBuoyancy(kit::RigidBody* body, kit::Vec3 c, float s, float w, float dt, float k);

// The box of a body's inertia, half extents, as the listener floats it: the
// sides of the solid box with the body's mass and inertia diagonal, grown by
// the margin. False for a body of no mass.
bool BuoyancyHalfExtents(const kit::RigidBody& body, kit::Vec3* halfExtents);

class CBuoyancyListener : public kit::WorldStepListener {
 public:
  // Floats what `volume` overlaps (one reference held on the volume).
  explicit CBuoyancyListener(kit::AabbPhantom* volume);
  ~CBuoyancyListener() override;
  CBuoyancyListener(const CBuoyancyListener&) = delete;
  CBuoyancyListener& operator=(const CBuoyancyListener&) = delete;

  void OnStep(kit::World* world, const kit::StepInfo& info) override { Apply(world, info); }
  // Each overlapping dynamic body's eight spheres, against the volume's top.
  void Apply(kit::World* world, const kit::StepInfo& info);

 private:
  kit::AabbPhantom* volume_;
};
