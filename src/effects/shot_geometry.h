#pragma once
// Geometry that the weapons share: a segment against a sphere, and the random
// spread of an aimed shot.
#include "core/math/math_types.h"

// True when segment a-b passes within `radius` of `centre` (strictly). With
// `nearest`, the point the notice uses: the nearest point of the segment when
// the centre lies beside it; beyond an end it is pulled along the offset (see
// the source). A segment of length 0 is a point test and gives a.
bool SegmentSphereTest(const Vector3* a, const Vector3* b, float radius, const Vector3* centre,
                       Vector3* nearest);

// Scatters the aim point around its position: smoke between muzzle and aim
// adds 10 to the spread (percent); with a spread above 0 each of x, y and z
// moves by (u - 0.5) x spread/100 x 2 x distance x 0.25, u drawn from logic
// generator 4 in that order. A spread of 0 without smoke draws nothing.
void ApplyAimSpread(const Vector3* muzzle, Vector3* aim, float spread);
