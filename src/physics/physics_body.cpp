/*
 * Keeps the game's state for a rigid body in step with the physics kit. Construction tags the body
 * with its class value, gives a non-transient one an id and enters it in the manager's live
 * register; destruction gives up the parked constraints and leaves the register. The filter
 * setters pass a changed word to the kit, then to the world if there is one, then enlist the body
 * with the manager. WriteState and ReadState share one bit layout and must agree field for field.
 * Free helpers convert between game matrices and kit transforms.
 */
#include "physics/physics_body.h"

#include <bit>
#include <cstring>

#include "core/math/matrix_ops.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "platform/physics/kit_constraints.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"

namespace {

// CrcString of the class name, sign-extended to the kit's 64-bit value.
constexpr uint64_t kClassTag =
    static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(CrcStringConst("CPhysicsBody"))));

Matrix44 IdentityMatrix() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

// The shape's creation reference is dropped only after the body has been built from it, so the
// body's own hold is what keeps the shape from then on.
CPhysicsBody* MakeBox(const Vector3& h, const Matrix44& matrix, uint8_t material, kit::MotionType type) {
  auto* shape = new kit::BoxShape(kit::Vec3{h.x, h.y, h.z}, 0.05f);
  shape->SetUserData(material);
  kit::RigidBodyCinfo info;
  info.shape = shape;
  kit::ComputeShapeMassProperties(shape, info.mass, info);
  const kit::Transform t = TransformOfMatrix(matrix);
  info.position = t.translation;
  info.rotation = kit::QuatFromMatrix(t.rotation);
  info.motionType = type;
  auto* body = new CPhysicsBody(info, CPhysicsManager::Get().IsOn());
  shape->RemoveReference();
  return body;
}

}  // namespace

CPhysicsBody::CPhysicsBody(const kit::RigidBodyCinfo& info, bool transient)
    : kit::RigidBody(info), offset_(IdentityMatrix()) {
  // The tag goes on before the manager learns of the body, so the body can already be recognised
  // through IsPhysicsBody when it is entered.
  SetProperty(kClassTagProperty, kClassTag);
  if (transient) {
    flags_ = kFlagTransient;
  } else {
    id_ = CPhysicsManager::Get().TakeBodyId();
  }
  CPhysicsManager::Get().EnterLiveBody(this);
}

CPhysicsBody::~CPhysicsBody() {
  DropParkedConstraints();
  CPhysicsManager::Get().LeaveLiveBody(this);
}

void CPhysicsBody::ParkConstraint(kit::ConstraintInstance* constraint) {
  if (constraint == nullptr) return;
  constraint->AddReference();
  parked_.push_back(constraint);
}

// Leaves a null hole instead of erasing, so the other entries keep their places. Only the first
// match goes: a constraint parked twice needs two calls.
void CPhysicsBody::UnparkConstraint(kit::ConstraintInstance* constraint) {
  for (kit::ConstraintInstance*& entry : parked_) {
    if (entry == constraint) {
      entry = nullptr;
      constraint->RemoveReference();
      return;
    }
  }
}

// Packs in place and in order; `kept` never passes the read position, so no unread entry is
// overwritten. {A, null, B} becomes {A, B}.
void CPhysicsBody::CompactParkedConstraints() {
  size_t kept = 0;
  for (kit::ConstraintInstance* entry : parked_)
    if (entry != nullptr) parked_[kept++] = entry;
  parked_.resize(kept);
  parked_.shrink_to_fit();
}

void CPhysicsBody::DropParkedConstraints() {
  for (kit::ConstraintInstance*& entry : parked_) {
    if (entry == nullptr) continue;
    kit::ConstraintInstance* constraint = entry;
    kit::RigidBody* other = constraint->GetOtherEntity(this);
    // The partner may have parked the same constraint with its own reference. A constraint whose
    // other end is this body is left to the lines below, since compacting here would resize the
    // vector being walked.
    if (CPhysicsBody* partner = FromEntity(other); partner != nullptr && partner != this) {
      partner->UnparkConstraint(constraint);
      partner->CompactParkedConstraints();
    }
    entry = nullptr;
    constraint->RemoveReference();
  }
  parked_.clear();
  parked_.shrink_to_fit();
}

