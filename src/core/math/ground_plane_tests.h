#pragma once
// Tests in the ground plane (x-z); y is ignored on input.
#include "core/math/math_types.h"

// True with the overlap of rectangles A = [aMin, aMax] and B = [bMin, bMax]
// (y = 0 in both corners); false with both corners (0, 0, 0). Rectangles that
// only touch overlap with a width of 0.
bool RectOverlapXZ(const Vector4* aMin, const Vector4* aMax, const Vector4* bMin, const Vector4* bMax,
                   Vector4* overlapMin, Vector4* overlapMax);
// True with the ray parameter s when the ray from `origin` along `direction`
// meets the segment from p to b.
bool RaySegmentXZ(const Vector4* p, const Vector4* b, const Vector4* origin, const Vector4* direction,
                  float* s);
// True with the crossing point (x and z written, y unchanged) when segments
// A-B and C-D cross; collinear segments do not.
bool SegmentsIntersectXZ(const Vector4* a, const Vector4* b, const Vector4* c, const Vector4* d,
                         Vector4* crossing);
