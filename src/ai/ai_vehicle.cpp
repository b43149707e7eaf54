#include "ai/ai_vehicle.h"

#include <cmath>
#include <new>

#include "ai/actions/action_geometry.h"
#include "ai/ai_stream.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "hud/unit_selection.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "world/mounted_weapon.h"

namespace {

// The hit record of the line test: point and normal.
constexpr uint32_t kLineTestHitKind = 3;
// The angle step of the clear-point search (radians) and its rings.
constexpr float kClearPointAngleStep = 0.05f;
constexpr int kClearPointRings = 5;
constexpr float kClearPointQuarterTurn = 0.785398163f;
constexpr float kClearPointFullTurn = 6.28318531f;

Vector3 FirstAxis(const Matrix44& m) { return Vector3{m.m[0], m.m[1], m.m[2]}; }

// The offset turned by the angle about the height axis, its height kept.
Vector3 TurnAboutHeight(const Vector3& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return Vector3{v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

}  // namespace

// The AI vehicle is made with its vehicle at the level start, as a level
// object: it is not one of the classes that play creates, and a snapshot
// finds it again in the freshly loaded level.
CAIVehicle* CAIVehicle::CreateNamed(uint32_t name_hash) {
  void* block = MemAlloc(sizeof(CAIVehicle));
  if (block == nullptr) return nullptr;
  auto* vehicle = new (block) CAIVehicle();
  vehicle->name_hash = name_hash;
  return vehicle;
}

void CAIVehicle::InitVehicle(CVehicle* vehicle) {
  SetUnit(vehicle);
  disabled = false;
  disabling_ = false;
  threat_list.sensing_flags |= kSenseNoSightPenalty;
}

CVehicle* CAIVehicle::GetVehicleObject() const {
  CGameObject* unit = GetUnit();
  return unit != nullptr && unit->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(unit) : nullptr;
}

void CAIVehicle::Update(float dt) {
  if (disabled) return;
  CAIActor::Update(dt);
}

bool CAIVehicle::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  if (pass == 4) {
    stream.WriteBool(disabled);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 1) return false;
    disabled = stream.ReadBool();
    disabling_ = false;
  }
  return true;
}

Vector3 CAIVehicle::GetEyePosition() const {
  const CVehicle* vehicle = GetVehicleObject();
  return vehicle != nullptr ? vehicle->WorldPosition() : CAIActor::GetEyePosition();
}

Vector3 CAIVehicle::GetPosition() const {
  const CVehicle* vehicle = GetVehicleObject();
  if (vehicle == nullptr) return CAIActor::GetPosition();
  const Matrix44& local = vehicle->Local();
  return Vector3{local.m[12], local.m[13], local.m[14]};
}

Vector3 CAIVehicle::GetFirePoint() const {
  const Vector3 at = GetEyePosition();
  return Vector3{at.x, at.y + kFirePointRise, at.z};
}

bool CAIVehicle::IsInFieldOfView(const Vector3& point, float cosine, bool use_turret_axis,
                                 const Vector3* reference) const {
  const Vector3 eye = GetEyePosition();
  const Vector3 n = AIHorizontalUnit(Vector3{point.x - eye.x, 0.0f, point.z - eye.z});
  Vector3 axis{0.0f, 0.0f, 0.0f};
  if (reference != nullptr) {
    axis = *reference;
  } else if (const CVehicle* vehicle = GetVehicleObject()) {
    const bool turret = use_turret_axis && (actor_flags & kActorFacingOverride) == 0 && vehicle->HasTurretNode();
    axis = FirstAxis(turret ? vehicle->turret_node->world : vehicle->world);
  }
  return axis.x * n.x + axis.z * n.z >= cosine;
}

bool CAIVehicle::IsLineClear(const Vector3& to, const Vector3* from) const {
  const Vector3 start = from != nullptr ? *from : GetFirePoint();
  const Vector4 a{start.x, start.y, start.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  RayHit hit;
  hit.request = kLineTestHitKind;
  return !CPhysicsManager::Get().CastRay(&a, &b, &hit, kRayLayerSight, 0);
}

bool CAIVehicle::IsSecondWeaponBusy() const {
  const CVehicle* vehicle = GetVehicleObject();
  const CWeapon* second = vehicle != nullptr ? vehicle->TurretWeapon(1) : nullptr;
  return second != nullptr && second->shotTimer > 0.0f;
}

bool CAIVehicle::IsPointClear(const Vector3& point, float clearance) {
  CNavWorld* world = CNavWorld::Get();
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &p, nullptr, 2.0f);
  if (region == nullptr) return false;
  float wall_distance = 0.0f;
  if (!CNavWorld::FindNearestPoint(world, region, &p, nullptr, nullptr, nullptr, &wall_distance, nullptr, nullptr,
                                   nullptr, nullptr))
    return true;
  return wall_distance >= clearance;
}

Vector3 CAIVehicle::FindClearPointNear(const CAIVehicle& vehicle, const Vector3& point, float start_radius) {
  const Vector3 towards = vehicle.GetPosition();
  const Vector3 d = AIUnit(Vector3{towards.x - point.x, towards.y - point.y, towards.z - point.z});
  for (int ring = 0; ring < kClearPointRings; ++ring) {
    const float scale = static_cast<float>(ring) + start_radius;
    const Vector3 offset{d.x * scale, d.y * scale, d.z * scale};
    auto clear_at = [&](float angle, Vector3* out) {
      const Vector3 turned = TurnAboutHeight(offset, angle);
      const Vector3 candidate{point.x + turned.x, point.y + turned.y, point.z + turned.z};
      if (!IsPointClear(candidate, kClearPointClearance)) return false;
      *out = candidate;
      return true;
    };
    Vector3 found;
    for (int i = 0;; ++i) {
      const float angle = -kClearPointQuarterTurn + static_cast<float>(i) * kClearPointAngleStep;
      if (!(angle < kClearPointQuarterTurn)) break;
      if (clear_at(angle, &found)) return found;
    }
    for (int i = 0;; ++i) {
      const float angle = static_cast<float>(i) * kClearPointAngleStep;
      if (!(angle < kClearPointFullTurn)) break;
      if (clear_at(angle, &found)) return found;
    }
  }
  return point;
}

void CAIVehicle::OnDisabled(CAIVehicle* vehicle) {
  if (vehicle == nullptr || vehicle->disabled || vehicle->disabling_) return;
  vehicle->disabling_ = true;
  // 1. The HUD loses the unit (control passes on when the player had it).
  if (vehicle->core != nullptr) HandlePlayerUnitLost(vehicle->core, false);
  // 2. The vehicle's destruction (nothing when it already ran, which is also
  // how the call back into this routine ends).
  if (CVehicle* object = vehicle->GetVehicleObject()) object->ActivateBody();
  // 3.-4. No threats, disabled.
  vehicle->threat_list.Entries().Clear();
  vehicle->disabled = true;
  // 5.-6. Every action finishes, and one step lets them complete.
  vehicle->FinishActions(true, nullptr, true, 0, 1);
  vehicle->FinishActions(true, nullptr, true, 0, 1);
  vehicle->CAIActor::Update(0.0f);
  // 7. No longer active: no other actor takes it for a threat.
  vehicle->actor_flags &= ~kActorActive;
  vehicle->disabling_ = false;
  LOG_INFO("ai", "AI vehicle %08X disabled", vehicle->name_hash);
}
