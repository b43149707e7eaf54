/*
 * Turns a formation kind and a direction into slot offsets around an anchor, and hands those slots
 * to a team's soldiers. The default offsets are copied into a shared table by Build, and Setup
 * reads them from there. Setup resets the whole record, so anchoring, limiting and assigning have
 * to follow it. Afterwards a soldier's order_word names the slot held, and this is how position
 * queries and captures match soldiers to slots.
 */
#include "ai/formation.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation_plan.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

// Kind, ten vectors, ten bits, the anchor and the flags.
constexpr uint32_t kValueBits = 32 + 30 * 32 + 10 + 3 * 32 + 32;

// The built-in offsets, (x, z) per kind and slot.
constexpr AIFormationOffsetTable::Offset kDefaultOffsets[AIFormationOffsetTable::kKinds][CAIFormation::kSlots] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{2, 0}, {1, 0}, {-1, 0}, {0, 0}, {-2, 0}},
    {{0, -3}, {0, -2}, {0, -1}, {0, 0}, {0, -4}},
    {{2, 0}, {1, 0}, {-1, 0}, {0, 0}, {-2, 0}},
    {{-2, -2}, {-1, -1}, {1, -1}, {0, 0}, {0, -3}},
    {{-0.4f, 0.4f}, {0.4f, 0.4f}, {-0.4f, -0.4f}, {0.4f, -0.4f}, {0, 0}},
    {{0, -4}, {0, -3}, {-1, 0}, {0, 0}, {0, -5}},
    {{0, 0.8f}, {0, -0.8f}, {0.8f, 0}, {-0.8f, 0}, {-0.8f, -0.8f}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

bool ValidSlot(int slot) { return slot >= 0 && slot < CAIFormation::kSlots; }

}  // namespace

AIFormationOffsetTable& AIFormationOffsetTable::Instance() {
  static AIFormationOffsetTable table;
  return table;
}

// Until this has run the table is all zeros, and Setup would put every slot on the anchor. The
// plans are invalidated after the copy, so that none laid from earlier offsets stays in use.
void AIFormationOffsetTable::Build() {
  AIFormationOffsetTable& table = Instance();
  for (int kind = 0; kind < kKinds; ++kind)
    for (int slot = 0; slot < CAIFormation::kSlots; ++slot) table.offsets_[kind][slot] = kDefaultOffsets[kind][slot];
  AIInvalidateFormationPlans();
}

const AIFormationOffsetTable& AIFormationOffsetTable::Get() { return Instance(); }

AIFormationOffsetTable::Offset AIFormationOffsetTable::At(int32_t kind, int slot) const {
  if (kind < 0 || kind >= kKinds || !ValidSlot(slot)) return Offset{0.0f, 0.0f};
  return offsets_[kind][slot];
}

void CAIFormation::Setup(bool mirrored, bool use_cache, uint32_t owner_team, int32_t formation_kind,
                         const Vector3& heading, const Vector3& facing) {
  kind = formation_kind;
  owner = owner_team;
  flags = (mirrored ? kMirrored : 0u) | (use_cache ? kUseCache : 0u);
  anchor = Vector3{0.0f, 0.0f, 0.0f};
  // The direction is expected to have unit length on the ground, since its x and z scale the
  // offsets directly.
  const Vector3& d = formation_kind == kFormationLine ? facing : heading;
  const AIFormationOffsetTable& table = AIFormationOffsetTable::Get();
  for (int i = 0; i < kSlots; ++i) {
    const AIFormationOffsetTable::Offset offset = table.At(formation_kind, i);
    const float ox = mirrored ? -offset.x : offset.x;
    const float oz = offset.z;
    // Rotates the offset about the vertical axis. Heading (0, 0, 1) leaves it as it is, while
    // heading (1, 0, 0) turns the offset (2, 0) into x = 0, z = -2, which is the heading's
    // right-hand side.
    offsets[i] = Vector3{ox * d.z + oz * d.x, 0.0f, oz * d.z - ox * d.x};
    facings[i] = facing;
    assigned[i] = 0;
    active[i] = 1;
  }
}

Vector3 CAIFormation::GetCentroid() const {
  Vector3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (active[i] == 0) continue;
    sum.x += offsets[i].x;
    sum.y += offsets[i].y;
    sum.z += offsets[i].z;
    ++count;
  }
  if (count == 0) return anchor;
  const float n = static_cast<float>(count);
  return Vector3{sum.x / n + anchor.x, sum.y / n + anchor.y, sum.z / n + anchor.z};
}

