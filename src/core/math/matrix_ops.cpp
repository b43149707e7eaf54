/*
 * Builds, combines, inverts and applies 4x4 matrices whose points are row vectors, so the
 * translation sits in elements 12 to 14. Work goes through local copies or temporaries where an
 * output may share storage with an input. Both multiply functions run through one product helper,
 * and the strided point loop runs through the single-point transform. Apart from the two constant
 * matrices, built once and then shared, nothing is kept between calls.
 */
#include "core/math/matrix_ops.h"

#include <cmath>
#include <cstring>

#include "core/math/quaternion_ops.h"
#include "core/math/vector_ops.h"

namespace {

Matrix44 BuildIdentity() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

Matrix44 BuildNull() {
  const Vector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  Matrix44 m;
  Mat4FromRows(&m, &zero, &zero, &zero, &zero);
  return m;
}

// Standard cross product u x v.
Vector4 Cross(const Vector4& u, const Vector4& v) {
  return Vector4{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 1.0f};
}

bool IsNull(const Vector4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Row i of the result is row i of a carried through b, which is why a applies first. If a moves by
// (1, 0, 0) and b scales by 2, row 3 becomes (2, 0, 0, 1); swapped, it would stay (1, 0, 0, 1).
// The temporary r keeps the inputs intact until the last element is computed.
void Product(Matrix44* out, const Matrix44& a, const Matrix44& b) {
  Matrix44 r;
  for (int i = 0; i < 4; ++i) {
    const float* ar = a.Row(i);
    for (int j = 0; j < 4; ++j) {
      r.m[i * 4 + j] = ar[0] * b.m[j] + ar[1] * b.m[4 + j] + ar[2] * b.m[8 + j] + ar[3] * b.m[12 + j];
    }
  }
  *out = r;
}

}  // namespace

const Matrix44* Mat4Identity() {
  static const Matrix44 identity = BuildIdentity();
  return &identity;
}

const Matrix44* GetNullMatrix() {
  static const Matrix44 null_matrix = BuildNull();
  return &null_matrix;
}

// memmove rather than memcpy, so copying a matrix onto itself is defined.
Matrix44* Mat4Copy(Matrix44* out, const Matrix44* m) {
  std::memmove(out->m, m->m, sizeof out->m);
  return out;
}

void Mat4Transpose(Matrix44* m, Matrix44* copy) {
  Matrix44 t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t.m[c * 4 + r] = m->m[r * 4 + c];
  }
  *m = t;
  if (copy != nullptr) *copy = t;
}

void MatrixTranspose4x4(Matrix44* out, const Matrix44* in) {
  // The in-place transpose works on this local copy, which leaves `in` unchanged and lets `out` be
  // the same matrix.
  Matrix44 t = *in;
  Mat4Transpose(&t, out);
}

Matrix44* Mat4FromRows(Matrix44* out, const Vector4* row0, const Vector4* row1, const Vector4* row2,
                       const Vector4* row3) {
  // The rows are gathered before the first write, so the pointers may refer to rows of out itself.
  const Vector4 rows[4] = {*row0, *row1, *row2, *row3};
  for (int r = 0; r < 4; ++r) {
    out->m[r * 4 + 0] = rows[r].x;
    out->m[r * 4 + 1] = rows[r].y;
    out->m[r * 4 + 2] = rows[r].z;
    out->m[r * 4 + 3] = rows[r].w;
  }
  return out;
}