kit::ConstraintInstance* CPhysicsBody::Anchor() const {
  return reinterpret_cast<kit::ConstraintInstance*>(static_cast<uintptr_t>(GetProperty(kAnchorProperty)));
}

void CPhysicsBody::SetRemovalDelay(float seconds) {
  // A zero delay is stored only over an existing property, to replace the earlier delay.
  if (!HasProperty(kRemovalDelayProperty) && seconds == 0.0f) return;
  // Properties hold integers, so the float's bit pattern is stored: 1.0 goes in as 0x3F800000, and
  // RemovalDelay reverses this.
  SetProperty(kRemovalDelayProperty, std::bit_cast<uint32_t>(seconds));
}

float CPhysicsBody::RemovalDelay() const {
  return std::bit_cast<float>(static_cast<uint32_t>(GetProperty(kRemovalDelayProperty)));
}

void CPhysicsBody::SetFilterWord(uint32_t word) {
  if (word == GetCollisionFilterInfo()) return;
  SetCollisionFilterInfo(word);
  if (kit::World* world = GetWorld()) world->UpdateCollisionFilterOnEntity(this);
  CPhysicsManager::Get().AddActiveBody(this);
}

// Layer 5 in group 3 gives 0x00030005. The layer must fit in 16 bits, or it runs into the group.
void CPhysicsBody::SetCollisionFilter(uint32_t layer, uint32_t group) { SetFilterWord(group << 16 | layer); }

// Keeps only the low five bits beside the new group; bits 5 to 15 are cleared. Group 7 on
// 0x0003004B gives 0x0007000B.
void CPhysicsBody::SetSystemGroup(uint32_t group) { SetFilterWord((GetCollisionFilterInfo() & 31u) | group << 16); }

void CPhysicsBody::SetFilterLow(uint32_t low) {
  SetFilterWord((GetCollisionFilterInfo() & 0xFFFF0000u) | (low & 0xFFFFu));
}

// The asleep size is 32 filter bits, 4 state bits, 12 floats (384 bits), the active bit and the
// removed bit: 422. Eight more floats make 678.
void CPhysicsBody::WriteState(CBitStream& stream) const {
  stream.WriteBits(GetCollisionFilterInfo(), 32);
  stream.WriteBool(IsAnchored());
  stream.WriteBool(IsInWorld());
  stream.WriteBool(IsFixed());
  stream.WriteBool(GetMotionType() == kit::MotionType::Keyframed);
  const kit::Transform t = GetTransform();
  const kit::Vec3 centre = GetCenterOfMassInWorld();
  stream.WriteFloat(centre.x);
  stream.WriteFloat(centre.y);
  stream.WriteFloat(centre.z);
  for (const kit::Vec3& row : t.rotation.rows) {
    stream.WriteFloat(row.x);
    stream.WriteFloat(row.y);
    stream.WriteFloat(row.z);
  }
  const bool active = IsInWorld() && IsActive();
  stream.WriteBool(active);
  if (active) {
    const kit::Vec3 v = GetLinearVelocity();
    const kit::Vec3 w = GetAngularVelocity();
    const float ready = IsReadyToSleep() ? 1.0f : 0.0f;
    // The sleep clock sits at index 3 and the readiness at index 7, where ReadState picks them up.
    for (float f : {v.x, v.y, v.z, GetSleepClock(), w.x, w.y, w.z, ready}) stream.WriteFloat(f);
  }
  stream.WriteBool((flags_ & kFlagRemoved) != 0);
}

