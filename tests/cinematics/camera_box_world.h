#pragma once
// A physics world of fixed boxes for the camera tests, and plain game
// objects standing in it: the cameras' probes cast real rays against the
// boxes. The camera system is cleared before and after each test.
#include <gtest/gtest.h>

#include <vector>

#include "cinematics/camera_system.h"
#include "core/math/matrix_ops.h"
#include "core/serial/serializable.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "world/game_object.h"

class CameraBoxWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ids_were_on_ = CSerializable::IdsOn();
    CSerializable::SetIdsOn(true);
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
    CCameraSystem::Get().ResetControllers();
    CCameraSystem::Get().Init();
    CSoldierCamera::ResetSharedState();
  }
  void TearDown() override {
    CCameraSystem::Get().ResetControllers();
    CCameraSystem::Get().Init();
    physics_.ShutdownLevel();
    for (CPhysicsBody* body : bodies_) body->RemoveReference();
    for (CGameObject* object : objects_) object->Release();
    CSerializable::SetIdsOn(ids_were_on_);
  }
  // A fixed box with its centre at (x, y, z) and those half extents.
  CPhysicsBody* Box(float x, float y, float z, float hx, float hy, float hz) {
    Matrix44 m = *Mat4Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    CPhysicsBody* body = MakeFixedBoxBody({hx, hy, hz}, m, 1);
    physics_.GetWorld()->AddEntity(body, true);
    bodies_.push_back(body);
    return body;
  }
  void RemoveBox(CPhysicsBody* body) { physics_.GetWorld()->RemoveEntity(body); }
  CGameObject* Object(float x, float y, float z) {
    auto* object = new CGameObject(0x5EED0100u + static_cast<uint32_t>(objects_.size()));
    for (int i = 0; i < 16; ++i) object->Local().m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    object->Local().m[12] = x;
    object->Local().m[13] = y;
    object->Local().m[14] = z;
    object->UpdateWorldMatrix(true);
    objects_.push_back(object);
    return object;
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<CPhysicsBody*> bodies_;
  std::vector<CGameObject*> objects_;
  bool ids_were_on_ = false;
};

