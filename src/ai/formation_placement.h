#pragma once
// Placing a laid-out formation on the ground: the position test a slot's
// point must pass, the placements in the open (the wedge, the square round a
// point, the ring), the wall, doorway and room placements, the wall solver
// they share and the entry that forms a team at any point by the kind of
// ground there. A placement made with the formation's use-cache flag reads
// and writes its plan (formation_plan.h).
#include <cstdint>

#include "ai/formation.h"
#include "core/math/math_types.h"
#include "core/containers/list.h"

class CCoverSegment;
class CNavCell;
struct CAIFormationPlan;

// Whether A may take the slot with B as reference: A on usable ground (a
// region without flag 6, at least the minimum wall distance off a wall), B in
// a region of A's floor, the straight line A-B free of walls, and (with the
// check) A at least the line spacing less 0.05 from B plus every other
// slot's offset and from every extra point.
bool AIIsFormationPositionUsable(const Vector3& a, const Vector3& b, const CAIFormation& formation, int slot,
                                 bool check_other_slots, const CList<Vector3>* extra = nullptr,
                                 const float* min_wall_distance = nullptr);

// The wedge in the open: each slot's point, or the first free one swung
// round the anchor in 0.05 steps. The plan when the cached one was used.
const CAIFormationPlan* AIFormationPlaceKind4(CAIFormation& formation, const Vector3& point, const Vector3& facing);
// The ring: each slot's point, or the first usable one on rings of 1 to 5
// round the anchor; outward facings, one soldier facing in.
const CAIFormationPlan* AIFormationPlaceKind7(CAIFormation& formation, const Vector3& point, const Vector3& facing,
                                              const CList<Vector3>* extra = nullptr);
// The square of four round the point, facing along and off the wall edge
// (the edge may be null: the heading +z then stands for it).
void AIFormationPlaceKind5(CAIFormation& formation, const Vector3& point, const CNavCell* edge);

// Anchors the formation at the owner team's leading soldier and gives each
// soldier of the team and its buddy teams, in its formation slot, where it
// stands when within the radius of the leader, else the nearest free
// standing place (searched round the place found for the one before, the
// first round the leader). True when any soldier stood out of reach.
bool AICompactFormationOnLeader(CAIFormation& formation, float radius);

// The team's formation at any point by the kind of ground found there (or
// the given region kind and edge). The plan when the cached one was used.
const CAIFormationPlan* AIComputeFormationAtPoint(CAIFormation& formation, uint32_t team_handle, const Vector3& point,
                                                  const Vector3* facing, const int32_t* region_kind,
                                                  const CNavCell* edge, bool use_cache);

// The extra distance off the wall that keeps the point clear of the squad's
// other soldiers and reserved positions (0.1 steps).
float AIFormationClearanceFromSquad(const CNavCell* edge, const CAIFormation& formation, const Vector3& point);
// The facing of a slot placed at a wall, by kind and slot; false (the facing
// unchanged) for kinds other than 1, 2, 3 and 6.
bool AIFormationSetSlotFacing(const CAIFormation& formation, Vector3& out, const Vector3& heading,
                              const Vector3& given, const CNavCell* edge, int slot, bool use_given_facing);

// The wall solver and the wall, doorway and room placements.
bool AIFormationSolveAlongEdge(CAIFormation& formation, const CNavCell* edge, const Vector3& anchor,
                               const Vector3& heading, const Vector3& facing, float standoff, int first, int last,
                               bool use_given_facing, bool keep_clear);
const CAIFormationPlan* AIFormationPlaceKind2(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              bool keep_clear, const CNavCell* edge);
const CAIFormationPlan* AIFormationPlaceKind3(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              const CNavCell* edge);
void AIFormationPlaceKind6(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                           const Vector3& facing, float standoff, bool use_given_facing, bool keep_clear,
                           const CNavCell* edge);
// The line behind the edge's cover line (a low wall): slot 3 at the target
// point, the others along the line or one spacing behind it. False, with the
// target point possibly moved to the anchor of a narrow line, when the edge
// is no cover edge, the point is not at a cover line or a slot finds no
// place; the caller then runs the wall solver.
bool AIFormationPlaceKind1(CAIFormation& formation, const CNavCell* edge, const CCoverSegment* line,
                           const Vector3& heading, const Vector3& facing, bool use_given_facing, bool keep_clear,
                           Vector3& point);
void AIFormationPlaceKind9(CAIFormation& formation, const Vector3& point);
