#pragma once
// Fixed boxes in the physics manager's world for the firing and projectile
// tests: walls, ground and water of the level mesh's layer.
#include <vector>

#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

// A fixed box centred at `c` with half extents `half` and a surface
// material, on the level mesh's layer, in the running world.
inline CPhysicsBody* AddFixedBox(const Vector3& c, const Vector3& half, uint8_t material) {
  Matrix44 at{};
  for (int i = 0; i < 16; ++i) at.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  at.m[12] = c.x;
  at.m[13] = c.y;
  at.m[14] = c.z;
  CPhysicsBody* body = MakeFixedBoxBody(half, at, material);
  body->SetCollisionFilter(collision_layer::kLevelMesh, 0);
  CPhysicsManager::Get().GetWorld()->AddEntity(body, true);
  return body;
}

// Takes the boxes out of their world and drops them.
inline void RemoveFixedBoxes(std::vector<CPhysicsBody*>& bodies) {
  for (CPhysicsBody* body : bodies) {
    if (kit::World* world = body->GetWorld()) world->RemoveEntity(body);
    body->RemoveReference();
  }
  bodies.clear();
}
