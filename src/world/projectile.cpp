// The projectile object: construction and destruction, its physics pieces,
// sounds, spin, anchor, checksum, saved state and class-table entry.
#include "world/projectile.h"

#include <algorithm>

#include <bit>
#include <cmath>

#include "ai/ai_actor.h"
#include "app/level/package_contents.h"
#include "audio/positional_sound.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "foundation/class_table.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_queries.h"
#include "platform/physics/kit_world.h"
#include "render/level_render.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

int g_projectile_index = -1;
const CClassRegistrar g_projectile_registrar("CProjectile", &CProjectile::Create, g_projectile_index);

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The surface material of the physics pieces: 5 for a rock, 1 otherwise.
uint32_t PieceMaterial(int32_t kind) { return kind == kProjectileRock ? 5u : 1u; }

}  // namespace

CProjectile::CProjectile() = default;

CProjectile::CProjectile(CGameObject* holder_in, const Vector3& position_in, uint32_t model_hash, int32_t kind_in,
                         bool ghost, uint32_t collision_group)
    : kind(kind_in), holder(holder_in), modelHash(model_hash), collisionGroup(collision_group) {
  BuildMesh(4);
  position = position_in;
  flags = kConstructionFlags | (ghost ? kFlagGhost : 0u);
  if (!ghost) id = CProjectileManager::Get().nextId++;
  // The holder's own system group keeps the projectile off its thrower.
  if (holder != nullptr) {
    if (CAIActor* actor = holder->GetAIActor()) {
      if (actor->AsSoldier() != nullptr && holder->AsSoldier() != nullptr && holder->IsType(kTypeCHuman)) {
        if (const CHumanRagdoll* ragdoll = static_cast<CHuman*>(holder)->Ragdoll())
          collisionGroup = ragdoll->SystemGroup();
      }
    }
  }
  if (kind == kProjectileFragGrenade || kind == kProjectileSmokeGrenade) CreatePhantom();
  if (mesh != nullptr) {
    mesh->SetHidden(false);
    CLevelRender::Get().AddObject(mesh, 4);
  }
}

CProjectile::~CProjectile() {
  StopSounds();
  SetAnchorNode(nullptr);
  if (mesh != nullptr) {
    CLevelRender::Get().RemoveObject(mesh);
    mesh->Release();
    mesh = nullptr;
  }
  DropEffect();
  if (body != nullptr) {
    if (kit::World* world = body->GetWorld()) world->RemoveEntity(body);
    body->RemoveReference();
    body = nullptr;
  }
  if (phantom != nullptr) {
    if (kit::World* world = phantom->GetWorld()) world->RemovePhantom(phantom);
    phantom->RemoveReference();
    phantom = nullptr;
  }
}

CSerializable* CProjectile::Create() { return CreateClassTableObject<CProjectile>(); }
int CProjectile::ClassIndex() { return g_projectile_index; }

void CProjectile::BuildMesh(int render_flag) {
  if (mesh != nullptr) {
    CLevelRender::Get().RemoveObject(mesh);
    mesh->Release();
    mesh = nullptr;
  }
  if (kind == kProjectileFragGrenade || kind == kProjectileSmokeGrenade) {
    // A level without the hand-grenade model gives a grenade without a mesh.
    VornObject* model = CWorldRegistry::Get().GrenadeModel(kind == kProjectileFragGrenade ? 0 : 1);
    if (model != nullptr) {
      VornUnknown* clone = model->Clone();
      if (clone != nullptr && clone->IsType(kTypeVornObject)) {
        mesh = static_cast<VornObject*>(clone);
        mesh->BindChildren(model);
      } else if (clone != nullptr) {
        clone->Release();
      }
    }
  } else if (modelHash != 0) {
    mesh = AttachNamedTemplate(nullptr, modelHash, false);
  }
  if (mesh != nullptr && render_flag == 0) {
    mesh->SetHidden(false);
    CLevelRender::Get().AddObject(mesh, 0);
  }
}

void CProjectile::CreatePhantom() {
  CPhysicsManager& physics = CPhysicsManager::Get();
  kit::World* world = physics.GetWorld();
  if (phantom != nullptr || world == nullptr) return;
  // A ray never reports the sweep sphere; the sweep itself still uses it.
  auto* shape = new kit::SphereShape(kPhantomRadius);
  shape->SetUserData(PieceMaterial(kind));
  shape->SetRayInvisible(true);
  kit::Transform at;
  at.translation = kit::Vec3{position.x, position.y, position.z};
  phantom = new kit::SimpleShapePhantom(shape, at, FilterWord());
  shape->RemoveReference();
  world->AddPhantom(phantom);
}

