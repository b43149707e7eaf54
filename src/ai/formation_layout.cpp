// Laying a team's formation out with its members' slots, capturing the
// team's present shape and reading back where the slots stand.
#include "ai/actions/action_geometry.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/nav/nav_world.h"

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
  // Every active slot within the radius of the anchor (across the ground)
  // and, on a level with navigation, on one of its regions.
  if (!(radius >= 0.0f)) return false;
  CNavWorld* world = CNavWorld::Get();
  const bool navigation = world != nullptr && world->LevelRegionCount() > 0;
  for (int slot = 0; slot < CAIFormation::kSlots; ++slot) {
    if (formation.active[slot] == 0) continue;
    const Vector3& offset = formation.offsets[slot];
    const float xx = offset.x * offset.x;
    const float zz = offset.z * offset.z;
    if (!(xx + zz <= radius * radius)) return false;
    if (!navigation) continue;
    const Vector4 at{formation.anchor.x + offset.x, formation.anchor.y + offset.y, formation.anchor.z + offset.z,
                     1.0f};
    if (CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f) == nullptr) return false;
  }
  return true;
}

int AIOccupiedSlotPositions(const CAIFormation& formation, Vector3 (&out)[CAIFormation::kSlots]) {
  int32_t team_slots[CAIFormation::kSlots] = {};
  int count = 0;
  formation.GetAssignedSlotPositions(out, team_slots, count);
  return count;
}
