/*
 * Works on the x, y and z of vectors, with w set to 1, copied or left alone depending on the
 * function. The difference and the product take their operands in reverse: Vec3SubPoint gives b -
 * a and Vec3VectorProduct b x a, and PlaneFromPoints is built on that order. Normalising a null
 * vector yields a null vector rather than a division by 0.
 */
#include "core/math/vector_ops.h"

#include <cmath>
#include <cstring>

namespace {

float SquaredLength(float x, float y, float z) { return x * x + y * y + z * z; }

// The reciprocal square root. Where the console used the processor's
// estimate instruction (whose bits differ between processor makers), the
// exact quotient is used so that every machine gives the same bits.
float ReciprocalSqrt(float value) { return 1.0f / std::sqrt(value); }

}  // namespace

void Vec3Clear(Vector3* v) { v->x = v->y = v->z = 0.0f; }
void Vec3Clear(Vector4* v) { v->x = v->y = v->z = 0.0f; }

float Vec3Length(const Vector3* v) { return std::sqrt(SquaredLength(v->x, v->y, v->z)); }
float Vec3Length(const Vector4* v) { return std::sqrt(SquaredLength(v->x, v->y, v->z)); }

float Vec3Distance(const Vector4* a, const Vector4* b) {
  return std::sqrt(SquaredLength(b->x - a->x, b->y - a->y, b->z - a->z));
}

bool Vec3LengthBelow(const Vector4* v, float radius) {
  return radius * radius > SquaredLength(v->x, v->y, v->z);
}

bool Vec3NearlyEqual(const Vector4* a, const Vector4* b, float tolerance) {
  return std::fabs(b->x - a->x) <= tolerance && std::fabs(b->y - a->y) <= tolerance &&
         std::fabs(b->z - a->z) <= tolerance;
}

Vector4* Vec3AddPoint(Vector4* out, const Vector4* a, const Vector4* b) {
  *out = Vector4{a->x + b->x, a->y + b->y, a->z + b->z, 1.0f};
  return out;
}

Vector4* Vec3SubPoint(Vector4* out, const Vector4* a, const Vector4* b) {
  *out = Vector4{b->x - a->x, b->y - a->y, b->z - a->z, 1.0f};
  return out;
}

// With a = (1, 0, 0) and b = (0, 1, 0) the result is (0, 0, -1). The operands are read before out
// is written, so out may be one of them.
Vector4* Vec3VectorProduct(Vector4* out, const Vector4* a, const Vector4* b) {
  *out = Vector4{b->y * a->z - b->z * a->y, b->z * a->x - b->x * a->z, b->x * a->y - b->y * a->x, 1.0f};
  return out;
}

Vector4* Vec3Normalize(Vector4* out, const Vector4* v) {
  const float length = Vec3Length(v);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  out->x = v->x * k;
  out->y = v->y * k;
  out->z = v->z * k;
  if (out != v) out->w = v->w;
  return out;
}

void Vec3NormalizeInPlace(Vector3* v) {
  const float length = Vec3Length(v);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  v->x *= k;
  v->y *= k;
  v->z *= k;
}

void Vec3NormalizeInPlace(Vector4* v) { Vec3Normalize(v, v); }

Vector4* Vec3FlatUnitVector(Vector4* out, const Vector4* v) {
  const float length = std::sqrt(v->x * v->x + v->z * v->z);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  // Taken before out is written, because out may be v.
  const float x = v->x * k;
  const float z = v->z * k;
  if (out != v) out->w = v->w;
  out->x = x;
  out->y = 0.0f;
  out->z = z;
  return out;
}

void Vec3ScaleToUnitHorizontal(Vector4* v) {
  // Only the horizontal length is brought to 1, and y is scaled along to keep the slope: (3, 10,
  // 4) has length 5 and becomes (0.6, 2, 0.8). A vertical vector loses its y too, as k is 0.
  const float length = std::sqrt(v->x * v->x + v->z * v->z);
  const float k = length == 0.0f ? 0.0f : 1.0f / length;
  v->x *= k;
  v->y *= k;
  v->z *= k;
}

void Vec3RotateY(Vector4* v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // Both results need the old x and z. A quarter turn takes +z to +x and +x to -z.
  const float x = v->x * c + v->z * s;
  const float z = v->z * c - v->x * s;
  v->x = x;
  v->z = z;
}

Plane* PlaneFromPoints(Plane* out, const Vector4* a, const Vector4* b, const Vector4* c) {
  Vector4 bc;
  Vector4 ac;
  Vec3SubPoint(&bc, c, b);  // b - c
  Vec3SubPoint(&ac, c, a);  // a - c
  Vector4 n;
  // The side depends on the order of the points: a = (1, 0, 0), b = (0, 1, 0), c = (0, 0, 0) give
  // the normal (0, 0, -1), and swapping two points flips it.
  Vec3VectorProduct(&n, &ac, &bc);  // (b - c) x (a - c)
  Vec3NormalizeInPlace(&n);
  const float d = -(n.x * c->x + n.y * c->y + n.z * c->z);
  *out = Plane{n.x, n.y, n.z, d};
  return out;
}

void PointBounds(Vector4* min, Vector4* max, const void* points, int count, int stride) {
  const unsigned char* base = static_cast<const unsigned char*>(points);
  float first[3];
  // The first point is read before count is looked at, so there must be at least one. memcpy lets
  // the points sit at any alignment.
  std::memcpy(first, base, sizeof first);
  *min = Vector4{first[0], first[1], first[2], 1.0f};
  *max = *min;
  for (int i = 1; i < count; ++i) {
    float p[3];
    std::memcpy(p, base + static_cast<ptrdiff_t>(i) * stride, sizeof p);
    if (p[0] < min->x) min->x = p[0];
    if (p[1] < min->y) min->y = p[1];
    if (p[2] < min->z) min->z = p[2];
    if (p[0] > max->x) max->x = p[0];
    if (p[1] > max->y) max->y = p[1];
    if (p[2] > max->z) max->z = p[2];
  }
}

void Vec3NormalizeEstimate(Vector4* v) {
  const float s = SquaredLength(v->x, v->y, v->z);
  // The reciprocal of 0 would turn a null vector into NaNs; it stays null.
  if (s == 0.0f) return;
  const float r = ReciprocalSqrt(s);
  v->x *= r;
  v->y *= r;
  v->z *= r;
}

void RelaxDistance(Vector4* a, Vector4* b, float restLength) {
  const float dx = b->x - a->x;
  const float dy = b->y - a->y;
  const float dz = b->z - a->z;
  const float s = SquaredLength(dx, dy, dz);
  // Coincident points give no direction to move along (and 0 * infinity
  // would write NaNs into both points): leave them.
  if (s == 0.0f) return;
  const float r = ReciprocalSqrt(s);
  // s * r is the present distance, so k is half the excess over restLength. Points 4 apart with
  // restLength 2 give k = 1: each moves 1 towards the other and they end 2 apart. Points too close
  // give a negative k and are pushed apart.
  const float k = -0.5f * (restLength - s * r);
  const float mx = dx * r * k;
  const float my = dy * r * k;
  const float mz = dz * r * k;
  a->x += mx;
  a->y += my;
  a->z += mz;
  b->x -= mx;
  b->y -= my;
  b->z -= mz;
}
