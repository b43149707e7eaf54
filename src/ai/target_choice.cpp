// The target searches over threat lists: the best qualifying entry of one
// list, of two, of a team's members, inside a cone, and the primary target
// as the owner's slot or sight qualifies it.
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_list.h"
#include "core/math/vector3_arith.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"

namespace {

// The entry the shared list gives the soldier's slot, while its target is
// up: the soldier's own entry for that target, else the shared one.
CAIThreatEntry* SlotTarget(CAIThreatList& list, const CAISoldier* soldier) {
  // The result may belong to the shared list rather than to the list passed in. A target that is
  // gone or down gives null, so callers go on to their next choice.
  CAITeamThreatList* shared = list.SharedList();
  if (shared == nullptr || soldier == nullptr) return nullptr;
  CAIThreatEntry* slot = shared->GetSlotEntry(soldier->GetTeamSlot());
  const CAIActor* target = slot != nullptr ? slot->TargetActor() : nullptr;
  if (target == nullptr || target->IsDown()) return nullptr;
  CAIThreatEntry* own = list.FindEntryForActor(target);
  return own != nullptr ? own : slot;
}

}  // namespace

// Returns the first entry in list order that qualifies and compares no values, so "best" holds
// only as far as the list is ordered. With a direction the entry must lie inside that cone;
// without one, the owner's field of view or a clear sight line is enough.
CAIThreatEntry* CAIThreatList::FindBestTarget(float threshold, const Vector3* direction, const Vector3* point,
                                              bool hostile_only, bool check_heights) {
  if (owner_ == nullptr) return nullptr;
  for (CAIThreatEntry& entry : entries_) {
    if (!entry.IsUsable()) continue;
    CAIActor* target = entry.TargetActor();
    if (hostile_only && !owner_->IsHostileTo(target)) continue;
    Vector3 p = entry.position;
    // Without a point the search looks from the owner's eyes.
    const Vector3 o = point != nullptr ? *point : owner_->GetEyePosition();
    if (direction != nullptr) {
      if (vec3::Dot(*direction, ThreatUnitDirection(o, p)) > threshold) return &entry;
      if (!check_heights) continue;
      // The offsets add up: the target is tried at its stored position, 0.5 lower and 1.05 lower.
      // The last try also loosens the limit by one percent, so 0.9 becomes 0.891.
      p.y = p.y - 0.5f;
      if (vec3::Dot(*direction, ThreatUnitDirection(o, p)) > threshold) return &entry;
      p.y = p.y - 0.55f;
      if (vec3::Dot(*direction, ThreatUnitDirection(o, p)) > threshold * 0.99f) return &entry;
      continue;
    }
    if (ThreatInFieldOfView(*owner_, p, threshold) || ThreatCheckSight(o, p)) return &entry;
  }
  return nullptr;
}

// The lower value wins, and a tie goes to the other actor's entry: 4 against 3 gives theirs, 3
// against 4 gives mine. If no point is given, each list is searched from its own owner's eyes.
CAIThreatEntry* CAIThreatList::FindBestTargetOfTwo(float threshold, const Vector3* direction, CAIActor* other,
                                                   const Vector3* point, bool check_heights) {
  CAIThreatEntry* mine = FindBestTarget(threshold, direction, point, false, check_heights);
  if (other == nullptr) return mine;
  CAIThreatEntry* theirs = other->threat_list.FindBestTarget(threshold, direction, point, false, check_heights);
  // The two results are compared only when both lists agree on the directional flag; otherwise the
  // other's entry is dropped, even if this list found nothing.
  const uint32_t own_directional = owner_ != nullptr ? sensing_flags & kSenseDirectional : 0;
  if ((other->threat_list.sensing_flags & kSenseDirectional) != own_directional || theirs == nullptr) return mine;
  if (mine == nullptr) return theirs;
  return theirs->value > mine->value ? mine : theirs;
}

// The list argument serves only to leave out its owner, whose entries the caller has already
// searched. The walk over the members cannot be cut short, so once an entry is found the remaining
// calls return at once.
CAIThreatEntry* CAIThreatList::FindBestTargetInTeam(CAITeam* team, CAIThreatList& list, float threshold,
                                                    const Vector3* direction, const Vector3* point) {
  if (team == nullptr) return nullptr;
  CAIThreatEntry* found = nullptr;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (found != nullptr || member == list.owner_) return;
    found = member->threat_list.FindBestTarget(threshold, direction, point, false, false);
  });
  return found;
}

