#pragma once
// Fitting an oriented box tightly around points or a triangle mesh: the box
// axes are the principal axes of the points unless the caller supplies them;
// the extents come from projecting the points on those axes. Strides are in
// bytes; a vertex's position is its first three floats.
#include <cstdint>

#include "core/math/oriented_box.h"

// Writes the box's frame, half extents (padded by 0.002) and radius; the
// centre offset and cached plane are left as they were.
void FitBoxToPoints(OrientedBox* box, const void* points, int count, int strideBytes, const Matrix44* axes);
void FitBoxToTriangles(OrientedBox* box, const void* vertices, int strideBytes, const uint32_t* indices,
                       int triangleCount, const Matrix44* axes);
