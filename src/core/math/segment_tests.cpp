/*
 * Finds closest points, crossings and plane cuts of segments by writing points as start + t *
 * direction. The pairwise search solves for both lines first and falls back on
 * ClosestPointOnSegment where an answer leaves its segment. The clip functions narrow a range [t0,
 * t1] in place, so one range can be passed from plane to plane. The arithmetic reads x, y and z
 * only; computed points get w = 1.
 */
#include "core/math/segment_tests.h"

#include <cmath>

namespace {

float SegmentDot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector4 SegmentSub(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vector4 SegmentAddScaled(const Vector4& a, const Vector4& v, float k) {
  return Vector4{a.x + v.x * k, a.y + v.y * k, a.z + v.z * k, 1.0f};
}
Vector4 SegmentCross(const Vector4& u, const Vector4& v) {
  return Vector4{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 1.0f};
}
float SquaredDistance(const Vector4& a, const Vector4& b) {
  const Vector4 d = SegmentSub(a, b);
  return SegmentDot(d, d);
}
bool InUnit(float x) { return x >= 0.0f && x <= 1.0f; }

Vector4 PointAt(const SegmentRecord& s, float t) {
  return Vector4{s.start.x + t * s.direction.x, s.start.y + t * s.direction.y, s.start.z + t * s.direction.z,
                 1.0f};
}

// Side values of the two ends of [t0, t1] and the crossing parameter.
struct PlaneSides {
  float a0;
  float a1;
};

PlaneSides Sides(const SegmentRecord& s, const Vector4& p, const Vector4& n, float t0, float t1) {
  return PlaneSides{SegmentDot(n, SegmentSub(PointAt(s, t0), p)), SegmentDot(n, SegmentSub(PointAt(s, t1), p))};
}

// Solves n . (start + t * direction - p) = 0. The clip functions call it only when the ends of the
// range have different signs, since a segment parallel to the plane would divide by 0.
float Crossing(const SegmentRecord& s, const Vector4& p, const Vector4& n) {
  const Vector4 start{s.start.x, s.start.y, s.start.z, 1.0f};
  const Vector4 dir{s.direction.x, s.direction.y, s.direction.z, 0.0f};
  return SegmentDot(n, SegmentSub(p, start)) / SegmentDot(n, dir);
}

}  // namespace

Vector4* ClosestPointOnSegment(Vector4* out, const Vector4* a, const Vector4* p, const Vector4* b) {
  const Vector4 start = *a;
  const Vector4 v = SegmentSub(*b, start);
  // k is the parameter times |v|^2, so it can be compared with 0 and vv before any division. For a
  // = (0, 0, 0), b = (4, 0, 0) and p = (1, 2, 0), k = 4 and vv = 16 give 0.25 and the point (1, 0,
  // 0).
  const float k = SegmentDot(SegmentSub(*p, start), v);
  const float vv = SegmentDot(v, v);
  // A segment of length 0 would divide 0 by 0: its start is the answer.
  if (k < 0.0f || vv == 0.0f) {
    *out = start;
  } else if (k > vv) {
    *out = *b;
  } else {
    *out = SegmentAddScaled(start, v, k / vv);
  }
  return out;
}

void SegmentClosestPoints(const Vector4* p0, const Vector4* p1, const Vector4* q0, const Vector4* q1,
                          Vector4* onSecond, Vector4* onFirst) {
  // Copies, so the outputs may share storage with the inputs.
  const Vector4 P0 = *p0, P1 = *p1, Q0 = *q0, Q1 = *q1;
  const Vector4 u = SegmentSub(P1, P0);
  const Vector4 v = SegmentSub(Q1, Q0);
  const Vector4 w = SegmentSub(Q0, P0);
  const float uu = SegmentDot(u, u), vv = SegmentDot(v, v), uv = SegmentDot(u, v), wu = SegmentDot(w, u), wv = SegmentDot(w, v);
  // det equals |u|^2 |v|^2 sin^2 of the angle between them, so a very short segment counts as
  // parallel too.
  const float det = uu * vv - uv * uv;
  if (det < 0.0001f && det > -0.0001f) {
    *onSecond = Q0;
    ClosestPointOnSegment(onFirst, &P0, &Q0, &P1);
    return;
  }
  // s and t make the joining line perpendicular to both segments: s * uu - t * uv = wu and s * uv
  // - t * vv = wv.
  const float s = (wu * vv - wv * uv) / det;
  const float t = (wu * uv - wv * uu) / det;
  if (InUnit(t) && InUnit(s)) {
    *onSecond = SegmentAddScaled(Q0, v, t);
    *onFirst = SegmentAddScaled(P0, u, s);
    return;
  }
  if (InUnit(t)) {  // s outside [0, 1]
    // t was found for the s that is now cut off, so the chosen end is projected onto the second
    // segment afresh.
    const Vector4 end = s < 0.0f ? P0 : P1;
    *onFirst = end;
    ClosestPointOnSegment(onSecond, &Q0, &end, &Q1);
    return;
  }
  if (InUnit(s)) {  // t outside [0, 1]
    const Vector4 end = t < 0.0f ? Q0 : Q1;
    *onSecond = end;
    ClosestPointOnSegment(onFirst, &P0, &end, &P1);
    return;
  }
  // With both out of range, either clamped end may belong to the closest pair, so both are
  // projected and compared.
  const Vector4 q_end = t < 0.0f ? Q0 : Q1;
  const Vector4 p_end = s < 0.0f ? P0 : P1;
  Vector4 first1;
  ClosestPointOnSegment(&first1, &P0, &q_end, &P1);
  Vector4 second2;
  ClosestPointOnSegment(&second2, &Q0, &p_end, &Q1);
  // Candidate 1 only when candidate 2 is strictly farther; a tie takes 2.
  if (SquaredDistance(second2, p_end) > SquaredDistance(q_end, first1)) {
    *onSecond = q_end;
    *onFirst = first1;
  } else {
    *onSecond = second2;
    *onFirst = p_end;
  }
}

bool SegmentCrossParameters(const Vector4* a0, const Vector4* a1, const Vector4* b0, const Vector4* b1,
                            float margin, float* sA, float* tB) {
  const Vector4 dA = SegmentSub(*a1, *a0);
  const Vector4 dB = SegmentSub(*b1, *b0);
  const Vector4 n = SegmentCross(dA, dB);
  const Vector4 w = SegmentSub(*b0, *a0);
  const float nn = SegmentDot(n, n);
  if (nn < 0.0001f) return false;
  // s is the place on a's line nearest to b's line. The gap between the lines is not tested, so
  // skew segments can pass as well. Segment a from (0, 0, 0) to (2, 0, 0) and b from (1, -1, 0) to
  // (1, 3, 0) give s = 32 / 64 = 0.5 and t = 16 / 64 = 0.25.
  const float s = SegmentDot(SegmentCross(w, dB), n) / nn;
  *sA = s;
  if (margin > s || s > 1.0f - margin) return false;
  const float t = SegmentDot(SegmentCross(w, dA), n) / nn;
  *tB = t;
  if (t > 1.0f - margin) return false;
  return t >= margin;
}

SegmentRecord* MakeSegmentRecord(SegmentRecord* out, const Vector4* start, const Vector4* end) {
  const Vector4 s = *start, e = *end;
  *out = SegmentRecord{{s.x, s.y, s.z}, {e.x, e.y, e.z}, {e.x - s.x, e.y - s.y, e.z - s.z}};
  return out;
}

bool ClipSegmentFront(const SegmentRecord* segment, const Vector4* p, const Vector4* n, float* t0,
                      float* t1) {
  const PlaneSides sides = Sides(*segment, *p, *n, *t0, *t1);
  if (sides.a0 < 0.0f && sides.a1 < 0.0f) return false;
  // An end on the plane counts as in front. With side values -2 and 6 over the range 0 to 1, t0
  // becomes 0.25.
  if (sides.a0 < 0.0f && sides.a1 >= 0.0f) {
    *t0 = Crossing(*segment, *p, *n);
  } else if (sides.a0 >= 0.0f && sides.a1 < 0.0f) {
    *t1 = Crossing(*segment, *p, *n);
  }
  return *t0 < *t1 - 0.0001f;
}

void ClipSegmentBack(const SegmentRecord* segment, const Vector4* p, const Vector4* n, float* t0, float* t1) {
  const PlaneSides sides = Sides(*segment, *p, *n, *t0, *t1);
  if (sides.a0 > 0.0f && sides.a1 > 0.0f) {
    *t0 = 1.0f;
    *t1 = 0.0f;
  } else if (sides.a0 >= 0.0f && sides.a1 < 0.0f) {
    *t0 = Crossing(*segment, *p, *n);
  } else if (sides.a0 < 0.0f && sides.a1 >= 0.0f) {
    *t1 = Crossing(*segment, *p, *n);
  }
}

namespace {
Vector3 TriangleSub(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 TriangleCross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float TriangleDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

bool SegmentHitsTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p, const Vector3& q,
                         float* t) {
  Vector3 n = TriangleCross(TriangleSub(b, a), TriangleSub(c, a));
  const float length = std::sqrt(TriangleDot(n, n));
  // length is twice the triangle's area.
  if (length < 0.00001f) return false;
  n = Vector3{n.x / length, n.y / length, n.z / length};
  const float d0 = TriangleDot(n, TriangleSub(p, a));
  const float d1 = TriangleDot(n, TriangleSub(q, a));
  if ((d0 < 0.0f && d1 < 0.0f) || (d0 > 0.0f && d1 > 0.0f)) return false;
  const Vector3 along = TriangleSub(q, p);
  const float e = TriangleDot(n, along);
  // Side distances 3 and -1 give e = -4 and at = 0.75. With e = 0 the ends lie in the plane, up to
  // rounding, so at is about 0 and p is tested.
  const float at = e != 0.0f ? -d0 / e : -d0;
  const Vector3 h{p.x + at * along.x, p.y + at * along.y, p.z + at * along.z};
  const Vector3* corners[3] = {&a, &b, &c};
  float s[3];
  for (int i = 0; i < 3; ++i) {
    const Vector3& from = *corners[i];
    const Vector3& to = *corners[(i + 1) % 3];
    // Compares the turn from this edge to h with the normal: the same sign for all three edges
    // puts h inside, and 0 puts it on the edge's line.
    s[i] = TriangleDot(TriangleCross(TriangleSub(to, from), TriangleSub(h, from)), n);
  }
  const bool inside = (s[0] <= 0.0f && s[1] <= 0.0f && s[2] <= 0.0f) || (s[0] >= 0.0f && s[1] >= 0.0f && s[2] >= 0.0f);
  if (!inside) return false;
  if (t != nullptr) *t = at;
  return true;
}