// A quarter turn takes the x axis to (0, 0, -1), since row 0 is (c, 0, -s).
Matrix44* Mat4FromYaw(Matrix44* out, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *out = Matrix44{{c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  return out;
}

// A quarter turn takes the x axis to +y.
void Matrix44::RotationA(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *this = Matrix44{{c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

// A quarter turn takes the y axis to +z.
void Matrix44::RotationB(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  *this = Matrix44{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix44* MatrixMultiply(Matrix44* out, const Matrix44* a, const Matrix44* b) {
  Product(out, *a, *b);
  return out;
}

Matrix44* MatrixMultiplyTo(Matrix44* out, const Matrix44* a, const Matrix44* b) {
  Product(out, *a, *b);
  return out;
}

// Despite the name, the translation is added too. v is read before out is written, so the two may
// be the same vector, as Mat4TransformPoints relies on; out->w keeps its old value.
Vector4* Mat4RotateVector(Vector4* out, const Matrix44* m, const Vector4* v) {
  const float* r = m->m;
  const float x = v->x, y = v->y, z = v->z;
  out->x = x * r[0] + y * r[4] + z * r[8] + r[12];
  out->y = x * r[1] + y * r[5] + z * r[9] + r[13];
  out->z = x * r[2] + y * r[6] + z * r[10] + r[14];
  return out;
}

// Dotting with the rows multiplies by the transpose, which equals the inverse only for unit,
// perpendicular rows. With rows of length 2 a local coordinate of 1 lies 2 away in the world and
// comes back as 4. out->w is not written.
Vector4* Mat4InverseTransformPoint(Vector4* out, const Matrix44* m, const Vector4* p) {
  const float* r = m->m;
  const float dx = p->x - r[12], dy = p->y - r[13], dz = p->z - r[14];
  out->x = dx * r[0] + dy * r[1] + dz * r[2];
  out->y = dx * r[4] + dy * r[5] + dz * r[6];
  out->z = dx * r[8] + dy * r[9] + dz * r[10];
  return out;
}

void Mat4TransformPoints(const Matrix44* m, void* out, int outStride, const void* in, int inStride,
                         int count) {
  const unsigned char* src = static_cast<const unsigned char*>(in);
  unsigned char* dst = static_cast<unsigned char*>(out);
  for (int i = 0; i < count; ++i) {
    float p[3];
    // memcpy puts no alignment demand on the strided data, and widening the index before the
    // multiply keeps large offsets out of int overflow. Each point is read whole before it is
    // written, so a buffer can be transformed in place with equal strides.
    std::memcpy(p, src + static_cast<ptrdiff_t>(i) * inStride, sizeof p);
    Vector4 v{p[0], p[1], p[2], 1.0f};
    Mat4RotateVector(&v, m, &v);
    const float q[3] = {v.x, v.y, v.z};
    std::memcpy(dst + static_cast<ptrdiff_t>(i) * outStride, q, sizeof q);
  }
}

Vector4* Mat4TransformPoint4(Vector4* out, const Matrix44* m, const Vector4* v) {
  const float* r = m->m;
  const float x = v->x, y = v->y, z = v->z;
  *out = Vector4{x * r[0] + y * r[4] + z * r[8] + r[12], x * r[1] + y * r[5] + z * r[9] + r[13],
                 x * r[2] + y * r[6] + z * r[10] + r[14], x * r[3] + y * r[7] + z * r[11] + r[15]};
  return out;
}

// Row 3 is left out, so directions turn and scale but do not move.
Vector4* Mat4TransformVector4(Vector4* out, const Matrix44* m, const Vector4* v) {
  const float* r = m->m;
  const float x = v->x, y = v->y, z = v->z;
  *out = Vector4{x * r[0] + y * r[4] + z * r[8], x * r[1] + y * r[5] + z * r[9],
                 x * r[2] + y * r[6] + z * r[10], x * r[3] + y * r[7] + z * r[11]};
  return out;
}

// Has the effect of scaling before m is applied; the translation and the fourth column stay as
// they are.
void Mat4ScaleRows(Matrix44* m, const Vector4* scale) {
  const float s[3] = {scale->x, scale->y, scale->z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m->m[r * 4 + c] *= s[r];
  }
}

Matrix44* Mat4CrossProductMatrix(Matrix44* out, const Vector4* v) {
  *out = Matrix44{
      {0.0f, v->z, -v->y, 0.0f, -v->z, 0.0f, v->x, 0.0f, v->y, -v->x, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
  return out;
}

// Inverts by expanding the determinant over 2x2 minors: s0 to s5 come from rows 0 and 1, c0 to c5
// from rows 2 and 3. The same minors then serve the adjugate, with the c values in result columns
// 0 and 1 and the s values in columns 2 and 3. The result is assembled in r, so out may be this
// matrix.
Matrix44* Matrix44::Inverse(Matrix44* out) const {
  const float* a = m;
  const float a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3];
  const float a10 = a[4], a11 = a[5], a12 = a[6], a13 = a[7];
  const float a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11];
  const float a30 = a[12], a31 = a[13], a32 = a[14], a33 = a[15];
  // 2x2 minors of rows 0-1 and of rows 2-3.
  const float s0 = a00 * a11 - a10 * a01;
  const float s1 = a00 * a12 - a10 * a02;
  const float s2 = a00 * a13 - a10 * a03;
  const float s3 = a01 * a12 - a11 * a02;
  const float s4 = a01 * a13 - a11 * a03;
  const float s5 = a02 * a13 - a12 * a03;
  const float c5 = a22 * a33 - a32 * a23;
  const float c4 = a21 * a33 - a31 * a23;
  const float c3 = a21 * a32 - a31 * a22;
  const float c2 = a20 * a33 - a30 * a23;
  const float c1 = a20 * a32 - a30 * a22;
  const float c0 = a20 * a31 - a30 * a21;
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // The threshold does not scale with the matrix: a uniform scale of 0.004 has a determinant of
  // 6.4e-8 and yields the identity, though it is invertible in theory. Callers get no other sign
  // of this case.
  if (kFloatEpsilon > std::fabs(det)) {
    *out = *Mat4Identity();
    return out;
  }
  const float k = 1.0f / det;
  Matrix44 r;
  r.m[0] = (a11 * c5 - a12 * c4 + a13 * c3) * k;
  r.m[1] = (-a01 * c5 + a02 * c4 - a03 * c3) * k;
  r.m[2] = (a31 * s5 - a32 * s4 + a33 * s3) * k;
  r.m[3] = (-a21 * s5 + a22 * s4 - a23 * s3) * k;
  r.m[4] = (-a10 * c5 + a12 * c2 - a13 * c1) * k;
  r.m[5] = (a00 * c5 - a02 * c2 + a03 * c1) * k;
  r.m[6] = (-a30 * s5 + a32 * s2 - a33 * s1) * k;
  r.m[7] = (a20 * s5 - a22 * s2 + a23 * s1) * k;
  r.m[8] = (a10 * c4 - a11 * c2 + a13 * c0) * k;
  r.m[9] = (-a00 * c4 + a01 * c2 - a03 * c0) * k;
  r.m[10] = (a30 * s4 - a31 * s2 + a33 * s0) * k;
  r.m[11] = (-a20 * s4 + a21 * s2 - a23 * s0) * k;
  r.m[12] = (-a10 * c3 + a11 * c1 - a12 * c0) * k;
  r.m[13] = (a00 * c3 - a01 * c1 + a02 * c0) * k;
  r.m[14] = (-a30 * s3 + a31 * s1 - a32 * s0) * k;
  r.m[15] = (a20 * s3 - a21 * s1 + a22 * s0) * k;
  *out = r;
  return out;
}

Matrix44* Mat4Perspective(Matrix44* out, float fieldOfView, float ratio, float nearDistance,
                          float farDistance) {
  *out = Matrix44{};
  const float c = 1.0f / std::tan(fieldOfView * 0.5f);
  // Maps the near distance to depth 0 and the far distance to 1. With near 1 and far 101, q is
  // 1.01: x = 101 gives 1.01 * 101 - 1.01 = 101, and dividing by w = 101 gives 1. The two
  // distances must differ.
  const float q = farDistance / (farDistance - nearDistance);
  out->m[2] = q;
  out->m[3] = 1.0f;
  // The field of view spans the horizontal axis; ratio is the height of the view over its width
  // and must not be 0.
  out->m[5] = c / ratio;
  out->m[8] = c;
  out->m[14] = -q * nearDistance;
  return out;
}

void Mat4AppendQuatTransform(Matrix44* m, const Quaternion* q, const Vector4* t) {
  Matrix44 rotation;
  MatrixFromQuaternion(&rotation, q, t);
  Matrix44 product;
  // m comes first, so its own translation is also turned by q before t is added.
  MatrixMultiply(&product, m, &rotation);
  *m = product;
}

Matrix44* MatrixFromDirection(Matrix44* out, const Vector4* direction, const Vector4* up,
                              const Vector4* position) {
  const Vector4 d = *direction;
  const Vector4 p = *position;
  Vector4 f;
  Vec3Normalize(&f, &d);
  Vector4 c = Cross(d, *up);
  // Only an exactly zero cross product triggers the fallback. For direction and up both (0, 1, 0)
  // the first hint gives (0, 0, -0.1), hence a usable side axis. When both lie along x, adding to
  // x changes nothing, so the second hint also tilts y.
  if (IsNull(c)) {
    const Vector4 hint{up->x + 0.1f, up->y, up->z, 1.0f};
    c = Cross(d, hint);
    if (IsNull(c)) {
      const Vector4 hint2{up->x + 0.1f, up->y + 0.1f, up->z, 1.0f};
      c = Cross(d, hint2);
    }
  }
  Vector4 r;
  Vec3Normalize(&r, &c);
  // r and f are perpendicular unit vectors, so u already has length 1.
  const Vector4 u = Cross(r, f);
  *out = Matrix44{{f.x, f.y, f.z, 0.0f, u.x, u.y, u.z, 0.0f, r.x, r.y, r.z, 0.0f, p.x, p.y, p.z, p.w}};
  return out;
}

// The cross products run in the opposite order to MatrixFromDirection and there is no fallback, so
// up must not be parallel to the direction. For direction (0, 1, 0) and up (0, 0, 1) the rows are
// u = (0, 0, 1), f = (0, 1, 0) and r = (-1, 0, 0). Mat4RotateVector ignores the 1s in the fourth
// column, but MatrixMultiply and Mat4TransformPoint4 read them.
void Matrix44::FromDirection(const Vector4* direction, const Vector4* up, const Vector4* position) {
  const Vector4 d = *direction;
  const Vector4 p = *position;
  Vector4 f;
  Vec3Normalize(&f, &d);
  const Vector4 c = Cross(*up, d);
  Vector4 r;
  Vec3Normalize(&r, &c);
  const Vector4 u = Cross(f, r);
  *this = Matrix44{{u.x, u.y, u.z, 1.0f, f.x, f.y, f.z, 1.0f, r.x, r.y, r.z, 1.0f, p.x, p.y, p.z, p.w}};
}

Matrix44* HkTransformToMatrix(Matrix44* out, const HkTransform* transform) {
  const HkTransform t = *transform;
  for (int r = 0; r < 3; ++r) {
    // Writing columns as rows transposes the rotation, as the change from column to row vectors
    // requires. The w parts of the source are ignored.
    out->m[r * 4 + 0] = t.column[r].x;
    out->m[r * 4 + 1] = t.column[r].y;
    out->m[r * 4 + 2] = t.column[r].z;
    out->m[r * 4 + 3] = 0.0f;
  }
  out->m[12] = t.translation.x;
  out->m[13] = t.translation.y;
  out->m[14] = t.translation.z;
  out->m[15] = 1.0f;
  return out;
}
