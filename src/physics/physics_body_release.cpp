// Giving single template bodies and constraints back to the physics manager
// while the level runs (a character's ragdoll when the character goes).
#include <algorithm>

#include "physics/physics_body.h"
#include "physics/physics_listeners.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_world.h"

namespace {

// Drops the list's reference only when the body was found, and after the erase, so the list never
// holds a pointer it has no reference for.
void DropFrom(std::vector<CPhysicsBody*>& list, CPhysicsBody* body) {
  const auto it = std::find(list.begin(), list.end(), body);
  if (it == list.end()) return;
  list.erase(it);
  body->RemoveReference();
}

}  // namespace

void CPhysicsManager::ReleaseTemplateBody(CPhysicsBody* body) {
  if (body == nullptr) return;
  // The caller's reference keeps the body alive until the end.
  body->AddReference();
  if (kit::World* world = body->GetWorld()) world->RemoveEntity(body);
  // The flag mirrors membership of the active list, so both are cleared together; the pending list
  // below works the same way.
  if ((body->Flags() & CPhysicsBody::kFlagListed) != 0) {
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagListed);
    DropFrom(active_, body);
  }
  if ((body->Flags() & CPhysicsBody::kFlagPending) != 0) {
    body->flags_ &= static_cast<uint16_t>(~CPhysicsBody::kFlagPending);
    DropFrom(pending_, body);
  }
  // No flag is tested for this list, so it is searched each time.
  DropFrom(cooldowns_, body);
  if (const auto it = awake_.find(body->GetSerial()); it != awake_.end()) {
    awake_.erase(it);
    body->RemoveReference();
  }
  if (const auto it = templateBodies_.find(body->GetSerial()); it != templateBodies_.end()) {
    templateBodies_.erase(it);
    // The listener comes off while the map's reference is still held.
    body->RemoveActivationListener(activation_);
    body->RemoveReference();
  }
  // Balances the reference taken at the top. If it was the last one the body ends here, so nothing
  // may touch it afterwards.
  body->RemoveReference();
}

void CPhysicsManager::ReleaseTemplateConstraint(kit::ConstraintInstance* constraint) {
  if (constraint == nullptr) return;
  if (kit::World* owner = constraint->GetOwner()) owner->RemoveConstraint(constraint);
  // Only a constraint found in the map loses a reference, so a constraint the map does not hold
  // keeps its count.
  if (const auto it = constraints_.find(constraint->GetSerial()); it != constraints_.end()) {
    constraints_.erase(it);
    constraint->RemoveReference();
  }
}
