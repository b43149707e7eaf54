#pragma once
// The physics manager's listeners on its world: contact sounds, the world's
// border (bodies that leave the extents) and the template bodies' wake-ups.
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"

// Plays a contact sound for a new contact point faster than 1.0 between
// bodies not cooling down (while the manager's contact sounds are on).
class CContactSoundListener final : public kit::CollisionListener {
 public:
  void ContactPointAdded(kit::ContactPointEvent& event) override;
};

// Hands bodies that leave the world's extents to the manager.
class CWorldBorder final : public kit::BroadPhaseBorder {
 public:
  void EntityLeftBroadPhase(kit::RigidBody* body) override;
};

// Hands template bodies that wake to the manager.
class CPhysicsActivationListener final : public kit::EntityActivationListener {
 public:
  void EntityActivated(kit::RigidBody* body) override;
};
