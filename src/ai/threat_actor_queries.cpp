/*
 * Answers the questions that threat records ask of an actor: where it fires from, where it can be
 * aimed at, how far and in which directions it senses, and which team it has. Where the kind
 * matters, the actor's own AsSoldier and AsVehicle conversions choose the branch, and other actors
 * get a plain default. The sight tests work on bare points. ThreatShotOrigin may hand back a ray
 * it found clear, and ThreatPhysicsSight then accepts that ray without casting it, provided both
 * ends come back unchanged.
 */
#include "ai/threat_actor_queries.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "ai/ai_prop.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "ai/core_registry.h"
#include "ai/ai_team.h"
#include "ai/actor_handle.h"
#include "characters/human.h"
#include "physics/physics_manager.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/core.h"

namespace {

const CAISoldier* SoldierOf(const CAIActor& actor) { return static_cast<const CAISoldier*>(actor.AsSoldier()); }
const CAIVehicle* VehicleOf(const CAIActor& actor) { return static_cast<const CAIVehicle*>(actor.AsVehicle()); }

// Compares bits instead of values, so 0.0 and -0.0 differ and a NaN equals itself. A tolerance
// would let the answer of one ray stand for a slightly different one.
bool SameBits(const Vector3& a, const Vector3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

}  // namespace

Vector3 ThreatFirePoint(const CAIActor& actor) {
  if (const CAISoldier* soldier = SoldierOf(actor)) return soldier->GetFirePoint(false);
  if (const CAIVehicle* vehicle = VehicleOf(actor)) return vehicle->GetFirePoint();
  return actor.GetEyePosition();
}

Vector3 ThreatShotOrigin(const CAIActor& actor, const Vector3& eye, ThreatClearSight* clear) {
  // Reset first, so that a ray kept from an earlier call cannot outlive this one when the actor is
  // no soldier or the ray is not clear.
  if (clear != nullptr) clear->known = false;
  if (const CAISoldier* soldier = SoldierOf(actor)) {
    bool eye_clear = false;
    const Vector3 origin = soldier->GetShotOrigin(&eye, &eye_clear);
    // Stored from the shot origin to the eye; ThreatPhysicsSight matches the ends in this order,
    // so the reversed ray is cast anew.
    if (clear != nullptr && eye_clear) *clear = ThreatClearSight{origin, eye, true};
    return origin;
  }
  if (const CAIVehicle* vehicle = VehicleOf(actor)) return vehicle->GetShotOrigin();
  if (const CAIActor* prop = actor.AsProp()) return static_cast<const CAIProp*>(prop)->GetAimPointFor(&eye);
  return actor.GetPosition();
}

float ThreatScannerValue(const CAIActor& actor) {
  if (const CAISoldier* soldier = SoldierOf(actor)) return soldier->GetScannerValue();
  if (const CAIVehicle* vehicle = VehicleOf(actor)) return vehicle->GetScannerValue();
  return 0.0f;
}

bool ThreatInFieldOfView(const CAIActor& actor, const Vector3& point, float cosine, bool use_scan_direction) {
  if (const CAIVehicle* vehicle = VehicleOf(actor))
    return vehicle->IsInFieldOfView(point, cosine, use_scan_direction, nullptr);
  const CAISoldier* soldier = SoldierOf(actor);
  if (soldier == nullptr) return false;
  const Vector3 fire = soldier->GetFirePoint(false);
  // The soldier looks from above or below its fire point: x and z come from that point, the height
  // from the eye.
  const Vector3 origin{fire.x, soldier->GetEyePosition().y, fire.z};
  const Vector3 to = ThreatUnitDirection(origin, point);
  const Vector3 facing = soldier->GetFacing();
  // Both are directions, so the dot product is the cosine of the angle between them: a limit of
  // 0.5 admits points up to 60 degrees off the facing. A point at the origin gives 0.
  return to.x * facing.x + to.y * facing.y + to.z * facing.z >= cosine;
}

bool ThreatCheckSight(const Vector3& a, const Vector3& b) {
  const Vector4 from{a.x, a.y, a.z, 1.0f};
  const Vector4 to{b.x, b.y, b.z, 1.0f};
  return CheckLineOfSight(&from, CSideRelations::Get(), &to);
}

bool ThreatPhysicsSight(const Vector3& a, const Vector3& b, const ThreatClearSight* clear) {
  if (clear != nullptr && clear->known && SameBits(a, clear->from) && SameBits(b, clear->to)) return true;
  const Vector4 from{a.x, a.y, a.z, 1.0f};
  const Vector4 to{b.x, b.y, b.z, 1.0f};
  RayHit hit;
  // CastRay answers true when something is hit, hence the negation.
  return !CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0);
}

Vector3 ThreatUnitDirection(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negated test so that a NaN length also gives the zero vector instead of a
  // division by it.
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{dx / length, dy / length, dz / length};
}

float ThreatDistance(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CAITeam* ThreatTeamOf(const CAIActor& actor) {
  CAIActor* team = actor.GetTeamActor();
  return team != nullptr ? team->AsTeam() : nullptr;
}

uint32_t ThreatTeamHandle(const CAIActor& actor) {
  if (const CAISoldier* soldier = SoldierOf(actor)) return soldier->team_handle;
  return 0;
}

bool ThreatCharacterBusy(const CAIActor& actor) {
  if (actor.AsSoldier() == nullptr) return false;
  const CCore* core = CCoreRegistry::FindByActor(&actor);
  const CHuman* human = core != nullptr ? core->GetHuman() : nullptr;
  return human != nullptr && human->IsActionKind4to7();
}
