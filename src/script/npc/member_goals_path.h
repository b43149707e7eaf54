#pragma once
// The advance along the order's path: under an order that names a waypoint
// path a group soldier advancing on a fully covered enemy goes from point to
// point of that path instead of looking for cover freely. Each leaf either
// walks to its point or, when the point is covered and its cover does not
// let him fire over it, fires at the enemy from there
// (CMemberGoal::AdvanceOrFire).
#include <cstdint>

#include "core/math/math_types.h"
#include "script/npc/member_goal.h"

class CNavCell;
struct CWaypointPath;

// The fire of a path advance from a covered point: at a unit, moving to the
// point (0x10, 0x20), with the options 0x80000 and 0x1000000.
inline constexpr uint32_t kPathFireOptions = 0x01080030;

// Whether a path point brings the soldier nearer his target: its distance
// across to the target's position, plus 1.5, is below the soldier's
// distance across to the target (`soldier_distance`); with `same_side` the
// point must also lie on the soldier's side of the target (seen from the
// target's navigation position, no more than a right angle off the way back
// to the soldier's).
bool IsAdvancePoint(const Vector3& point, const Vector3& target_at, float soldier_distance, bool same_side,
                    const Vector3& soldier_nav, const Vector3& target_nav);
// Whether AdvanceOrFire walks to a point of that exposure level whose cover
// has that wall edge nearest it (null: none): when the point is open to the
// viewer (level 1 or less), or the edge is low cover he fires over (flag
// 0x40, below 1.1 or between 1.0 and 9.9 high) or a window (0x20).
bool AdvancePointWalks(int32_t level, const CNavCell* edge);
// The first index after `from` (-1: from the start) whose point passes
// `usable`; -1 for none. A soldier on the last point finds none.
template <class Usable>
int32_t FirstUsablePointAfter(const CWaypointPath& path, int32_t from, Usable usable);

// "Normal" with a path (and second under "RandomAdvance"): the first point
// of the path, in path order, that is nearer the target and on the
// soldier's side of him, covered, free, within guts and with a line of fire
// at the target's eye; off the path without one, the nearest covered free
// point of it.
class CMemberGoalAdvanceOnPath final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // AdvanceOrFire from the target's last known place, at once.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalAdvanceOnPath"; }
};

// First under "RandomAdvance" with a path: in 15 evaluations of 100 (a draw
// first, whatever follows) a point drawn among those nearer the target that
// pass the same tests, without the side test.
class CMemberGoalRandomAdvanceOnPath final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  // AdvanceOrFire from the target's eye, staying 8.0 to 12.0 s.
  void Execute() override;
  const char* Name() const override { return "CMemberGoalRandomAdvanceOnPath"; }
};

// "SequentialAdvance" with a path: the soldier joins the path at its first
// covered free point, then, each time his enemy is fully covered, goes on
// to the next later point from which he could fire at him.
class CMemberGoalSequentialAdvance final : public CMemberGoalMove {
 public:
  float Evaluate(uint8_t* conditions) override;
  void Execute() override;
  const char* Name() const override { return "CMemberGoalSequentialAdvance"; }
};

// --- Template definitions ---

#include "script/waypoint_path.h"

template <class Usable>
int32_t FirstUsablePointAfter(const CWaypointPath& path, int32_t from, Usable usable) {
  const int32_t count = path.WaypointCount();
  for (int32_t i = from < 0 ? 0 : from + 1; i < count; ++i)
    if (usable(path.waypoints[static_cast<size_t>(i)].position)) return i;
  return -1;
}
