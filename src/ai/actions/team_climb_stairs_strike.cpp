/*
 * Resolves a breaching soldier's strike within one call. It refreshes his threat list, takes the
 * room his weapon's muzzle is in, and sets a lethal wound on listed soldiers who stand in that
 * room and inside a narrow cone around his aim. The last one struck becomes the burst target of a
 * single shot; with nobody struck, no shot is fired.
 */
#include "ai/actions/team_climb_stairs_strike.h"

#include <cmath>

#include "ai/ai_rooms.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Least cosine between the aim and the direction to a target, about 18 degrees to either side: 10
// units ahead, a target may be some 3.3 units off the line.
constexpr float kStrikeCosine = 0.95f;

}  // namespace

bool AIStrikeFromAnimationEvent(CGameObject* unit) {
  CAIActor* owner = unit != nullptr ? unit->GetAIActor() : nullptr;
  auto* striker = dynamic_cast<CAISoldier*>(owner != nullptr ? owner->AsSoldier() : nullptr);
  if (striker == nullptr) return false;
  striker->threat_list.Update(0.0f, true, false);
  if (striker->nav_region == nullptr) return false;
  auto* character = dynamic_cast<CSoldier*>(unit);
  CWeapon* weapon = striker->GetCurrentWeapon();
  if (character == nullptr || weapon == nullptr) return false;
  // The muzzle's room decides who can be hit, not the body's, so a weapon already through the
  // opening strikes into the room beyond.
  const CAIRoom* room = CAIRoomManager::Get().FindRoomAtPoint(weapon->GetMuzzlePosition());
  if (room == nullptr) return false;
  const Vector3 from = striker->GetBodyPosition();
  const Vector3 aim = character->GetAimDirection();
  const CSideRelations& rules = CSideRelations::Get();
  CAISoldier* last = nullptr;
  for (CAIThreatEntry& entry : striker->threat_list.Entries()) {
    if (!character->IsFireReady()) break;
    CAIActor* actor = entry.TargetActor();
    auto* target = dynamic_cast<CAISoldier*>(actor != nullptr ? actor->AsSoldier() : nullptr);
    if (target == nullptr || target == striker || !target->IsActive() || target->IsOutOfAction()) continue;
    const Vector3 at = target->GetPosition();
    if (CAIRoomManager::Get().FindRoomAtPoint(at) != room) continue;
    Vector3 d{at.x - from.x, at.y - from.y, at.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f)) continue;
    // Only the offset is divided by its length, so this is a true cosine for an aim of unit
    // length.
    const float cosine = (d.x * aim.x + d.y * aim.y + d.z * aim.z) / length;
    if (!(cosine >= kStrikeCosine)) continue;
    target->SetHealthState(rules.GetLethalWoundLevel(target), unit, false, 7);
    LOG_DEBUG("ai", "soldier %08X strikes %08X on the stairs", striker->name_hash, target->name_hash);
    last = target;
  }
  if (last == nullptr) return false;
  const Vector3 body = last->GetBodyPosition();
  weapon->burstTarget[0] = body.x;
  weapon->burstTarget[1] = body.y;
  weapon->burstTarget[2] = body.z;
  weapon->FireOneShot();
  return true;
}