bool CProjectile::CreateRigidBody() {
  CPhysicsManager& physics = CPhysicsManager::Get();
  kit::World* world = physics.GetWorld();
  // A second body would leak the first into the world.
  if (body != nullptr || world == nullptr) return false;
  kit::RigidBodyCinfo info;
  kit::ComputeSolidSphereMassProperties(kBodyRadius, 1.0f, info);
  auto* shape = new kit::CapsuleShape(kit::Vec3{0.0f, -kBodyHalfLength, 0.0f}, kit::Vec3{0.0f, kBodyHalfLength, 0.0f},
                                      kBodyRadius);
  shape->SetUserData(PieceMaterial(kind));
  info.shape = shape;
  info.position = kit::Vec3{position.x, position.y, position.z};
  info.mass = 1.0f;
  info.linearDamping = 0.1f;
  info.angularDamping = 0.99999f;
  info.friction = 0.3f;
  info.restitution = 0.92f;
  info.motionType = kit::MotionType::SphereInertia;
  info.collisionFilterInfo = FilterWord();
  body = new CPhysicsBody(info, physics.IsOn());
  shape->RemoveReference();
  body->Activate();
  body->SetLinearVelocity(kit::Vec3{velocity.x * 0.6f, velocity.y * 0.6f, velocity.z * 0.6f});
  world->AddEntity(body, true);
  physics.AddActiveBody(body);
  return true;
}

void CProjectile::StopSounds() {
  if (Has(kFlagGhost)) return;
  if (soundSource != nullptr) {
    if (soundHandle != 0) soundSource->StopLoop(soundHandle);
    soundSource->Release();
    soundSource = nullptr;
  }
  soundHandle = 0;
  loopCue = 0;
}

void CProjectile::SetRandomSpin(float scale) {
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kWorld);
  const float x = (random.NextFloat() - 0.5f) * 2.0f * scale;
  const float y = (random.NextFloat() - 0.5f) * 2.0f * scale;
  const float z = (random.NextFloat() - 0.5f) * 2.0f * scale;
  spin = Vector3{x, y, z};
}

void CProjectile::SetAnchorNode(VornObject* node) {
  if (node != nullptr) node->AddRef();
  if (anchorNode != nullptr) anchorNode->Release();
  anchorNode = node;
}

void CProjectile::FollowHand() {
  if (holder == nullptr || !holder->IsType(kTypeCSoldier)) return;
  auto* soldier = static_cast<CSoldier*>(holder);
  // The grip point of the throw under way, in the character's own axes: the
  // hand bone at the throw clip's release. It is placed by the character's
  // matrix, the frame it is given in.
  Vector3 grip{0.0f, 0.0f, 0.0f};
  soldier->GetGrenadeReleasePoint(&grip, -1, true);
  const bool finite = std::isfinite(grip.x) && std::isfinite(grip.y) && std::isfinite(grip.z);
  if (finite && (grip.x != 0.0f || grip.y != 0.0f || grip.z != 0.0f)) {
    const Vector4 local{grip.x, grip.y, grip.z, 1.0f};
    Vector4 placed;
    Mat4TransformPoint4(&placed, &soldier->world, &local);
    position = Vector3{placed.x, placed.y, placed.z};
    return;
  }
  // No throw queued: the grenade sits in the hand.
  const VornObject* hand = soldier->BoneNodeSlot(kBoneNodeRightHand);
  if (hand == nullptr) return;
  position = Vector3{hand->world.m[12], hand->world.m[13], hand->world.m[14]};
}

bool CProjectile::IsDangerous() const {
  switch (kind) {
    case kProjectileFragGrenade:
    case kProjectileRifleGrenade:
    case kProjectileTankShell:
    case kProjectileMortarShell:
    case kProjectileBradleyShell:
    case kProjectileBmpShell:
      return true;
    case kProjectileRocket:
      // A rocket still in its launcher hangs on the "muzzle" node.
      return anchorNode == nullptr || anchorNode->NameHash() != CrcStringConst("muzzle");
    default:
      return false;
  }
}

uint32_t CProjectile::Checksum() const {
  return id ^ static_cast<uint32_t>(kind) ^ Bits(position.x) ^ Bits(position.y) ^ Bits(position.z) ^
         Bits(velocity.x) ^ Bits(velocity.y) ^ Bits(velocity.z) ^ Bits(pushOut.x) ^ Bits(pushOut.y) ^
         Bits(pushOut.z);
}

