#pragma once
// The doorway test of the combat rules: the opening of the navigation cell
// nearest to a point, when that cell is a doorway.
#include "core/math/math_types.h"

class CNavCell;

// An opening in a wall: its two end points.
struct AIDoorwayOpening {
  Vector3 a{0.0f, 0.0f, 0.0f};
  Vector3 b{0.0f, 0.0f, 0.0f};
  float Width() const;
};

// The nearest cell to the point (region search 2.0) and its horizontal
// distance go to the out arguments (null and 1e36 without one); true, with
// the opening, when that cell is a doorway.
bool FindDoorwayAtPoint(const Vector3& point, CNavCell** out_cell, float* out_distance, AIDoorwayOpening* out);
