/*
 * Tests segments and spheres against convex polygons and compares polygons with one another. Each
 * test reads its vertices through a small view that turns an index into a position, whether the
 * caller passes loose arrays or a record. The normal comes from the first three vertices and keeps
 * its length, so plane distances carry that length as a factor until it is divided out or squared
 * away. The checked segment test runs the plain one, then builds a record of the hit polygon to
 * compare with the previous one. No state is kept between calls.
 */
#include "core/math/polygon_tests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/math/segment_tests.h"

namespace {

float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector4 Sub(const Vector4& a, const Vector4& b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
Vector4 Scale(const Vector4& v, float k) { return Vector4{v.x * k, v.y * k, v.z * k, 1.0f}; }
Vector4 AddScaled(const Vector4& a, const Vector4& v, float k) {
  return Vector4{a.x + v.x * k, a.y + v.y * k, a.z + v.z * k, 1.0f};
}
Vector4 PolygonCross(const Vector4& u, const Vector4& v) {
  return Vector4{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 1.0f};
}

// The float's bit pattern read as a signed integer: -0.0 and every negative
// value are negative, +0.0 is 0.
int32_t PolygonBits(float f) { return std::bit_cast<int32_t>(f); }

// The exact reciprocal square root (the console refined a hardware estimate
// by one Newton step; the exact quotient gives the same bits everywhere).
float PolygonReciprocalSqrt(float x) { return 1.0f / std::sqrt(x); }

// Borrows the index and vertex memory without copying it, so both must outlive the view.
struct PolygonView {
  const uint32_t* indices;
  int count;
  const unsigned char* base;
  int stride;

  Vector4 Vertex(int i) const {
    float p[3];
    std::memcpy(p, base + static_cast<ptrdiff_t>(indices[i]) * stride, sizeof p);
    return Vector4{p[0], p[1], p[2], 1.0f};
  }
};

PolygonView View(const uint32_t* indices, int count, const void* base, int stride) {
  return PolygonView{indices, count, static_cast<const unsigned char*>(base), stride};
}

// Count of vertices of a record, never more than its index array holds.
int RecordCount(const IndexedPolygon& p) {
  return std::clamp<int32_t>(p.count, 0, kIndexedPolygonMaxVertices);
}

PolygonView View(const IndexedPolygon& p) {
  return PolygonView{p.indices, RecordCount(p), static_cast<const unsigned char*>(p.vertexBase),
                     static_cast<int>(p.stride)};
}

// P lies in the triangle V0, V0 + e1, V0 + e2 (p = P - V0); compared on the
// floats' bit patterns.
bool InTriangle(const Vector4& p, const Vector4& e1, const Vector4& e2, bool requirePositiveDen) {
  // Alpha and beta are the weights of e1 and e2 multiplied by den, which saves a division. With e1
  // = (2,0,0), e2 = (0,2,0) and p = (0.5,0.5,0), den is 16 and alpha and beta are 4 each; their
  // sum 8 is at most 16, so p is inside.
  const float d11 = Dot(e1, e1), d22 = Dot(e2, e2), d12 = Dot(e1, e2);
  const float p1 = Dot(p, e1), p2 = Dot(p, e2);
  const float den = d11 * d22 - d12 * d12;
  // A collapsed triangle has den 0 and can have both weights 0, which the last comparison would
  // accept as inside.
  if (requirePositiveDen && PolygonBits(den) <= 0) return false;
  const float alpha = p1 * d22 - p2 * d12;
  const float beta = p2 * d11 - p1 * d12;
  return PolygonBits(alpha) >= 0 && PolygonBits(beta) >= 0 && PolygonBits(alpha + beta) <= PolygonBits(den);
}

bool HitPolygon(const Vector4& o, const Vector4& e, const PolygonView& poly, float* hitParameter,
                Vector4* normal) {
  if (poly.count < 3) return false;
  const Vector4 v0 = poly.Vertex(0);
  const Vector4 e1 = Sub(poly.Vertex(1), v0);
  const Vector4 e2 = Sub(poly.Vertex(2), v0);
  const Vector4 n = PolygonCross(e1, e2);

  // Degenerate polygons: a null edge or a first corner sharper than about
  // 5.7 degrees.
  const float l1 = Dot(e1, e1), l2 = Dot(e2, e2);
  if (l1 == 0.0f || l2 == 0.0f) return false;
  const Vector4 u1 = Scale(e1, PolygonReciprocalSqrt(l1));
  const Vector4 u2 = Scale(e2, PolygonReciprocalSqrt(l2));
  // The squared length of this product is the squared sine of the corner angle, so a corner close
  // to 180 degrees is refused as well as a sharp one.
  const Vector4 c = PolygonCross(u1, u2);
  if (Dot(c, c) < 0.010000001f) return false;

  // d runs backwards, from the end to the origin, so t counts from e and the result is turned
  // round at the end. With a unit normal, o 3 above the plane and e 1 below it, dn is 4, wn is 1,
  // t is 0.25 and the hit parameter is 0.75.
  const Vector4 d = Sub(o, e);
  const float dn = Dot(d, n);
  if (PolygonBits(dn) <= 0) return false;  // must run against the normal
  const float wn = Dot(Sub(v0, e), n);
  // Non-negative floats sort like their bit patterns, so this keeps wn between 0 and dn and the
  // crossing between the segment's ends.
  if (PolygonBits(wn) < 0 || PolygonBits(wn) > PolygonBits(dn)) return false;
  const float t = wn / dn;
  const Vector4 p = Sub(AddScaled(e, d, t), v0);

  bool inside = InTriangle(p, e1, e2, false);
  Vector4 previous = e2;
  // The other triangles of the fan around vertex 0: each is spanned by the last edge vector and
  // the next, so a pentagon adds k = 3 and k = 4. This covers the polygon only if it is convex.
  for (int k = 3; k < poly.count && !inside; ++k) {
    const Vector4 ek = Sub(poly.Vertex(k), v0);
    inside = InTriangle(p, previous, ek, true);
    previous = ek;
  }
  if (!inside) return false;
  *hitParameter = 1.0f - t;
  normal->x = n.x;
  normal->y = n.y;
  normal->z = n.z;
  return true;
}

}  // namespace

bool SegmentHitsPolygon(const Vector4* origin, const Vector4* end, const uint32_t* indices, int count,
                        const void* vertexBase, int stride, float* hitParameter, Vector4* normal) {
  return HitPolygon(*origin, *end, View(indices, count, vertexBase, stride), hitParameter, normal);
}

bool SegmentHitsPolygonChecked(const Vector4* origin, const Vector4* end, const uint32_t* indices, int count,
                               const void* vertexBase, int stride, float* hitParameter, Vector4* normal,
                               const IndexedPolygon* previous) {
  // A polygon that an IndexedPolygon cannot hold is refused rather than
  // copied past the record's 64 indices.
  if (count < 3 || count > kIndexedPolygonMaxVertices) return false;
  const PolygonView poly = View(indices, count, vertexBase, stride);
  const Vector4 v0 = poly.Vertex(0);
  const Vector4 e1 = Sub(poly.Vertex(1), v0);
  // Measured from vertex 1 to vertex 2, the real second edge, whereas HitPolygon spans its
  // triangle from vertex 0.
  const Vector4 e2 = Sub(poly.Vertex(2), poly.Vertex(1));
  if (Dot(e1, e1) < 0.0001f || Dot(e2, e2) < 0.0001f) return false;
  if (!HitPolygon(*origin, *end, poly, hitParameter, normal)) return false;
  if (previous == nullptr) return true;
  // The record goes in as the second argument because PolygonIsNew shrinks that polygon, not the
  // previous one. It points at the caller's vertices and lives only for this call.
  IndexedPolygon hit{};
  std::memcpy(hit.indices, indices, sizeof(uint32_t) * static_cast<size_t>(count));
  hit.SetCount(count);
  hit.vertexBase = vertexBase;
  hit.stride = static_cast<uint32_t>(stride);
  return PolygonIsNew(previous, &hit);
}

bool PolygonIsNew(const IndexedPolygon* a, const IndexedPolygon* b) {
  const PolygonView pa = View(*a);
  const PolygonView pb = View(*b);
  // Leaves before the division by the count below.
  if (pb.count == 0) return true;
  Vector4 centroid{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < pb.count; ++i) {
    const Vector4 v = pb.Vertex(i);
    centroid.x += v.x;
    centroid.y += v.y;
    centroid.z += v.z;
  }
  centroid = Scale(centroid, 1.0f / static_cast<float>(pb.count));
  for (int j = 0; j < pb.count; ++j) {
    // The shift is about 4.8 percent of the distance to the centroid: a vertex 1 unit away on an
    // axis moves by 0.0476 and still matches an equal vertex of a, while one 2 units away moves by
    // 0.095 and does not. A single match is enough to return false.
    const Vector4 drawn = AddScaled(centroid, Sub(pb.Vertex(j), centroid), 0.952381f);
    for (int i = 0; i < pa.count; ++i) {
      const Vector4 v = pa.Vertex(i);
      if (std::fabs(v.x - drawn.x) <= 0.05f && std::fabs(v.y - drawn.y) <= 0.05f &&
          std::fabs(v.z - drawn.z) <= 0.05f) {
        return false;
      }
    }
  }
  return true;
}

// Vertex order and winding play no part, so a reversed polygon still coincides. One vertex of a
// may serve several of b, and two records with count 0 coincide.
bool PolygonsCoincide(const IndexedPolygon* a, const IndexedPolygon* b) {
  if (a->count != b->count) return false;
  const PolygonView pa = View(*a);
  const PolygonView pb = View(*b);
  for (int j = 0; j < pb.count; ++j) {
    const Vector4 w = pb.Vertex(j);
    bool found = false;
    for (int i = 0; i < pa.count && !found; ++i) {
      const Vector4 v = pa.Vertex(i);
      found = std::fabs(v.x - w.x) <= 0.0001f && std::fabs(v.y - w.y) <= 0.0001f &&
              std::fabs(v.z - w.z) <= 0.0001f;
    }
    if (!found) return false;
  }
  return true;
}

bool SphereTouchesPolygon(const Vector4* centre, float radius, const uint32_t* indices, int count,
                          const void* vertexBase, int stride, Vector4* contact) {
  const PolygonView poly = View(indices, count, vertexBase, stride);
  if (poly.count < 3) return false;
  const Vector4 c = *centre;
  const Vector4 v0 = poly.Vertex(0);
  const Vector4 n = PolygonCross(Sub(poly.Vertex(1), v0), Sub(poly.Vertex(2), v0));
  const float nn = Dot(n, n);
  // This is the height above the plane times the length of n, hence the factor nn in the squared
  // comparison. With n = (0,0,2), height 3 and radius 4, dist is 6 and 36 is within 16 * 4 = 64.
  const float dist = Dot(n, Sub(c, v0));
  if (dist < 0.0f) return false;
  if (dist * dist > radius * radius * nn) return false;
  // A zero normal passes both tests above with dist 0, so it must be stopped before the division
  // by nn.
  if (nn == 0.0f) return false;
  const Vector4 q = AddScaled(c, n, -dist / nn);

  // The nearest point of the convex polygon to the projection: the
  // projection itself when it lies inside every edge; otherwise the closest
  // point of an edge it lies outside of (an edge's own point within the
  // edge's length, or a vertex in a corner region).
  bool outside_any = false;
  float best = 0.0f;
  Vector4 point = q;
  for (int i = 0; i < poly.count; ++i) {
    const Vector4 a = poly.Vertex(i);
    const Vector4 b = poly.Vertex(i + 1 < poly.count ? i + 1 : 0);
    // Edge cross normal points out of the polygon, so a positive dot product puts q outside this
    // edge.
    const Vector4 side = PolygonCross(Sub(b, a), n);
    if (Dot(Sub(q, a), side) <= 0.0f) continue;
    Vector4 on_edge;
    ClosestPointOnSegment(&on_edge, &a, &q, &b);
    const Vector4 gap = Sub(on_edge, q);
    const float d2 = Dot(gap, gap);
    // Near a corner q can be outside two edges, and the nearer edge point wins. The flag lets the
    // first candidate in, since best starts at 0.
    if (!outside_any || d2 < best) {
      best = d2;
      point = on_edge;
      outside_any = true;
    }
  }
  // Measured from the centre itself, so the height above the plane counts along with the sideways
  // gap.
  const Vector4 reach = Sub(point, c);
  if (Dot(reach, reach) > radius * radius) return false;
  *contact = point;
  return true;
}

bool SegmentNearestPolygonPoints(const Vector4* s0, const Vector4* s1, const uint32_t* indices, int count,
                                 const void* vertexBase, int stride, Vector4* onSegment, Vector4* onPolygon) {
  const PolygonView poly = View(indices, count, vertexBase, stride);
  if (poly.count < 3) return false;
  const Vector4 start = *s0;
  Vector4 finish = *s1;
  const Vector4 v0 = poly.Vertex(0);
  const Vector4 n = PolygonCross(Sub(poly.Vertex(1), v0), Sub(poly.Vertex(2), v0));
  const float d0 = Dot(n, Sub(start, v0));
  if (d0 < 0.0f) return false;
  const float d1 = Dot(n, Sub(finish, v0));
  if (d1 < 0.0f) {
    // Cuts a segment that passes through the plane just short of it, keeping its end in front.
    // With d0 = 3 and d1 = -1 the crossing is at 0.75 and the new end at 0.74925.
    const float to_plane = d0 / (d0 - d1);
    finish = AddScaled(start, Sub(finish, start), 0.999f * to_plane);
  }

  SegmentRecord segment;
  MakeSegmentRecord(&segment, &start, &finish);
  // The stretch of the segment still over the face; every edge narrows it, and once it is empty
  // the clipping stops.
  float face_t0 = 0.0f, face_t1 = 1.0f;
  float best = 1e10f;
  Vector4 best_segment{};
  Vector4 best_polygon{};
  for (int i = 0; i < poly.count; ++i) {
    const Vector4 a = poly.Vertex(i == 0 ? poly.count - 1 : i - 1);
    const Vector4 b = poly.Vertex(i);
    const Vector4 edge = Sub(b, a);
    const Vector4 side = PolygonCross(edge, n);
    if (face_t0 <= face_t1) ClipSegmentBack(&segment, &a, &side, &face_t0, &face_t1);
    float t0 = 0.0f, t1 = 1.0f;
    const Vector4 back_edge = Sub(a, b);
    // An edge counts only if part of the segment lies beyond its side and between the planes
    // through its two ends. The clips merely select the edge: the nearest points below use the
    // whole cut segment, not t0 and t1.
    if (!ClipSegmentFront(&segment, &a, &side, &t0, &t1)) continue;
    if (!ClipSegmentFront(&segment, &a, &edge, &t0, &t1)) continue;
    if (!ClipSegmentFront(&segment, &b, &back_edge, &t0, &t1)) continue;
    Vector4 on_edge;
    Vector4 on_seg;
    SegmentClosestPoints(&start, &finish, &a, &b, &on_edge, &on_seg);
    const Vector4 gap = Sub(on_edge, on_seg);
    const float d2 = Dot(gap, gap);
    if (d2 < best) {
      best = d2;
      best_segment = on_seg;
      best_polygon = on_edge;
    }
  }
  // The part of the segment over the face: its end nearer the plane and
  // that end's projection.
  if (face_t0 <= face_t1 && Dot(n, n) > 0.0f) {
    const float nn = Dot(n, n);
    const Vector4 dir{segment.direction.x, segment.direction.y, segment.direction.z, 0.0f};
    const Vector4 p0 = AddScaled(start, dir, face_t0);
    const Vector4 p1 = AddScaled(start, dir, face_t1);
    const float h0 = Dot(n, Sub(p0, v0));
    const float h1 = Dot(n, Sub(p1, v0));
    // Height changes linearly along the segment, so the lowest point of the stretch is one of its
    // ends.
    const bool first = h0 <= h1;
    const Vector4 p = first ? p0 : p1;
    const float h = first ? h0 : h1;
    // Dividing by nn removes the normal's length and makes this comparable with the squared edge
    // gaps: n = (0,0,2) at height 3 gives 36 / 4 = 9.
    const float d2 = h * h / nn;
    if (d2 < best) {
      best = d2;
      best_segment = p;
      best_polygon = AddScaled(p, n, -h / nn);
    }
  }
  // Reached with best unchanged when neither an edge nor the face gave a candidate; the outputs
  // are then left alone.
  if (!(best < 1e10f)) return false;
  *onSegment = best_segment;
  *onPolygon = best_polygon;
  return true;
}
