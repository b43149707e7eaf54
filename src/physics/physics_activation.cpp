// Body activation, anchors and the world bookkeeping of the physics manager.
#include <algorithm>
#include <cmath>

#include "core/text/crc_string.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_listeners.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

// The anchor's limits: 0.2 along the body's axis 1, a twist of +-2.7
// degrees and a cone of 14.4 degrees.
constexpr float kAnchorSlide = 0.2f;
// Radians: 2.7 * pi / 180 = 0.0471.
constexpr float kAnchorTwist = 0.04712389f;
constexpr float kAnchorCone = 0.25132743f;
// Owner flags of a removable piece.
constexpr uint32_t kRemovablePieceFlags = 0x18000u;

}  // namespace

// The listed flag keeps a body from entering the list twice, and the list takes a reference of its
// own. Transient bodies are not listed.
void CPhysicsManager::AddActiveBody(CPhysicsBody* body) {
  if (!on_ || body == nullptr) return;
  if ((body->Flags() & (CPhysicsBody::kFlagListed | CPhysicsBody::kFlagTransient)) != 0) return;
  body->flags_ |= CPhysicsBody::kFlagListed;
  body->AddReference();
  active_.push_back(body);
}

// The kit reports a change of a body's activity after a step; a body that
// enters the world awake, or turns dynamic awake, never changes and is
// announced here instead.
void CPhysicsManager::AnnounceActivation(CPhysicsBody* body) {
  // Limited to bodies whose serial is in templateBodies_; the body must already be in the world,
  // so callers add it first.
  if (activation_ != nullptr && templateBodies_.count(body->GetSerial()) != 0 && body->IsInWorld() &&
      !body->IsFixedOrKeyframed() && body->IsActive())
    activation_->EntityActivated(body);
}

// The plain way in: unlike AddBodyToWorld it ignores the removed flag, leaves the transform alone
// and does not bring back parked constraints.
void CPhysicsManager::AddEntity(CPhysicsBody* body, bool activate) {
  if (body == nullptr || world_ == nullptr || body->IsInWorld()) return;
  // The kit notifies the body's entity listeners.
  if (!world_->AddEntity(body, activate)) return;
  AddActiveBody(body);
  AnnounceActivation(body);
}

void CPhysicsManager::AddBodyToWorld(CPhysicsBody* body, bool force) {
  if (body == nullptr || world_ == nullptr || body->IsInWorld()) return;
  // OnBodyLeftWorld sets this flag, so a body that fell out of the world stays out unless the
  // caller forces it, as EnableBody does for inactive pieces.
  if ((body->Flags() & CPhysicsBody::kFlagRemoved) != 0 && !force) return;
  // The owner's matrix decides where the body enters, so this comes before AddEntity.
  if (CGameObject* owner = body->GetOwner()) body->SetTransformFromMatrix(owner->world);
  if (!world_->AddEntity(body, true)) return;
  AddActiveBody(body);
  // Has to follow AddEntity: ReaddBodyConstraints tests only the other body for being in the
  // world, not this one.
  ReaddBodyConstraints(body);
  AnnounceActivation(body);
}

void CPhysicsManager::ReaddBodyConstraints(CPhysicsBody* body) {
  if (body == nullptr || world_ == nullptr) return;
  // A copy: unparking changes the lists.
  const std::vector<kit::ConstraintInstance*> parked(body->ParkedConstraints().begin(),
                                                     body->ParkedConstraints().end());
  for (kit::ConstraintInstance* constraint : parked) {
    if (constraint == nullptr) continue;
    CPhysicsBody* other = CPhysicsBody::FromEntity(constraint->GetOtherEntity(body));
    // A constraint whose other body is still out stays parked on both. If A and B are both out and
    // A returns first, nothing happens here; when B returns, its own list brings the constraint
    // back and clears it from A too.
    if (other == nullptr || other == body || !other->IsInWorld()) continue;
    world_->AddConstraint(constraint);
    other->UnparkConstraint(constraint);
    other->CompactParkedConstraints();
    body->UnparkConstraint(constraint);
  }
  body->CompactParkedConstraints();
}