void CProjectile::WriteBody(CBitStream& stream) const {
  const kit::Vec3 v = body->GetLinearVelocity();
  const kit::Vec3 w = body->GetAngularVelocity();
  stream.WriteVector3(Vector3{v.x, v.y, v.z});
  stream.WriteVector3(Vector3{w.x, w.y, w.z});
  const Matrix44 m = body->GetTransformMatrix();
  for (float value : m.m) stream.WriteFloat(value);
}

void CProjectile::ReadBody(CBitStream& stream) {
  const Vector3 v = stream.ReadVector3();
  const Vector3 w = stream.ReadVector3();
  Matrix44 m;
  for (float& value : m.m) value = stream.ReadFloat();
  if (!CreateRigidBody() && body == nullptr) return;
  body->SetLinearVelocity(kit::Vec3{v.x, v.y, v.z});
  body->SetAngularVelocity(kit::Vec3{w.x, w.y, w.z});
  body->SetTransformFromMatrix(m);
}

// Pass 4, in order: id, kind, modelHash, regionId (32 each); position,
// velocity, target, pushOut, lastNormal, acceleration (3 x 32 each);
// collisionGroup (32); flag bits 0 to 12; loopCue (32); distance, gravity,
// life, spin x, y, z, stepRemainder (32 each); a body bit, and with a body its
// linear and angular velocity (3 x 32 each) and its transform (16 x 32).
void CProjectile::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, holder);
  } else if (pass == 3) {
    holder = ReadObjectRefAs<CGameObject>(stream);
  } else if (pass == 4) {
    stream.WriteBits(id, 32);
    stream.WriteBits(static_cast<uint32_t>(kind), 32);
    stream.WriteBits(modelHash, 32);
    stream.WriteBits(regionId, 32);
    for (const Vector3* v : {&position, &velocity, &target, &pushOut, &lastNormal, &acceleration}) stream.WriteVector3(*v);
    stream.WriteBits(collisionGroup, 32);
    for (int bit = 0; bit < kSavedFlagBits; ++bit) stream.WriteBool((flags >> bit & 1u) != 0);
    stream.WriteBits(loopCue, 32);
    for (float value : {distance, gravity, life, spin.x, spin.y, spin.z, stepRemainder}) stream.WriteFloat(value);
    stream.WriteBool(body != nullptr);
    if (body != nullptr) WriteBody(stream);
    // The smoke cloud it holds: its place among the replicated effects.
    const auto& clouds = CParticleEffectManager::Get().Replicated();
    const auto cloud = std::find(clouds.begin(), clouds.end(), effect);
    const bool holds = effect != nullptr && cloud != clouds.end();
    stream.WriteBool(holds);
    if (holds) stream.WriteBits(static_cast<uint32_t>(cloud - clouds.begin()), 8);
  } else if (pass == 5) {
    id = stream.ReadBits(32);
    kind = static_cast<int32_t>(stream.ReadBits(32));
    modelHash = stream.ReadBits(32);
    regionId = stream.ReadBits(32);
    BuildMesh(0);
    for (Vector3* v : {&position, &velocity, &target, &pushOut, &lastNormal, &acceleration}) *v = stream.ReadVector3();
    collisionGroup = stream.ReadBits(32);
    uint32_t read = 0;
    for (int bit = 0; bit < kSavedFlagBits; ++bit) read |= (stream.ReadBool() ? 1u : 0u) << bit;
    flags = (flags & ~((1u << kSavedFlagBits) - 1u)) | read;
    // A discard is never saved: a restored projectile flies on.
    flags &= ~kFlagDiscard;
    loopCue = stream.ReadBits(32);
    for (float* value : {&distance, &gravity, &life, &spin.x, &spin.y, &spin.z, &stepRemainder})
      *value = stream.ReadFloat();
    if (stream.ReadBool()) ReadBody(stream);
    // The particle effects' share (read before the objects) restored the
    // clouds in their order.
    DropEffect();
    if (stream.ReadBool()) {
      const uint32_t index = stream.ReadBits(8);
      const auto& clouds = CParticleEffectManager::Get().Replicated();
      if (index < clouds.size()) {
        effect = clouds[index];
        effect->AddRef();
        effectIsTrail = false;
      }
    }
    if (kind == kProjectileFragGrenade || kind == kProjectileSmokeGrenade) CreatePhantom();
  }
}