// Searches from near to far and stops at the first hit: the list itself, the fire team's members,
// then each buddy team. An entry from a teammate's list can come back, so its owner need not be
// the list's owner.
CAIThreatEntry* CAIThreatList::FindBestTargetForTeam(CAITeam* team, CAIThreatList& list, float threshold,
                                                     const Vector3* direction, const Vector3* point) {
  if (CAIThreatEntry* own = list.FindBestTarget(threshold, direction, point, false, false)) return own;
  if (team == nullptr) return nullptr;
  CAITeam* fire_team = team->GetFireTeam();
  if (CAIThreatEntry* found = FindBestTargetInTeam(fire_team, list, threshold, direction, point)) return found;
  for (CAITeam* buddy : fire_team->buddy_teams) {
    if (CAIThreatEntry* found = FindBestTargetInTeam(buddy, list, threshold, direction, point)) return found;
  }
  return nullptr;
}

// The cone is used only when both direction and point are given. If either is null, the owner's
// field of view or sight decides, unlike FindBestTarget, which fills in a missing point. Entries
// are not filtered by hostility.
CAIThreatEntry* CAIThreatList::FindTargetInCone(float threshold, const Vector3* direction, const Vector3* point) {
  if (owner_ == nullptr) return nullptr;
  for (CAIThreatEntry& entry : entries_) {
    if (!entry.IsUsable()) continue;
    if (direction != nullptr && point != nullptr) {
      if (vec3::Dot(*direction, ThreatUnitDirection(*point, entry.position)) > threshold) return &entry;
      continue;
    }
    if (ThreatInFieldOfView(*owner_, entry.position, threshold) ||
        ThreatCheckSight(owner_->GetEyePosition(), entry.position))
      return &entry;
  }
  return nullptr;
}

CAIThreatEntry* CAIThreatList::GetVisiblePrimaryTarget() {
  CAIThreatEntry* primary = GetPrimaryTarget();
  if (primary == nullptr || owner_ == nullptr) return nullptr;
  // The line runs from the owner's fire point to where the target was last seen, not to the
  // entry's current position.
  return ThreatCheckSight(ThreatFirePoint(*owner_), primary->last_seen) ? primary : nullptr;
}

// A primary target in sight comes first, then the slot's target, and last the primary target even
// though it is out of sight. The result is null only if all three are missing.
CAIThreatEntry* CAIThreatList::GetSlotOrPrimaryTarget() {
  if (CAIThreatEntry* visible = GetVisiblePrimaryTarget()) return visible;
  const CAISoldier* soldier = owner_ != nullptr ? static_cast<const CAISoldier*>(owner_->AsSoldier()) : nullptr;
  if (CAIThreatEntry* slot = SlotTarget(*this, soldier)) return slot;
  return GetPrimaryTarget();
}

// Begins like GetSlotOrPrimaryTarget but never falls back on an unseen primary target; it searches
// the list instead, if allowed.
CAIThreatEntry* CAIThreatList::GetSlotOrBestTarget(bool allow_search, float threshold, const Vector3* direction,
                                                   const Vector3* point) {
  if (CAIThreatEntry* visible = GetVisiblePrimaryTarget()) return visible;
  const CAISoldier* soldier = owner_ != nullptr ? static_cast<const CAISoldier*>(owner_->AsSoldier()) : nullptr;
  if (CAIThreatEntry* slot = SlotTarget(*this, soldier)) return slot;
  if (soldier != nullptr) {
    CAITeam* team = soldier->GetTeam();
    // A soldier alone in his team may search even when the caller did not allow it.
    if (team != nullptr && team->CountMembers(false) < 2) allow_search = true;
  }
  return allow_search ? FindBestTarget(threshold, direction, point, false, false) : nullptr;
}

CAIThreatEntry* CAIThreatList::FindCoveringThreat() {
  if (owner_ == nullptr || owner_->AsSoldier() == nullptr) return nullptr;
  const CSideRelations& rules = CSideRelations::Get();
  for (CAIThreatEntry& entry : entries_) {
    if (!entry.IsUsable()) continue;
    const int32_t level = EvaluateUnitCover(rules, owner_, entry.TargetActor(), nullptr, false, false);
    // Only the levels between none and full count, so a threat against which the owner has no
    // cover, or full cover, is passed over. The first match in list order is returned.
    if (level != kCoverNone && level != kCoverFull) return &entry;
  }
  return nullptr;
}
