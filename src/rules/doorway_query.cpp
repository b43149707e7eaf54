/*
 * Looks up the wall nearest to a point and tells whether its cell is a doorway. A false result can
 * still carry a cell and distance, while `out` is written only on true.
 */
#include "rules/doorway_query.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/segment_probe.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"

float AIDoorwayOpening::Width() const { return AIDistance(a, b); }

bool FindDoorwayAtPoint(const Vector3& point, CNavCell** out_cell, float* out_distance, AIDoorwayOpening* out) {
  // Defaults go in first, so a failed search leaves null and 1e36.
  if (out_cell != nullptr) *out_cell = nullptr;
  if (out_distance != nullptr) *out_distance = 1e36f;
  AICornerEdge wall;
  int code = 0;
  if (!AINearestWallAt(point, wall, code) || wall.cell == nullptr) return false;
  if (out_cell != nullptr) *out_cell = wall.cell;
  if (out_distance != nullptr) *out_distance = AIHorizontalDistance(point, wall.point);
  // A doorway cell is the opening: its two ends are the door's sides.
  if ((wall.cell->CellFlags() & nav_cell_flag::kClass1) == 0) return false;
  if (out != nullptr) {
    out->a = wall.cell->A();
    out->b = wall.cell->B();
  }
  return true;
}
