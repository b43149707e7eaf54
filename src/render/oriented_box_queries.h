#pragma once
// Queries on an oriented box (its frame's rows 0 to 2 are the box's unit axes
// and row 3 its centre; the half extents are along those axes). A point is
// expressed in box coordinates by subtracting the centre and taking the dot
// product with each axis.
#include "core/math/oriented_box.h"

// True when each box coordinate of the point lies within minus to plus its
// half extent, both bounds included.
bool OrientedBoxContainsPoint(const OrientedBox* box, const Vector4* point);
// The eight corners in the world, in this order of the half extents' signs
// (x, y, z): (-,-,-), (-,-,+), (+,-,+), (+,-,-), (-,+,-), (-,+,+), (+,+,+),
// (+,+,-).
void OrientedBoxCorners(const OrientedBox* box, Vector4 out[8]);
// The fraction along start -> end at which the segment enters the box through
// a face, with the face's outward normal in box axes; 1.1 (normal untouched)
// when it enters through none.
inline float OrientedBoxSegmentEntry(const OrientedBox* box, const Vector4* start, const Vector4* end,
                                     Vector4* normal) {
  return SegmentEntersBox(box, start, end, normal);
}
