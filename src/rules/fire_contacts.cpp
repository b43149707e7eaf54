// What a firing soldier's frame of fire does to the units it sees: the fire
// reactions of the burst, and the soldiers fired on from out of their sight
// reacting to it.
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "rules/fire_reactions.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// The actor sees the shooter: it holds an entry of it that is neither lost
// nor hidden.
bool SeesShooter(CAIActor& actor, const CAIActor* shooter) {
  const CAIThreatEntry* entry = actor.threat_list.FindEntryForActor(shooter);
  return entry != nullptr && (entry->flags & (kThreatLost | kThreatHidden)) == 0;
}

// The record handed to a reaction: no turn, placed where the shooter stands.
Matrix44 ShooterRecord(const Vector3& at) {
  Matrix44 record{};
  record.m[0] = record.m[5] = record.m[10] = record.m[15] = 1.0f;
  record.m[12] = at.x;
  record.m[13] = at.y;
  record.m[14] = at.z;
  return record;
}

// A soldier under the shooter's fire that does not see it reacts; true when
// it was asked to.
bool ReactToUnseenShooter(CAIActor* actor, CAIActor* shooter, const Vector3& aim, float sector_dot) {
  if (actor == nullptr || actor == shooter || actor->AsSoldier() == nullptr || actor->IsOutOfAction()) return false;
  if (!shooter->IsInFireSector(actor->GetSightOrigin(), sector_dot, &aim)) return false;
  if (SeesShooter(*actor, shooter)) return false;
  const Vector3 from = shooter->GetPosition();
  actor->ReactToFire(0, from, ShooterRecord(from));
  return true;
}

}  // namespace

int CSideRelations::UpdateFireContacts(CAIActor* shooter, CAIActor* target, float dt, bool reacting, bool tracking,
                                       const Vector3& aim, float sector_dot, const CList<CGameObject*>& seen) {
  if (shooter == nullptr || !(dt > 0.0f)) return 0;
  const CWeapon* weapon = shooter->GetCurrentWeapon();
  if (weapon == nullptr || !weapon->IsFiringBurst()) return 0;
  ApplyFireReactions(seen, shooter, *this, target, dt, reacting, aim, sector_dot);
  int reacted = 0;
  if (tracking) {
    if (ReactToUnseenShooter(target, shooter, aim, sector_dot)) ++reacted;
  } else {
    for (CGameObject* unit : seen) {
      if (ReactToUnseenShooter(unit != nullptr ? unit->GetAIActor() : nullptr, shooter, aim, sector_dot)) ++reacted;
    }
  }
  if (reacted > 0) LOG_DEBUG("rules", "fire contacts: %d soldier(s) fired on from out of sight react", reacted);
  return reacted;
}
