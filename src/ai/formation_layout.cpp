// Laying a team's formation out, giving its members their slots and reading
// back where the slots stand. The placing against walls and rooms comes
// with the formation code; until then a formation is a file of slots behind
// its anchor, each member in the slot of its order word.
#include "ai/actions/action_geometry.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation.h"
#include "core/debug/stand_in.h"

namespace {

// The horizontal facing; straight ahead (+z) for none.
Vector3 Facing(const Vector3& v) {
  const Vector3 f = AIHorizontalUnit(v);
  return f.x == 0.0f && f.z == 0.0f ? Vector3{0.0f, 0.0f, 1.0f} : f;
}

// The slot of a member: its order word, when that names a slot.
int MemberSlot(const CAISoldier* soldier) {
  const int slot = soldier->order_word;
  return slot < CAIFormation::kSlots ? slot : -1;
}

}  // namespace

void AILayFormation(const CAITeam* team, const Vector3& point, const Vector3& facing, int32_t kind,
                    CAIFormation& out) {
  NoteStandIn("CAIFormation::Lay");
  out = CAIFormation{};
  out.kind = kind;
  out.anchor = point;
  out.owner = team != nullptr ? CActorHandle::FromActor(team) : 0;
  const Vector3 f = Facing(facing);
  // Across the facing, to the right.
  const Vector3 across{f.z, 0.0f, -f.x};
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    // Slots alternate right and left, one spacing further back each pair.
    const float side = (slot % 2 == 0) ? 1.0f : -1.0f;
    const float back = spacing * static_cast<float>((slot + 1) / 2);
    const float wide = side * spacing * static_cast<float>((slot + 1) / 2);
    out.offsets[slot] = Vector3{across.x * wide - f.x * back, 0.0f, across.z * wide - f.z * back};
    out.facings[slot] = f;
  }
  if (team == nullptr) return;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const int slot = MemberSlot(static_cast<CAISoldier*>(member));
    if (slot < 0) return;
    out.assigned[slot] = 1;
    out.active[slot] = 1;
  });
}

void AIAssignFormationSlots(CAIFormation& formation, CAITeam* team, int32_t mode) {
  (void)mode;
  NoteStandIn("CAIFormation::AssignSlots");
  for (uint8_t& assigned : formation.assigned) assigned = 0;
  if (team == nullptr) return;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const int slot = MemberSlot(static_cast<CAISoldier*>(member));
    if (slot >= 0) formation.assigned[slot] = 1;
  });
}

void AICaptureTeamShape(const CAITeam* team, CAIFormation& out) {
  NoteStandIn("CAIFormation::CaptureShape");
  out = CAIFormation{};
  out.kind = kFormationLine;
  if (team == nullptr) return;
  out.owner = CActorHandle::FromActor(team);
  const CAISoldier* leader = team->GetLeaderSoldier();
  if (leader != nullptr) out.anchor = leader->GetBodyPosition();
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    const int slot = MemberSlot(soldier);
    if (slot < 0) return;
    const Vector3 at = soldier->GetBodyPosition();
    out.offsets[slot] = Vector3{at.x - out.anchor.x, at.y - out.anchor.y, at.z - out.anchor.z};
    out.facings[slot] = soldier->GetFacing();
    out.assigned[slot] = 1;
    out.active[slot] = 1;
  });
}

bool AIFormationFits(const CAIFormation& formation, float radius) {
  (void)formation;
  (void)radius;
  NoteStandIn("CAIFormation::Fits");
  return true;
}

int AIOccupiedSlotPositions(const CAIFormation& formation, Vector3 (&out)[CAIFormation::kSlots]) {
  int count = 0;
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    if (formation.assigned[slot] == 0 || formation.active[slot] == 0) continue;
    const Vector3& offset = formation.offsets[slot];
    out[count++] = Vector3{formation.anchor.x + offset.x, formation.anchor.y + offset.y,
                           formation.anchor.z + offset.z};
  }
  return count;
}