// Takes an owned body out of its world and parks its joints to other game bodies, so that
// AddBodyToWorld can restore them later.
void CPhysicsManager::RemoveBodyFromWorld(CPhysicsBody* body) {
  if (body == nullptr || body->GetOwner() == nullptr || body->GetWorld() == nullptr) return;
  kit::World* world = body->GetWorld();
  std::vector<kit::ConstraintInstance*> attached;
  world->GetConstraintsOfBody(body, attached);
  for (auto it = attached.rbegin(); it != attached.rend(); ++it) {
    kit::ConstraintInstance* constraint = *it;
    const kit::ConstraintType type = constraint->GetData() != nullptr ? constraint->GetData()->GetType()
                                                                      : kit::ConstraintType::Generic;
    // A constraint without data counts as generic, so it is skipped here as well.
    if (type == kit::ConstraintType::Generic || type == kit::ConstraintType::Contact) continue;
    // Only constraints between two game bodies are parked: an anchor or a
    // joint to the world's fixed body stays with the world.
    CPhysicsBody* a = CPhysicsBody::FromEntity(constraint->GetEntityA());
    CPhysicsBody* b = CPhysicsBody::FromEntity(constraint->GetEntityB());
    if (a == nullptr || b == nullptr) continue;
    // Both ends list the constraint, so whichever body returns last finds it.
    a->ParkConstraint(constraint);
    b->ParkConstraint(constraint);
    world->RemoveConstraint(constraint);
  }
  world->RemoveEntity(body);
  AddActiveBody(body);
}

// `kind` is a mask: a flag counts only when the body carries it and the caller asks for it. An
// inactive piece is put into the world and the other bits are then ignored; the rest turn a fixed
// or keyframed body dynamic.
void CPhysicsManager::EnableBody(CPhysicsBody* body, uint32_t kind) {
  if (body == nullptr) return;
  const uint32_t m = body->Flags() & kind;
  if ((m & CPhysicsBody::kFlagInactivePiece) != 0) {
    if (!body->IsInWorld()) AddBodyToWorld(body, true);
    return;
  }
  if ((m & 0x38u) == 0 || !body->IsFixedOrKeyframed()) return;
  // An inverse mass of zero means no force could move the body, so it stays as it is.
  if (body->GetStoredDynamicMotion().massInv <= 0.0f) return;
  // The joints come back before the body turns dynamic, so it does not start moving without them.
  ReaddBodyConstraints(body);
  body->SetMotionType(kit::MotionType::Dynamic, true);
  body->NotifyEntityAdded();
  AnnounceActivation(body);
}

void CPhysicsManager::SetBodiesEnabled(VornObject* object, uint32_t kind) {
  if (object == nullptr) return;
  if (CGameObject* game = CGameObject::FromNode(object); game != nullptr && game->GetBody() != nullptr)
    EnableBody(game->GetBody(), kind);
  for (VornBaseNode* child = object->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsType(kTypeVornObject)) continue;
    const CGameObject* game = CGameObject::FromNode(child);
    // Skips the child's whole subtree, not just its body. The object passed in by the caller is
    // not tested.
    if ((game != nullptr && (game->FlagWord() & 0x0400u) != 0) || child->IsType(CrcStringConst("CProp"))) continue;
    SetBodiesEnabled(static_cast<VornObject*>(child), kind);
  }
}

