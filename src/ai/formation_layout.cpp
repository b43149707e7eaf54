// Laying a team's formation out with its members' slots, capturing the
// team's present shape and reading back where the slots stand.
#include "ai/actions/action_geometry.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "core/debug/stand_in.h"

namespace {

// The horizontal facing; straight ahead (+z) for none.
Vector3 Facing(const Vector3& v) {
  const Vector3 f = AIHorizontalUnit(v);
  return f.x == 0.0f && f.z == 0.0f ? Vector3{0.0f, 0.0f, 1.0f} : f;
}

}  // namespace

void AILayFormation(const CAITeam* team, const Vector3& point, const Vector3& facing, int32_t kind,
                    CAIFormation& out) {
  out = CAIFormation{};
  const Vector3 f = Facing(facing);
  out.Setup(false, false, team != nullptr ? CActorHandle::FromActor(team) : 0, kind, f, f);
  out.anchor = point;
  for (uint8_t& active : out.active) active = 0;
  if (team == nullptr) return;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const int slot = static_cast<CAISoldier*>(member)->order_word;
    if (slot >= CAIFormation::kSlots) return;
    out.assigned[slot] = 1;
    out.active[slot] = 1;
  });
}

void AICaptureTeamShape(const CAITeam* team, CAIFormation& out) {
  out = CAIFormation{};
  if (team == nullptr) return;
  out.CaptureMemberPositions(CActorHandle::FromActor(team));
  // Every captured slot holds its member.
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) out.assigned[slot] = out.active[slot];
}

bool AIFormationFits(const CAIFormation& formation, float radius) {
  (void)formation;
  (void)radius;
  NoteStandIn("CAIFormation::Fits");
  return true;
}

int AIOccupiedSlotPositions(const CAIFormation& formation, Vector3 (&out)[CAIFormation::kSlots]) {
  int32_t team_slots[CAIFormation::kSlots] = {};
  int count = 0;
  formation.GetAssignedSlotPositions(out, team_slots, count);
  return count;
}