void CAIFormation::LimitActiveSlots(int count) {
  if (count < 0) count = 0;
  if (count > 4) count = 4;
  // Works back from the end of the fill order and only ever clears. A count of 2 clears slots 4, 0
  // and 1 and leaves 3 and 2; slots already inactive stay so.
  for (int position = 4; position >= count; --position) active[kFillOrder[position]] = 0;
}

bool CAIFormation::IsNearAssignedSlot(int first, int last, const Vector3& point, const float* radius) const {
  const float r = radius != nullptr ? *radius : CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  // The small margin keeps a slot exactly one radius away from counting as near: with radius 2 the
  // limit is 3.999, and a squared distance of 4 does not pass.
  const float limit = r * r - 0.001f;
  if (first < 0) first = 0;
  if (last >= kSlots) last = kSlots - 1;
  for (int i = first; i <= last; ++i) {
    if (assigned[i] == 0) continue;
    const float dx = offsets[i].x - point.x;
    const float dy = offsets[i].y - point.y;
    const float dz = offsets[i].z - point.z;
    if (dx * dx + dy * dy + dz * dz < limit) return true;
  }
  return false;
}

Vector3 CAIFormation::SlotPoint(int slot) const {
  if (!ValidSlot(slot)) return anchor;
  return Vector3{anchor.x + offsets[slot].x, anchor.y + offsets[slot].y, anchor.z + offsets[slot].z};
}

void CAIFormation::GetAssignedSlotPositions(Vector3 (&points)[kSlots], int32_t (&team_slots)[kSlots],
                                            int& count) const {
  count = 0;
  const CAITeam* team = CActorHandle::Resolve(owner);
  for (int i = 0; i < kSlots; ++i) {
    if (assigned[i] == 0 || active[i] == 0) continue;
    points[count] = SlotPoint(i);
    int32_t team_slot = 0;
    if (team != nullptr) {
      team->ForEachMemberSoldier([&](CAIActor* member) {
        auto* soldier = static_cast<CAISoldier*>(member);
        // The first member with this slot and a non-zero fire-team slot wins. If the owner no
        // longer resolves, the points are still listed, with 0 for every team slot.
        if (team_slot == 0 && soldier->order_word == i) team_slot = soldier->fire_team_slot;
      });
    }
    team_slots[count] = team_slot;
    ++count;
  }
}

void CAIFormation::CaptureMemberPositions(uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  const Vector3 heading = leader != nullptr ? leader->GetFacing() : Vector3{0.0f, 0.0f, 1.0f};
  // Setup leaves every slot active with default offsets, so the loop below has to clear them
  // before the members are entered.
  Setup(false, false, team_handle, kFormationCaptured, heading, heading);
  // Without a leader the anchor stays at the origin, and the captured offsets are then plain world
  // positions.
  if (leader != nullptr) anchor = leader->GetPosition();
  for (int i = 0; i < kSlots; ++i) {
    offsets[i] = Vector3{0.0f, 0.0f, 0.0f};
    facings[i] = Vector3{1.0f, 0.0f, 0.0f};
    active[i] = 0;
  }
  if (team == nullptr) return;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    const int slot = soldier->order_word;
    // The active byte doubles as a taken mark, so the first member to claim a slot keeps it. A
    // member without a slot carries 0xFFFF, which fails the range check.
    if (!ValidSlot(slot) || active[slot] != 0) return;
    const Vector3 at = soldier->GetPosition();
    offsets[slot] = Vector3{at.x - anchor.x, at.y - anchor.y, at.z - anchor.z};
    facings[slot] = soldier->GetFacing();
    active[slot] = 1;
  });
}

// The owner handle travels in passes separate from the values. Passes 4 and 5 must keep the same
// field order and widths, and kValueBits has to change with them.
bool CAIFormation::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, owner);
      return true;
    case 3:
      CActorHandle::Read(stream, owner);
      return true;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(kind), 32);
      for (const Vector3& v : offsets) stream.WriteVector3(&v.x);
      for (const Vector3& v : facings) stream.WriteVector3(&v.x);
      for (uint8_t byte : assigned) stream.WriteBool(byte != 0);
      for (uint8_t byte : active) stream.WriteBool(byte != 0);
      stream.WriteVector3(&anchor.x);
      stream.WriteBits(flags, 32);
      return true;
    case 5: {
      // Checking the full 1130 bits first means a short stream is refused before any field
      // changes.
      if (StreamBitsLeft(stream) < kValueBits) return false;
      const uint32_t read_kind = stream.ReadBits(32);
      // The kind is read unsigned, so a stored -1 becomes a huge number and is refused along with
      // 10 and above. The record is still untouched at this point.
      if (read_kind > 9) return false;
      kind = static_cast<int32_t>(read_kind);
      for (Vector3& v : offsets) stream.ReadVector3(&v.x);
      for (Vector3& v : facings) stream.ReadVector3(&v.x);
      for (uint8_t& byte : assigned) byte = stream.ReadBool() ? 1 : 0;
      for (uint8_t& byte : active) byte = stream.ReadBool() ? 1 : 0;
      stream.ReadVector3(&anchor.x);
      flags = stream.ReadBits(32);
      return true;
    }
    default:
      return true;
  }
}