// Ties the body to the world's fixed body at its present place, with a little play. A body already
// anchored keeps its first anchor.
void CPhysicsManager::AnchorBody(CPhysicsBody* body) {
  if (body == nullptr || body->IsNotSimulated() || !body->IsInWorld() || body->IsAnchored()) return;
  kit::World* world = body->GetWorld();
  const kit::Transform t = body->GetTransform();
  auto* data = new kit::GenericData;
  // The pivot on the world's side is the body's current position and the one on the body's side
  // its origin, so the anchor starts with nothing to correct.
  data->pivotA = t.translation;
  data->pivotB = {0.0f, 0.0f, 0.0f};
  data->basisB = t.rotation;
  // Equal limits lock an axis; only axis 1 gets room to slide.
  data->linearMin[0] = data->linearMax[0] = 0.0f;
  data->linearMin[1] = -kAnchorSlide;
  data->linearMax[1] = kAnchorSlide;
  data->linearMin[2] = data->linearMax[2] = 0.0f;
  data->twistAxis = 1;
  data->twistLimit = kAnchorTwist;
  data->coneLimit = kAnchorCone;
  auto* anchor = new kit::ConstraintInstance(world->GetFixedRigidBody(), body, data, 1);
  // Drops the construction reference; the constraint instance holds the data from here on.
  data->RemoveReference();
  world->AddConstraint(anchor);
  // The property keeps the anchor's construction reference, which ReleaseAnchor gives up.
  body->SetProperty(CPhysicsBody::kAnchorProperty, reinterpret_cast<uintptr_t>(anchor));
}

void CPhysicsManager::ReleaseAnchor(CPhysicsBody* body) {
  if (body == nullptr) return;
  kit::ConstraintInstance* anchor = body->Anchor();
  if (anchor == nullptr) return;
  // World first, then the property, then the reference: the pointer stays valid until its last use
  // and the body never names a released anchor.
  if (anchor->GetOwner() != nullptr) anchor->GetOwner()->RemoveConstraint(anchor);
  body->RemoveProperty(CPhysicsBody::kAnchorProperty);
  anchor->RemoveReference();
}

void CPhysicsManager::OnEntityActivated(kit::RigidBody* entity) {
  CPhysicsBody* body = CPhysicsBody::FromEntity(entity);
  // The serial in awake_ makes a repeated report do nothing.
  if (body == nullptr || awake_.count(body->GetSerial()) != 0) return;
  CGameObject* owner = body->GetOwner();
  if (owner != nullptr && owner->IsType(CrcStringConst("CHuman"))) return;
  InsertAwake(body);
  if (owner == nullptr) return;
  // Either of the two flag bits is enough. A body already pending keeps the delay it has.
  if ((owner->FlagWord() & kRemovablePieceFlags) != 0 && (body->Flags() & CPhysicsBody::kFlagPending) == 0) {
    // The low 7 bits of the owner's removal delay, less one second (a delay
    // of 0 waits as long as the word allows).
    const uint32_t delay = static_cast<uint32_t>(NodeDamageStateLevel(owner)) - 1u;
    // A level of 5 gives 4 seconds; 0 wraps round to about 4.29e9.
    body->SetRemovalDelay(static_cast<float>(delay));
    AddPending(body);
  }
  AddActiveBody(body);
}

// The body is not taken out of the world here but fixed and hidden. CPhysicalVehicle::Update sees
// a chassis fixed this way and starts the vehicle's destruction. Fixed bodies return early, so a
// second report changes nothing.
void CPhysicsManager::OnBodyLeftWorld(kit::RigidBody* entity) {
  CPhysicsBody* body = CPhysicsBody::FromEntity(entity);
  if (body == nullptr || body->IsFixed() || world_ == nullptr || entity == world_->GetFixedRigidBody()) return;
  const kit::Aabb box = body->GetBroadPhaseAabb();
  const kit::Aabb& extents = world_->GetBroadPhaseExtents();
  if (box.max.y >= extents.max.y) {
    const kit::Vec3 p = body->GetPosition();
    const float height = box.max.y - box.min.y;
    // Puts the box's top 1 below the world's floor. With the floor at -100, a box from 499 to 502
    // and the position at 500: 1 - 100 - 3 - 1 = -103, so the box spans -104 to -101.
    const float below = (p.y - box.min.y) + extents.min.y - height - 1.0f;
    body->SetPosition({p.x, below, p.z});
  }
  body->flags_ |= CPhysicsBody::kFlagRemoved;
  body->SetMotionType(kit::MotionType::Fixed, false);
  body->NotifyEntityRemoved();
  if (CGameObject* owner = body->GetOwner()) owner->SetHidden(true);
  std::vector<kit::ConstraintInstance*> attached;
  world_->GetConstraintsOfBody(body, attached);
  for (kit::ConstraintInstance* constraint : attached) {
    CPhysicsBody* other = CPhysicsBody::FromEntity(constraint->GetOtherEntity(body));
    if (other == nullptr || other == body) continue;
    // Bodies joined to this one are fixed and hidden too, but get neither the removed flag nor a
    // new position. Their own partners are not followed.
    other->SetMotionType(kit::MotionType::Fixed, false);
    other->NotifyEntityRemoved();
    if (CGameObject* owner = other->GetOwner()) owner->SetHidden(true);
  }
}

