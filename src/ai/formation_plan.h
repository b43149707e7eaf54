#pragma once
// The formation plans: one cached placement per placement routine, so that
// a team given the same order again (same team, point and facing, its
// partner team's leader where it was) does not repeat the searches. Only
// placements made with the formation's use-cache flag read or write them,
// and only plan-only (console-local) requests set that flag, so a plan
// never differs between consoles in what it changes.
#include <cstdint>
#include <type_traits>

#include "ai/formation.h"
#include "core/math/math_types.h"

struct CAIFormationPlan {
  static constexpr uint32_t kValid = 0x1;

  // False unless the partner team's leader stands within 0.5 of where it
  // stood, the plan is valid, the kind is 0 or the stored one, the team is
  // the stored one and the point and facing are within 0.01 on every axis.
  bool Matches(const Vector3& point, const Vector3& facing, uint32_t team_handle, int32_t formation_kind) const;
  void Store(const CAIFormation& placed, uint32_t team_handle, const Vector3& facing, const Vector3& point);
  void Invalidate();

  CAIFormation formation;
  Vector3 target_point{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  Vector3 partner_leader{0.0f, 0.0f, 0.0f};
  uint32_t team = 0;
  uint32_t flags = 0;
};
static_assert(std::is_trivially_copyable_v<CAIFormationPlan>, "a plan holds plain values only");

enum AIFormationPlanId : int {
  kFormationPlanKind2,
  kFormationPlanKind3,
  kFormationPlanKind4,
  kFormationPlanKind7,
  kFormationPlanAtPoint,
  kFormationPlanCount,
};

CAIFormationPlan& AIFormationPlanFor(AIFormationPlanId id);
// Every plan invalid, its points 0.
void AIInvalidateFormationPlans();
// Whether any plan holds a valid entry.
bool AIAnyFormationPlanValid();
