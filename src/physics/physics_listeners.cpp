/*
 * Turns kit callbacks into game reactions. For a new contact point, the two surface materials
 * select a cue, which goes to the impact manager with the contact's speed and mass. Bodies that
 * leave the broad phase or wake up are passed straight to the physics manager, which also keeps
 * the sound cooldowns.
 */
#include "physics/physics_listeners.h"

#include <algorithm>
#include <cmath>

#include "effects/effects_services.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/physics_queries.h"

namespace {

// Cues by name hash.
constexpr uint32_t A = 0x5E4EF3FFu, B = 0xC48723DBu, C = 0x9F53AC1Du, D = 0xCD6C3394u, E = 0x45B8E38Bu;

// Row r lists the cues for second materials 0..r.
constexpr uint32_t kContactSounds[16][16] = {
    {A},
    {A, B},
    {C, C, C},
    {B, C, C, C},
    {D, B, C, B, D},
    {D, B, C, B, D, D},
    {D, B, C, B, D, D, D},
    {D, B, C, B, D, D, D, D},
    {E, E, C, E, E, E, D, E, E},
    {E, C, C, E, E, E, E, E, E, E},
    {D, B, C, B, D, D, E, D, E, E, D},
    {D, B, C, B, D, D, D, D, E, E, D, D},
    {D, B, C, B, D, D, D, D, E, E, D, D, D},
    {D, B, C, B, D, D, D, D, E, E, D, D, D, D},
    {D, B, C, B, D, D, D, D, E, E, D, D, D, D, D},
    {A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A},
};

}  // namespace

// The table is filled only up to its diagonal, so the larger material picks the row and argument
// order does not matter: (2, 4) and (4, 2) both read row 4, column 2, which is C. A material of 16
// or more gives 0, meaning no cue.
uint32_t ContactSoundCue(uint32_t materialA, uint32_t materialB) {
  const uint32_t high = std::max(materialA, materialB);
  const uint32_t low = std::min(materialA, materialB);
  return high < 16 ? kContactSounds[high][low] : 0u;
}

void CContactSoundListener::ContactPointAdded(kit::ContactPointEvent& event) {
  CPhysicsManager& manager = CPhysicsManager::Get();
  if (!manager.ContactSoundsOn() || std::fabs(event.separatingSpeed) < 1.0f) return;
  CPhysicsBody* bodies[2] = {CPhysicsBody::FromEntity(event.bodyA), CPhysicsBody::FromEntity(event.bodyB)};
  const kit::CdBody* chains[2] = {event.chainA, event.chainB};
  for (CPhysicsBody* body : bodies)
    if (body != nullptr && body->SoundCooldown() > 0.0f) return;
  // A side without a material shape stays at 0, which is a real material: 0 against 0 gives A.
  uint32_t materials[2] = {0, 0};
  float mass = 0.0f;
  for (int i = 0; i < 2; ++i) {
    const kit::Shape* shape = chains[i] != nullptr ? GetContactMaterialShape(chains[i]) : nullptr;
    if (shape != nullptr)
      materials[i] = static_cast<uint32_t>(GetShapeKeyMaterial(shape, kit::ChainShapeKey(chains[i])));
    // The cooldown starts before the cue is looked up, so a pair without a cue goes quiet too.
    if (bodies[i] != nullptr && (shape == nullptr || shape->GetType() != kit::ShapeType::BvTree)) {
      mass += bodies[i]->Mass();
      manager.ListCooldown(bodies[i]);
    }
  }
  const uint32_t cue = ContactSoundCue(materials[0], materials[1]);
  if (cue == 0) return;
  CImpactManager::Get().SpawnCollisionImpact(cue, Vector3{event.position.x, event.position.y, event.position.z},
                                             event.separatingSpeed, mass);
}

void CWorldBorder::EntityLeftBroadPhase(kit::RigidBody* body) { CPhysicsManager::Get().OnBodyLeftWorld(body); }

void CPhysicsActivationListener::EntityActivated(kit::RigidBody* body) {
  CPhysicsManager::Get().OnEntityActivated(body);
}