// --- Barrier walls ---

void CPhysicsManager::AddBarrierWall(const Vector4* a, const Vector4* b, uint32_t id) {
  if (a == nullptr || b == nullptr) return;
  WallBody wall{id, {a->x, a->y, a->z}, {b->x, b->y, b->z}, nullptr};
  if (world_ != nullptr) {
    // Along the line from b to a taken horizontally; 0.1 across, 4 high,
    // centred 3.5 above the midpoint.
    const float dx = a->x - b->x;
    const float dz = a->z - b->z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float dy = a->y - b->y;
    // The length includes the height difference although the box lies level, so a sloping wall is
    // longer than its horizontal run.
    const float span = std::sqrt(dx * dx + dy * dy + dz * dz);
    Matrix44 m{};
    // With both points on one vertical line there is no direction to take, so the wall lies along
    // x.
    const float ux = length > 0.0f ? dx / length : 1.0f;
    const float uz = length > 0.0f ? dz / length : 0.0f;
    m.At(0, 0) = ux;
    m.At(0, 2) = uz;
    m.At(1, 1) = 1.0f;
    m.At(2, 0) = -uz;
    m.At(2, 2) = ux;
    m.At(3, 0) = (a->x + b->x) * 0.5f;
    // With a half height of 4 the wall reaches from 0.5 below the midpoint to 7.5 above it.
    m.At(3, 1) = (a->y + b->y) * 0.5f + 3.5f;
    m.At(3, 2) = (a->z + b->z) * 0.5f;
    m.At(3, 3) = 1.0f;
    // Half sizes: points 10 apart give 5.1, a box 10.2 long that passes each end by 0.1.
    const Vector3 half{span * 0.5f + 0.1f, 4.0f, 0.1f};
    CPhysicsBody* body = MakeFixedBoxBody(half, m, kLevelMeshMaterialTwo);
    body->SetFilterWord(static_cast<uint32_t>(groupA_) << 16 | collision_layer::kLevelMeshSurface11);
    AddActiveBody(body);
    body->SetProperty(CPhysicsBody::kWallIdProperty, id);
    world_->AddEntity(body, true);
    wall.body = body;  // the list's reference is the construction one
  }
  // Without a world the wall is still recorded, with a null body.
  wall_bodies.push_back(wall);
}

// Removes the first wall with this id; walls sharing an id take one call each.
void CPhysicsManager::RemoveBarrierWall(uint32_t id) {
  for (auto it = wall_bodies.begin(); it != wall_bodies.end(); ++it) {
    if (it->id != id) continue;
    if (CPhysicsBody* body = it->body) {
      if (body->GetWorld() != nullptr) body->GetWorld()->RemoveEntity(body);
      // Gives up the wall list's reference; the one AddActiveBody took is separate.
      body->RemoveReference();
    }
    // Erasing invalidates the iterator, so the loop has to end here.
    wall_bodies.erase(it);
    return;
  }
}
