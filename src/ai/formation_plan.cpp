/*
 * Remembers the last placement of each placement routine and decides whether it still answers a
 * new request. A routine asks Matches first, takes the stored formation on a hit, and otherwise
 * searches and hands the result to Store. The table has one entry per routine rather than per
 * team, so storing for one team replaces what another had there.
 */
#include "ai/formation_plan.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"

namespace {

CAIFormationPlan g_plans[kFormationPlanCount];

// Compares axis by axis, so the tolerance spans a box and not a sphere.
bool Near(const Vector3& a, const Vector3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The leading soldier of the team's partner fire team, when there is one.
const CAISoldier* PartnerLeader(uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  CAITeam* partner = team != nullptr ? team->GetPartnerTeam() : nullptr;
  return partner != nullptr ? partner->GetLeaderSoldier() : nullptr;
}

}  // namespace

bool CAIFormationPlan::Matches(const Vector3& point, const Vector3& given_facing, uint32_t team_handle,
                               int32_t formation_kind) const {
  // The partner is looked up from the stored formation's owner. Without a partner leader this test
  // is skipped and the others decide.
  if (const CAISoldier* leader = PartnerLeader(formation.owner)) {
    if (!Near(leader->GetPosition(), partner_leader, 0.5f)) return false;
  }
  if ((flags & kValid) == 0) return false;
  if (formation_kind != 0 && formation_kind != formation.kind) return false;
  if (team != team_handle) return false;
  if (!Near(target_point, point, 0.01f)) return false;
  return Near(facing, given_facing, 0.01f);
}

void CAIFormationPlan::Store(const CAIFormation& placed, uint32_t team_handle, const Vector3& given_facing,
                             const Vector3& point) {
  formation = placed;
  target_point = point;
  facing = given_facing;
  team = team_handle;
  flags |= kValid;
  if (const CAISoldier* leader = PartnerLeader(placed.owner)) partner_leader = leader->GetPosition();
}

void CAIFormationPlan::Invalidate() {
  // Only the valid bit and the points are cleared; the old formation and team stay, and the bit
  // keeps Matches from accepting them.
  flags &= ~kValid;
  target_point = Vector3{0.0f, 0.0f, 0.0f};
  facing = Vector3{0.0f, 0.0f, 0.0f};
  partner_leader = Vector3{0.0f, 0.0f, 0.0f};
}

CAIFormationPlan& AIFormationPlanFor(AIFormationPlanId id) { return g_plans[id]; }

void AIInvalidateFormationPlans() {
  for (CAIFormationPlan& plan : g_plans) plan.Invalidate();
}

bool AIAnyFormationPlanValid() {
  for (const CAIFormationPlan& plan : g_plans)
    if ((plan.flags & CAIFormationPlan::kValid) != 0) return true;
  return false;
}
