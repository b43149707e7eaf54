#pragma once
// Closest points and crossings of segments in space.
#include "core/math/math_types.h"

// The point of segment a-b closest to p. A segment of length 0 gives a.
Vector4* ClosestPointOnSegment(Vector4* out, const Vector4* a, const Vector4* p, const Vector4* b);
// The points of the second segment q0-q1 and of the first segment p0-p1 that
// are closest to each other. Near-parallel segments (|det| < 0.0001, an
// absolute threshold) give q0 and q0's closest point on the first segment.
void SegmentClosestPoints(const Vector4* p0, const Vector4* p1, const Vector4* q0, const Vector4* q1,
                          Vector4* onSecond, Vector4* onFirst);
// Parameters of the closest approach of segments a0-a1 and b0-b1: sA on a
// (written once past the parallel test) and tB on b (written once sA passes);
// true when both lie in [margin, 1 - margin].
bool SegmentCrossParameters(const Vector4* a0, const Vector4* a1, const Vector4* b0, const Vector4* b1,
                            float margin, float* sA, float* tB);

// A segment: start, end and direction = end - start; the point at t is
// start + t * direction.
struct SegmentRecord {
  Vector3 start;
  Vector3 end;
  Vector3 direction;
};

SegmentRecord* MakeSegmentRecord(SegmentRecord* out, const Vector4* start, const Vector4* end);
// Narrows [t0, t1] to the part in front of the plane through p with normal n
// (n.(P - p) >= 0). False, range unchanged, when both ends lie behind; else
// true while t0 < t1 - 0.0001.
bool ClipSegmentFront(const SegmentRecord* segment, const Vector4* p, const Vector4* n, float* t0, float* t1);
// Narrows [t0, t1] to the part behind the plane; both ends strictly in front
// empty the range (t0 = 1, t1 = 0).
void ClipSegmentBack(const SegmentRecord* segment, const Vector4* p, const Vector4* n, float* t0, float* t1);

// Whether the segment p-q meets the triangle a, b, c, with the parameter of
// the meeting point along p-q in `t`. The two ends must not lie strictly on
// one side of the triangle's plane; the point where the segment's line
// crosses the plane (p itself for a segment in the plane) must lie within
// all three edges. A triangle whose corners are (nearly) collinear is never
// met. `t` is written only on a meeting.
bool SegmentHitsTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p, const Vector3& q,
                         float* t);
