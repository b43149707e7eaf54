// The wall solver and the placements at walls, doorways and rooms.
#include "ai/ai_team.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/nav/nav_cell.h"
#include "core/debug/stand_in.h"

bool AIFormationSolveAlongEdge(CAIFormation& formation, const CNavCell* edge, const Vector3& anchor,
                               const Vector3& heading, const Vector3& facing, float standoff, int first, int last,
                               bool use_given_facing, bool keep_clear) {
  (void)edge;
  (void)heading;
  (void)facing;
  (void)standoff;
  (void)use_given_facing;
  (void)keep_clear;
  NoteStandIn("AIFormationSolveAlongEdge");
  formation.anchor = anchor;
  if (first < 0) first = 0;
  if (last >= CAIFormation::kSlots) last = CAIFormation::kSlots - 1;
  for (int i = first; i <= last; ++i) formation.assigned[i] = 1;
  return true;
}

const CAIFormationPlan* AIFormationPlaceKind2(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              bool keep_clear, const CNavCell* edge) {
  AIFormationSolveAlongEdge(formation, edge, point, heading, facing, standoff, 0, 4, use_given_facing, keep_clear);
  return nullptr;
}

const CAIFormationPlan* AIFormationPlaceKind3(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              const CNavCell* edge) {
  AIFormationSolveAlongEdge(formation, edge, point, heading, facing, standoff, 0, 4, use_given_facing, true);
  return nullptr;
}

void AIFormationPlaceKind6(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                           const Vector3& facing, float standoff, bool use_given_facing, bool keep_clear,
                           const CNavCell* edge) {
  AIFormationSolveAlongEdge(formation, edge, point, heading, facing, standoff, 0, 4, use_given_facing, keep_clear);
}

bool AIFormationPlaceKind1(CAIFormation& formation, const CNavCell* edge, const Vector3& heading,
                           const Vector3& facing, bool use_given_facing, bool keep_clear, Vector3& point) {
  (void)formation;
  (void)edge;
  (void)heading;
  (void)facing;
  (void)use_given_facing;
  (void)keep_clear;
  (void)point;
  NoteStandIn("AIFormationPlaceKind1");
  return false;
}

void AIFormationPlaceKind9(CAIFormation& formation, const Vector3& point) {
  // The level's rooms are not built yet: no room holds the point, and the
  // slots stay unassigned.
  NoteStandIn("CNavRoom::FindRoomAtPoint");
  formation.anchor = point;
  for (uint8_t& assigned : formation.assigned) assigned = 0;
}
