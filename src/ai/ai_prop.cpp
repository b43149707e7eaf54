/*
 * Gives a world prop a place among the AI's actors, so that it can be aimed at and count as dead.
 * Setup links the prop, notes whether it has a body and finds the target node; the aim point is
 * then worked out from these on each call. After a load the body flag comes back through
 * SerializeActor, while the node is searched for again, not stored.
 */
#include "ai/ai_prop.h"

#include <new>

#include "ai/actions/action_geometry.h"
#include "ai/ai_stream.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "foundation/class_table.h"
#include "physics/physics_manager.h"
#include "world/game_object.h"

namespace {

int g_ai_prop_index = -1;
const CClassRegistrar g_ai_prop_registrar("CAIProp", &CAIProp::Create, g_ai_prop_index);

// The hit record of the aim ray: point and object.
constexpr uint32_t kAimRayHitKind = 0x11;

}  // namespace

CSerializable* CAIProp::Create() { return CreateClassTableObject<CAIProp>(); }
int CAIProp::ClassIndex() { return g_ai_prop_index; }

CAIProp* CAIProp::CreateNamed(uint32_t name_hash) {
  void* block = MemAlloc(sizeof(CAIProp));
  if (block == nullptr) return nullptr;
  return new (block) CAIProp(name_hash);
}

void CAIProp::Setup(uint16_t prop_side, CGameObject* prop) {
  Init(prop_side);
  SetUnit(prop);
  prop_flags_ = prop != nullptr && prop->GetBody() != nullptr ? kFlagHadBody : 0u;
  FindTargetNode();
}

void CAIProp::FindTargetNode() {
  CGameObject* prop = GetPropObject();
  VornObject* node = prop != nullptr ? prop->FindInSubtree(kTargetNodeName) : nullptr;
  // The search can return the prop itself; that counts as no target node, and aiming falls back to
  // the prop's position.
  target_node_ = node != prop ? node : nullptr;
}

bool CAIProp::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  if (pass == 3) {
    FindTargetNode();
  } else if (pass == 4) {
    // One bit is written here and one is read in pass 5; the two must stay alike, or whatever
    // follows in the stream shifts.
    stream.WriteBool((prop_flags_ & kFlagHadBody) != 0);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 1) return false;
    prop_flags_ = stream.ReadBool() ? kFlagHadBody : 0u;
  }
  return true;
}

Vector3 CAIProp::GetObjectPosition() const {
  const CGameObject* prop = GetPropObject();
  return prop != nullptr ? prop->WorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 CAIProp::GetAimPointFor(const Vector3* shooter) const {
  const Vector3 base = target_node_ != nullptr
                           ? Vector3{target_node_->world.m[12], target_node_->world.m[13], target_node_->world.m[14]}
                           : GetObjectPosition();
  if ((prop_flags_ & kFlagHadBody) == 0) return base;
  if (shooter == nullptr) return Vector3{base.x, base.y + kAimRise, base.z};
  const Vector4 from{base.x, base.y, base.z, 1.0f};
  const Vector4 to{shooter->x, shooter->y, shooter->z, 1.0f};
  RayHit hit;
  hit.request = kAimRayHitKind;
  const CGameObject* prop = GetPropObject();
  // The ray runs outwards, from the aim base to the shooter. If it hits nothing, or meets another
  // object first, the base itself is the aim point.
  if (!CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0) || prop == nullptr ||
      hit.object != static_cast<const VornObject*>(prop))
    return base;
  // With the shooter straight along +x and the surface met at x = 1, the aim point lies at x =
  // 1.1, just outside the body.
  const Vector3 d = AIUnit(Vector3{shooter->x - base.x, shooter->y - base.y, shooter->z - base.z});
  return Vector3{hit.point.x + d.x * kSurfaceOffset, hit.point.y + d.y * kSurfaceOffset,
                 hit.point.z + d.z * kSurfaceOffset};
}

bool CAIProp::IsDead() const {
  // Damage stops at 0; a negative value is an immune prop.
  const CGameObject* prop = GetPropObject();
  return prop != nullptr && prop->HitPoints() == 0;
}
