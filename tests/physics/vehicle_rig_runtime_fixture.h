/*
 * Builds a jeep rig in a private physics world and takes both apart again, so that a test deriving
 * from the class starts with `rig_` already built and `chassis_` in place above the ground.
 */
#pragma once
// A rig over a chassis box resting on flat ground in a world of its own,
// with the default driving tuning; no vehicle object around it.
#include <gtest/gtest.h>

#include <string>

#include "content/sample_vehicles.h"
#include "physics/physical_vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_vehicle.h"

class VehicleRigRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tuning is a global, so it is reset both here and in TearDown; values a test changes do
    // not reach the next one.
    g_driveTuning = DriveTuning{};
    world_ = new kit::World(kit::WorldCinfo{});
    plane_ = new kit::PlaneShape({0.0f, 1.0f, 0.0f}, {{-1000.0f, -50.0f, -1000.0f}, {1000.0f, 0.0f, 1000.0f}});
    kit::RigidBodyCinfo ground;
    ground.shape = plane_;
    ground.motionType = kit::MotionType::Fixed;
    ground_ = new kit::RigidBody(ground);
    world_->AddEntity(ground_);
    box_ = new kit::BoxShape({2.0f, 0.5f, 1.0f}, 0.05f);
    kit::RigidBodyCinfo info;
    info.shape = box_;
    kit::ComputeShapeMassProperties(box_, 1000.0f, info);
    info.position = {0.0f, 0.8f, 0.0f};
    chassis_ = new kit::RigidBody(info);
    world_->AddEntity(chassis_);
    std::string why;
    ASSERT_TRUE(rig_.Build(SampleJeepPhysics(), chassis_, &why)) << why;
  }
  void TearDown() override {
    // The rig goes while the chassis and the world it was built in still exist; `rig_` itself is a
    // member and outlives TearDown.
    rig_.Destroy();
    chassis_->RemoveReference();
    ground_->RemoveReference();
    world_->RemoveReference();
    box_->RemoveReference();
    plane_->RemoveReference();
    g_driveTuning = DriveTuning{};
  }
  // Refers into the rig's instance, so it needs a built rig.
  const kit::VehicleDriverInputStatus& Input() const { return rig_.Instance()->input; }

  kit::World* world_ = nullptr;
  kit::PlaneShape* plane_ = nullptr;
  kit::BoxShape* box_ = nullptr;
  kit::RigidBody* ground_ = nullptr;
  kit::RigidBody* chassis_ = nullptr;
  CPhysicalVehicle rig_;
};