// Takes the whole record off the stream before applying it, so a later step that does not apply
// cannot leave the stream out of place. Only the anchor is let go earlier, before the body is
// moved.
void CPhysicsBody::ReadState(CBitStream& stream) {
  CPhysicsManager& manager = CPhysicsManager::Get();
  const uint32_t word = stream.ReadBits(32);
  if (IsAnchored()) manager.ReleaseAnchor(this);
  const bool anchored = stream.ReadBool();
  const bool inWorld = stream.ReadBool();
  const bool fixed = stream.ReadBool();
  const bool keyframed = stream.ReadBool();
  kit::Transform t;
  kit::Vec3 centre;
  centre.x = stream.ReadFloat();
  centre.y = stream.ReadFloat();
  centre.z = stream.ReadFloat();
  for (kit::Vec3& row : t.rotation.rows) {
    row.x = stream.ReadFloat();
    row.y = stream.ReadFloat();
    row.z = stream.ReadFloat();
  }
  const bool active = stream.ReadBool();
  float velocity[8] = {};
  if (active)
    for (float& f : velocity) f = stream.ReadFloat();
  const bool removed = stream.ReadBool();
  // Set directly instead of through SetFilterWord, which would also enlist the body with the
  // manager.
  SetCollisionFilterInfo(word);
  if (GetWorld() != nullptr) GetWorld()->UpdateCollisionFilterOnEntity(this);
  SetCenterOfMassFrame(t.rotation, centre);
  if (IsInWorld() && !inWorld) manager.RemoveBodyFromWorld(this);
  // The snapshot tells only fixed and keyframed apart from the rest. A body that is already
  // simulated keeps its exact motion type, such as stabilised box inertia; one coming from fixed
  // or keyframed becomes Dynamic.
  if (IsFixedOrKeyframed() && !fixed && !keyframed) {
    SetMotionType(kit::MotionType::Dynamic, false);
  } else if (!IsFixed() && fixed) {
    SetMotionType(kit::MotionType::Fixed, false);
  } else if (GetMotionType() != kit::MotionType::Keyframed && keyframed) {
    SetMotionType(kit::MotionType::Keyframed, false);
  }
  if (!IsInWorld() && inWorld && manager.GetWorld() != nullptr) {
    // Enlisting and restoring constraints wait for a successful add, as both are for a body that
    // is back in the world.
    if (manager.GetWorld()->AddEntity(this, true)) {
      manager.AddActiveBody(this);
      manager.ReaddBodyConstraints(this);
    }
  }
  // Tested after the motion type and world changes above, so the velocities go only to a body that
  // can now take them.
  if (active && IsInWorld() && !IsFixed()) {
    Activate();
    SetLinearVelocity(kit::Vec3{velocity[0], velocity[1], velocity[2]});
    Activate();
    SetAngularVelocity(kit::Vec3{velocity[4], velocity[5], velocity[6]});
    Activate();
    SetSleepClock(velocity[3], velocity[7] != 0.0f);
  }
  // The anchor is made anew last, with the body at its restored place and motion type.
  if (anchored) manager.AnchorBody(this);
  flags_ = removed ? static_cast<uint16_t>(flags_ | kFlagRemoved) : static_cast<uint16_t>(flags_ & ~kFlagRemoved);
}

bool CPhysicsBody::IsPhysicsBody(const kit::RigidBody* entity) {
  return entity != nullptr && entity->GetProperty(kClassTagProperty) == kClassTag;
}

CPhysicsBody* CPhysicsBody::FromEntity(kit::RigidBody* entity) {
  // The tag is what justifies the downcast; an entity without it, or null, gives null.
  return IsPhysicsBody(entity) ? static_cast<CPhysicsBody*>(entity) : nullptr;
}

void CPhysicsBody::SetOwner(CGameObject* owner) {
  owner_ = owner;
  SetUserData(owner);
}

void CPhysicsBody::Wake() {
  if (!IsInWorld() || IsFixed()) return;
  Activate();
}

