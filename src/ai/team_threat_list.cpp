// The shared threat list of a fire team or buddy team, and the team's
// hand-over of a member's threat to it.
#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/threat_actor_queries.h"
#include "ai/threat_list.h"

CAIThreatEntry* CAITeamThreatList::Find(const CAIThreatEntry& probe) {
  // The pointer leads into the list's node and holds only until that entry is removed or the list
  // is cleared.
  CThreatEntryList::Node* node = entries_.FindSame(probe);
  return node != nullptr ? &node->value : nullptr;
}

// Counts one reference per call: two members reporting the same threat share one entry, which then
// needs two calls of Release to go away.
void CAITeamThreatList::AddReference(const CAIThreatEntry& entry) {
  CAIThreatEntry* shared = Find(entry);
  if (shared == nullptr) shared = &entries_.InsertSorted(entry)->value;
  ++shared->ref_count;
  flags |= kChanged;
}

void CAITeamThreatList::Release(const CAIThreatEntry& entry) {
  flags |= kChanged;
  CThreatEntryList::Node* node = entries_.FindSame(entry);
  if (node == nullptr) return;
  if (--node->value.ref_count > 0) return;
  // Slots may still point at this entry, so they are cleared before the node is removed; otherwise
  // they would point to freed memory.
  for (CAIThreatEntry*& slot : slot_entries_)
    if (slot == &node->value) slot = nullptr;
  entries_.RemoveNode(node);
}

void CAITeamThreatList::UpdateEntry(const CAIThreatEntry& member_entry) {
  CAIThreatEntry* shared = Find(member_entry);
  if (shared == nullptr) return;
  shared->last_seen = member_entry.last_seen;
  shared->flags = member_entry.flags;
  // The shared value only ever goes down here: from 40, a member's 25 lowers it to 25 and a 60
  // leaves it. Only a lowered value marks the list as changed.
  if (member_entry.value < shared->value) {
    shared->value = member_entry.value;
    flags |= kChanged;
  }
}

// Empties the list and counts the references again from the registered members' own lists.
// Registrations stay, but slot entries are lost. If the team handle no longer resolves, the list
// is left empty.
void CAITeamThreatList::Rebuild() {
  entries_.Clear();
  for (CAIThreatEntry*& slot : slot_entries_) slot = nullptr;
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return;
  CAITeam* fire_team = team->GetFireTeam();
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (!registered_[slot]) continue;
    CAISoldier* member = fire_team->FindMemberBySlot(slot, false);
    if (member == nullptr) continue;
    for (const CAIThreatEntry& entry : member->threat_list.Entries()) AddReference(entry);
  }
}

void CAITeamThreatList::RegisterSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return;
  registered_[slot] = true;
  slot_entries_[slot] = nullptr;
}

void CAITeamThreatList::UnregisterSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return;
  registered_[slot] = false;
  slot_entries_[slot] = nullptr;
}

CAIThreatEntry* CAITeamThreatList::GetSlotEntry(int32_t slot) const {
  return slot >= 0 && slot < kSlots && registered_[slot] ? slot_entries_[slot] : nullptr;
}

void CAITeamThreatList::SetSlotEntry(int32_t slot, CAIThreatEntry* entry) {
  // Stores the bare pointer without adding a reference, and ignores slots that are not registered.
  if (slot >= 0 && slot < kSlots && registered_[slot]) slot_entries_[slot] = entry;
}

int32_t CAITeamThreatList::SlotCount() const {
  int32_t count = 0;
  for (bool on : registered_) count += on ? 1 : 0;
  return count;
}

void CAITeamThreatList::SetCone(bool enable, float cosine, const Vector3& apex, const Vector3& direction) {
  // The cosine is stored even when the cone is switched off, while apex and direction then keep
  // their old values.
  cone_cosine = cosine;
  if (!enable) {
    flags &= ~kConeEnabled;
    return;
  }
  flags |= kConeEnabled;
  cone_apex = apex;
  cone_direction = direction;
}

bool CAITeamThreatList::IsInCone(const CAIThreatEntry& entry, const CAIActor* viewer) const {
  if ((flags & kConeEnabled) == 0) return true;
  Vector3 apex = cone_apex;
  const CAISoldier* soldier = viewer != nullptr ? static_cast<const CAISoldier*>(viewer->AsSoldier()) : nullptr;
  // A soldier busy with an animation command looks from its own eye.
  if (soldier != nullptr && ThreatCharacterBusy(*soldier)) apex = soldier->GetEyePosition();
  const Vector3 to = ThreatUnitDirection(apex, entry.last_seen);
  // The dot product must exceed the cosine. With a unit direction and cosine 0.5, an entry 45
  // degrees off gives about 0.71 and is inside, while one 70 degrees off gives about 0.34 and is
  // outside.
  return to.x * cone_direction.x + to.y * cone_direction.y + to.z * cone_direction.z > cone_cosine;
}

// Clears the cone and binds the list to a team, but keeps entries and registered slots; Destroy
// drops those.
void CAITeamThreatList::Reset(uint32_t handle) {
  flags &= ~(kConeEnabled | kKeepChanged);
  cone_direction = Vector3{0.0f, 0.0f, 0.0f};
  cone_apex = Vector3{0.0f, 0.0f, 0.0f};
  cone_cosine = 0.0f;
  flags |= kChanged;
  team_handle = handle;
}

bool CAITeamThreatList::HasFreshUnseenEntry() const {
  for (const CAIThreatEntry& entry : entries_)
    if (entry.first_value == 0.0f && (entry.flags & kThreatLost) == 0) return true;
  return false;
}

void CAITeamThreatList::Destroy() {
  for (bool& on : registered_) on = false;
  for (CAIThreatEntry*& slot : slot_entries_) slot = nullptr;
  entries_.Clear();
}

CAITeamThreatList* TeamSharedThreats(CAIActor* team) {
  CAITeam* as_team = team != nullptr ? team->AsTeam() : nullptr;
  return as_team != nullptr ? &as_team->shared_threats : nullptr;
}

void CAITeam::AddThreat(const CAIThreatEntry& entry) {
  CAITeam* fire_team = GetFireTeam();
  // The fire team and its buddy teams each count their own reference, so a threat added here has
  // to be released from each of these lists.
  fire_team->shared_threats.AddReference(entry);
  for (CAITeam* buddy : fire_team->buddy_teams)
    if (buddy != nullptr) buddy->shared_threats.AddReference(entry);
}