int32_t AIFormationKindForTargetKind(int32_t target_kind) {
  static constexpr int32_t kKinds[8] = {1, 2, 4, 3, 4, 2, 4, 1};
  if (target_kind < 0 || target_kind > 7) return kFormationLine;
  return kKinds[target_kind];
}

void AIAssignFormationSlots(CAIFormation& formation, const Vector3& origin, const Vector3& reference,
                            CAISoldier* const* members, int count, const CAISoldier* leader, int32_t method,
                            int16_t* out) {
  (void)origin;
  (void)reference;
  (void)method;  // every caller assigns by fire-team slot
  if (count > CAIFormation::kSlots) count = CAIFormation::kSlots;
  if (count < 0) count = 0;
  const CAISoldier* fifth = nullptr;
  // The search goes on past members without a team or squad, and past squads without a leader,
  // until one yields a soldier.
  for (int i = 0; i < count && fifth == nullptr; ++i) {
    const CAISoldier* soldier = members[i];
    if (soldier == nullptr || soldier->GetTeam() == nullptr) continue;
    const CAISquad* squad = soldier->GetTeam()->GetSquad();
    if (squad != nullptr) fifth = squad->squad_leader;
  }
  // These entries are provisional: the fire-team pass below overwrites them for a soldier it
  // places, and only that pass sets assigned bytes.
  for (int i = 0; i < count; ++i) {
    if (members[i] == nullptr) continue;
    if (leader != nullptr && members[i] == leader) out[i] = 0;
    if (fifth != nullptr && members[i] == fifth) out[i] = 4;
  }
  for (uint8_t& byte : formation.assigned) byte = 0;
  int next = 0;
  for (int32_t team_slot = 4; team_slot >= 1; --team_slot) {
    for (int i = 0; i < count; ++i) {
      if (members[i] == nullptr || members[i]->fire_team_slot != team_slot) continue;
      // The fill position advances only when a member is found, so gaps close up. If only
      // fire-team slots 4 and 2 are held, their soldiers take formation slots 3 and 2. At most
      // four are placed here, so slot 4 is never reached.
      const int slot = CAIFormation::kFillOrder[next++];
      out[i] = static_cast<int16_t>(slot);
      formation.assigned[slot] = 1;
      // One soldier per fire-team slot; a second with the same number keeps the entry it had.
      break;
    }
  }
}

int AICollectFormationMembers(const CAITeam* team, CAISoldier* (&out)[CAIFormation::kSlots]) {
  int count = 0;
  if (team == nullptr) return 0;
  for (CGameObject* unit : team->members) {
    if (count == CAIFormation::kSlots) break;
    // A member without a soldier still takes a place as null, so indexes follow the member list
    // and callers must check each entry.
    out[count++] = GetUnitAISoldier(unit);
  }
  return count;
}

// The team must not be null: the collecting step tolerates it, but the leader is asked of the team
// directly.
void AIAssignTeamFormationSlots(CAIFormation& formation, CAITeam* team, const Vector3& origin,
                                const Vector3& reference) {
  CAISoldier* members[CAIFormation::kSlots] = {};
  const int count = AICollectFormationMembers(team, members);
  int16_t slots[CAIFormation::kSlots] = {-1, -1, -1, -1, -1};
  AIAssignFormationSlots(formation, origin, reference, members, count, team->GetLeaderSoldier(), 3, slots);
  for (int i = 0; i < count; ++i) {
    if (members[i] == nullptr) continue;
    // A member nobody placed keeps out of every slot.
    members[i]->order_word = slots[i] >= 0 ? static_cast<uint16_t>(slots[i]) : uint16_t{0xFFFF};
  }
  // Shared by all teams, so the notice is logged once per run and not at every assignment.
  static bool told = false;
  if (team->members.Count() > CAIFormation::kSlots && !told) {
    told = true;
    LOG_INFO("ai", "formation: team %08X has more than five members; the others keep no slot", team->name_hash);
  }
}
