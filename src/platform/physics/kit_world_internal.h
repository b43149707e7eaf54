#pragma once
// What the world's sources share: the record of a new contact point taken
// inside the library's step, the chains built from it, and the phantoms'
// bookkeeping. Included by the adapter's sources only.
#include <cstddef>
#include <vector>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_contact_cache.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_world.h"

namespace kit {

inline constexpr int kMaxChainDepth = 16;

struct ContactLevel {
  const Shape* shape;
  ShapeType type;
  uint32_t key;
};

// One side of a contact, root first.
struct ContactSide {
  int depth = 0;
  ContactLevel levels[kMaxChainDepth];
};

struct ContactRecord {
  RigidBody* a;
  RigidBody* b;
  ContactSide sideA;
  ContactSide sideB;
  Vec3 position;
  Vec3 normal;
  float separatingSpeed;
  size_t sequence;
};

// Fills `storage` with the chain of `side` for `body` and returns its leaf.
const CdBody* BuildChain(const ContactSide& side, RigidBody* body, CdBody* storage);

struct WorldInternals {
  static std::vector<ContactRecord, KitAllocator<ContactRecord>>& Contacts(World* world);
  static btDiscreteDynamicsWorld* Library(const World* world);
};

// The dispatcher's touching pairs as plain values (kit_contact_cache.cpp).
void ReadContactCache(btDispatcher* dispatcher, std::vector<ContactManifoldState>& out);
// Empties every pair's points, then gives each listed pair its points back
// (a pair met the other way round takes them turned); `reportedMark` marks
// the points already reported. Answers how many pairs took points.
size_t PlaceContactCache(btDispatcher* dispatcher, const ContactManifoldState* states, size_t count,
                         void* reportedMark);

struct PhantomInternals {
  static World* WorldOf(const Phantom* phantom) { return phantom->world_; }
  static void SetWorld(Phantom* phantom, World* world) { phantom->world_ = world; }
  static void Update(Phantom* phantom) { phantom->UpdateOverlaps(); }
  // Drops a body that left the world (listeners told).
  static void Forget(Phantom* phantom, RigidBody* body);
  // Drops every overlap (listeners told).
  static void Clear(Phantom* phantom);
};

}  // namespace kit
