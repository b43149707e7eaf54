/*
 * Builds a world with a fixed plane and a box body, and keeps one reference to each object it
 * makes until the destructor releases the bodies, then the world, then the shapes.
 */
#include "platform/physics/kit_flat_ground.h"

namespace kit {

FlatGroundScene::FlatGroundScene(float chassis_mass, Vec3 chassis_position, float half_extent) {
  world = new World(WorldCinfo{});
  const float depth = half_extent * 0.1f;
  // The bounds reach a tenth of the half extent below y = 0: 100 gives -10 to 0.
  plane_ = new PlaneShape({0.0f, 1.0f, 0.0f}, {{-half_extent, -depth, -half_extent}, {half_extent, 0.0f, half_extent}});
  box_ = new BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
  RigidBodyCinfo info;
  info.shape = plane_;
  info.motionType = MotionType::Fixed;
  ground = new RigidBody(info);
  world->AddEntity(ground);
  RigidBodyCinfo chassis_info;
  chassis_info.shape = box_;
  ComputeShapeMassProperties(box_, chassis_mass, chassis_info);
  chassis_info.position = chassis_position;
  chassis = new RigidBody(chassis_info);
  world->AddEntity(chassis);
}

FlatGroundScene::~FlatGroundScene() {
  chassis->RemoveReference();
  ground->RemoveReference();
  world->RemoveReference();
  box_->RemoveReference();
  plane_->RemoveReference();
}

}  // namespace kit
