#include "physics/physics_body.h"

#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"

namespace {

// CrcString of the class name, sign-extended to the kit's 64-bit value.
constexpr uint64_t kClassTag =
    static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(CrcStringConst("CPhysicsBody"))));

Matrix44 IdentityMatrix() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

kit::Transform TransformOfMatrix(const Matrix44& matrix) {
  kit::Transform t;
  for (int r = 0; r < 3; ++r) t.rotation.rows[r] = {matrix.At(r, 0), matrix.At(r, 1), matrix.At(r, 2)};
  t.translation = {matrix.At(3, 0), matrix.At(3, 1), matrix.At(3, 2)};
  return t;
}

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
  SetProperty(kClassTagProperty, kClassTag);
  if (transient) {
    flags_ = kFlagTransient;
  } else {
    id_ = CPhysicsManager::Get().TakeBodyId();
  }
  CPhysicsManager::Get().EnterLiveBody(this);
}

CPhysicsBody::~CPhysicsBody() { CPhysicsManager::Get().LeaveLiveBody(this); }

bool CPhysicsBody::IsPhysicsBody(const kit::RigidBody* entity) {
  return entity != nullptr && entity->GetProperty(kClassTagProperty) == kClassTag;
}

CPhysicsBody* CPhysicsBody::FromEntity(kit::RigidBody* entity) {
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

Matrix44 CPhysicsBody::GetTransformMatrix() const {
  const kit::Transform t = GetTransform();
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
  const uint32_t word = (GetCollisionFilterInfo() & 0xFFFF0000u) | (layer & 0xFFFFu);
  if (word == GetCollisionFilterInfo()) return;
  SetCollisionFilterInfo(word);
  if (kit::World* world = GetWorld()) world->UpdateCollisionFilterOnEntity(this);
  CPhysicsManager::Get().AddActiveBody(this);
}

void CPhysicsBody::SetOffset(const Matrix44& offset) {
  offset_ = offset;
  flags_ |= kFlagOffset;
}

CPhysicsBody* MakeBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material) {
  return MakeBox(h, matrix, material, kit::MotionType::StabilizedBoxInertia);
}

CPhysicsBody* MakeFixedBoxBody(const Vector3& h, const Matrix44& matrix, uint8_t material) {
  return MakeBox(h, matrix, material, kit::MotionType::Fixed);
}
