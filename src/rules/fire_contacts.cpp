// What a firing soldier's frame of fire does to the units it sees: the fire
// reactions of the burst, and the soldiers fired on from out of their sight
// reacting to it.
#include <cmath>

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

// The line of fire from the shooter to the soldier fired on, as a box of no
// width: rows x along the line (level), y up, z across it, then its centre
// halfway between the two; `half` gets its half extents (half the line's
// length along x, nothing across). The soldier's reaction widens it into the
// lane his fire team steps out of. Where the two stand on one spot the line
// follows the aim.
Matrix44 LineOfFireBox(const Vector3& from, const Vector3& to, const Vector3& aim, Vector3& half) {
  float dx = to.x - from.x;
  float dz = to.z - from.z;
  float length = std::sqrt(dx * dx + dz * dz);
  half = Vector3{length * 0.5f, 0.0f, 0.0f};
  if (!(length > 0.0f)) {
    dx = aim.x;
    dz = aim.z;
    length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0.0f)) {
      dx = 1.0f;
      dz = 0.0f;
      length = 1.0f;
    }
  }
  const float ux = dx / length;
  const float uz = dz / length;
  Matrix44 box{};
  box.At(0, 0) = ux;
  box.At(0, 2) = uz;
  box.At(1, 1) = 1.0f;
  box.At(2, 0) = -uz;
  box.At(2, 2) = ux;
  box.At(3, 0) = (from.x + to.x) * 0.5f;
  box.At(3, 1) = (from.y + to.y) * 0.5f;
  box.At(3, 2) = (from.z + to.z) * 0.5f;
  box.At(3, 3) = 1.0f;
  return box;
}

// A soldier under the shooter's fire that does not see it reacts; true when
// it was asked to.
bool ReactToUnseenShooter(CAIActor* actor, CAIActor* shooter, const Vector3& aim, float sector_dot) {
  if (actor == nullptr || actor == shooter || actor->AsSoldier() == nullptr || actor->IsOutOfAction()) return false;
  if (!shooter->IsInFireSector(actor->GetSightOrigin(), sector_dot, &aim)) return false;
  if (SeesShooter(*actor, shooter)) return false;
  Vector3 half{};
  const Matrix44 box = LineOfFireBox(shooter->GetPosition(), actor->GetPosition(), aim, half);
  actor->ReactToFire(0, half, box);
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
      if (ReactToUnseenShooter(unit != nullptr ? unit->GetAIActor() : nullptr, shooter, aim, sector_dot))
        ++reacted;
    }
  }
  if (reacted > 0)
    LOG_DEBUG("rules", "fire contacts: %d soldier(s) fired on from out of sight react", reacted);
  return reacted;
}