void CPhysicsBody::SetTransformFromMatrix(const Matrix44& matrix) { SetTransform(TransformOfMatrix(matrix)); }

// The fourth column is not read, so only the axes and the position carry over.
kit::Transform TransformOfMatrix(const Matrix44& matrix) {
  kit::Transform t;
  for (int r = 0; r < 3; ++r) t.rotation.rows[r] = {matrix.At(r, 0), matrix.At(r, 1), matrix.At(r, 2)};
  t.translation = {matrix.At(3, 0), matrix.At(3, 1), matrix.At(3, 2)};
  return t;
}

Matrix44 CPhysicsBody::GetTransformMatrix() const { return MatrixOfTransform(GetTransform()); }

void PlaceNodeAtWorldMatrix(VornObject* node, const Matrix44& world) {
  Matrix44 matrix = world;
  if (auto* parent = static_cast<VornObject*>(node->Parent()); parent != nullptr && parent->IsType(kTypeVornObject)) {
    Matrix44 inverse;
    parent->world.Inverse(&inverse);
    // Multiplying by the parent's inverse takes the parent's placement out again. With an
    // unrotated parent at x = 10, a world x of 12 becomes a local x of 2. The parent's world
    // matrix must be current.
    MatrixMultiply(&matrix, &world, &inverse);
  }
  node->Local() = matrix;
  node->UpdateWorldMatrix(true);
}

Matrix44 MatrixOfTransform(const kit::Transform& t) {
  Matrix44 m{};
  for (int r = 0; r < 3; ++r) {
    m.At(r, 0) = t.rotation.rows[r].x;
    m.At(r, 1) = t.rotation.rows[r].y;
    m.At(r, 2) = t.rotation.rows[r].z;
  }
  m.At(3, 0) = t.translation.x;
  m.At(3, 1) = t.translation.y;
  m.At(3, 2) = t.translation.z;
  m.At(3, 3) = 1.0f;
  return m;
}

void CPhysicsBody::SetLinearVelocityVector(const Vector4& velocity) {
  SetLinearVelocity(kit::Vec3{velocity.x, velocity.y, velocity.z});
}

Vector4 CPhysicsBody::GetLinearVelocityVector() const {
  const kit::Vec3 v = GetLinearVelocity();
  return Vector4{v.x, v.y, v.z, 0.0f};
}

float CPhysicsBody::Mass() const {
  const float inverse = GetMassInv();
  return inverse == 0.0f ? 0.0f : 1.0f / inverse;
}

void CPhysicsBody::ApplyLinearImpulseVector(const Vector4& impulse) {
  ApplyLinearImpulse(kit::Vec3{impulse.x, impulse.y, impulse.z});
}

void CPhysicsBody::ApplyAngularImpulseVector(const Vector4& impulse) {
  ApplyAngularImpulse(kit::Vec3{impulse.x, impulse.y, impulse.z});
}

void CPhysicsBody::SetCollisionLayer(uint32_t layer) {
  // Keeps the group half: layer 9 on 0x00030005 gives 0x00030009.
  const uint32_t word = (GetCollisionFilterInfo() & 0xFFFF0000u) | (layer & 0xFFFFu);
  if (word == GetCollisionFilterInfo()) return;
  SetCollisionFilterInfo(word);
  if (kit::World* world = GetWorld()) world->UpdateCollisionFilterOnEntity(this);
  CPhysicsManager::Get().AddActiveBody(this);
}

void CPhysicsBody::SetOffset(const Matrix44& offset) {
  offset_ = offset;
  // The flag goes up whatever the matrix holds, even an identity.
  flags_ |= kFlagOffset;
}

CPhysicsBody* MakeBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material) {
  return MakeBox(h, matrix, material, kit::MotionType::StabilizedBoxInertia);
}

CPhysicsBody* MakeFixedBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material) {
  return MakeBox(h, matrix, material, kit::MotionType::Fixed);
}
