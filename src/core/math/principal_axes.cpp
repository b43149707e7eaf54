/*
 * Finds the main directions of a point set or a triangle surface, and the extent of points along
 * given axes. The covariance functions gather sums over their input, write the resulting matrix
 * into the caller's axes and have the Jacobi solver replace it there with the eigenvectors. The
 * projection functions then can take those axes and widen a minimum and maximum point by point.
 * They apply no scale, unlike the covariance functions, so the caller must allow for one.
 */
#include "core/math/principal_axes.h"

#include <cmath>
#include <cstring>

#include "core/math/matrix_ops.h"

namespace {

Vector4 Load(const float* base, ptrdiff_t index, int strideFloats) {
  float p[3];
  std::memcpy(p, base + index * strideFloats, sizeof p);
  return Vector4{p[0], p[1], p[2], 1.0f};
}

Vector4 Scaled(const Vector4& p, const Vector4& s) { return Vector4{p.x * s.x, p.y * s.y, p.z * s.z, 1.0f}; }

float Component(const Vector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

void WriteCovariance(Matrix44* out, const float c[3][3]) {
  *out = *GetNullMatrix();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out->At(i, j) = c[i][j];
  }
  out->At(3, 3) = 1.0f;
}

// Only widens the range, so the caller must first set min and max to opposite extremes. The
// pointer steps rely on x, y and z being adjacent floats.
void Project(const Matrix44& axes, const Vector4& p, Vector4* min, Vector4* max) {
  for (int a = 0; a < 3; ++a) {
    const float* row = axes.Row(a);
    const float d = p.x * row[0] + p.y * row[1] + p.z * row[2];
    float* lo = &min->x + a;
    float* hi = &max->x + a;
    if (d < *lo) *lo = d;
    if (d > *hi) *hi = d;
  }
}

}  // namespace

void JacobiRotate(Matrix44* m, int i, int j, int k, int l, float s, float tau) {
  // Both elements are read before either is written, because each new value needs the other's old
  // one. With tau = s / (1 + c) the results equal c*g - s*h and s*g + c*h.
  const float g = m->At(i, j);
  const float h = m->At(k, l);
  m->At(i, j) = g - s * (h + g * tau);
  m->At(k, l) = h + s * (g - h * tau);
}

void JacobiEigen3(const Matrix44* symmetric, Matrix44* axes, Vector4* eigenvalues) {
  // Working on a copy of the upper triangle is what lets axes and symmetric be the same matrix.
  Matrix44 a = *GetNullMatrix();
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) a.At(i, j) = symmetric->At(i, j);
  }
  Matrix44 v = *Mat4Identity();
  // d is the running diagonal, b its value at the start of the sweep and z the changes made during
  // it. Rebuilding d from b and z after each sweep keeps rounding errors from piling up.
  float d[3] = {a.At(0, 0), a.At(1, 1), a.At(2, 2)};
  float b[3] = {d[0], d[1], d[2]};
  float z[3] = {0.0f, 0.0f, 0.0f};
  constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};

  bool converged = false;
  for (int sweep = 0; sweep < 50; ++sweep) {
    // Tested only at the start of a sweep, so the rotations of the fiftieth sweep are never
    // checked and the result counts as not converged.
    const float sm = std::fabs(a.At(0, 1)) + std::fabs(a.At(0, 2)) + std::fabs(a.At(1, 2));
    if (sm < 1e-9f) {
      converged = true;
      break;
    }
    // The first three sweeps rotate only the larger elements; later ones take any that is not
    // zero.
    const float tresh = sweep < 3 ? 0.022222223f * sm : 0.0f;
    for (const auto& pair : kPairs) {
      const int p = pair[0];
      const int q = pair[1];
      const int r = 3 - p - q;
      const float apq = a.At(p, q);
      const float g = 100.0f * std::fabs(apq);
      // From the fifth sweep on, an element too small to alter either diagonal value in float
      // precision is cleared without a rotation.
      if (sweep > 3 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
        a.At(p, q) = 0.0f;
        continue;
      }
      // The strict comparison also skips an element of 0, which would otherwise be a divisor
      // below.
      if (!(std::fabs(apq) > tresh)) continue;
      float h = d[q] - d[p];
      float t;
      // Here theta would be huge and its square could overflow, so t takes its limit 1 / (2 *
      // theta).
      if (std::fabs(h) + g == std::fabs(h)) {
        t = apq / h;
      } else {
        const float theta = 0.5f * h / apq;
        // The smaller root of t*t + 2*theta*t - 1 = 0, which keeps the rotation within 45 degrees.
        // For diagonal 2, 2 and off-diagonal 1, theta is 0 and t is 1, so the diagonal becomes 1
        // and 3, the eigenvalues.
        t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
        if (theta < 0.0f) t = -t;
      }
      const float c = 1.0f / std::sqrt(1.0f + t * t);
      const float s = t * c;
      const float tau = s / (1.0f + c);
      h = t * apq;
      z[p] -= h;
      z[q] += h;
      d[p] -= h;
      d[q] += h;
      a.At(p, q) = 0.0f;
      // The one remaining off-diagonal element in row or column p and q.
      if (r < p) {
        JacobiRotate(&a, r, p, r, q, s, tau);
      } else if (r < q) {
        JacobiRotate(&a, p, r, r, q, s, tau);
      } else {
        JacobiRotate(&a, p, r, q, r, s, tau);
      }
      for (int row = 0; row < 3; ++row) JacobiRotate(&v, row, p, row, q, s, tau);
    }
    for (int i = 0; i < 3; ++i) {
      b[i] += z[i];
      d[i] = b[i];
      z[i] = 0.0f;
    }
  }

  *eigenvalues = Vector4{d[0], d[1], d[2], 1.0f};
  if (!converged) {
    *axes = *Mat4Identity();
    return;
  }
  const float det = v.At(0, 0) * (v.At(1, 1) * v.At(2, 2) - v.At(1, 2) * v.At(2, 1)) -
                    v.At(0, 1) * (v.At(1, 0) * v.At(2, 2) - v.At(1, 2) * v.At(2, 0)) +
                    v.At(0, 2) * (v.At(1, 0) * v.At(2, 1) - v.At(1, 1) * v.At(2, 0));
  // A mirrored frame is made right-handed; a negated eigenvector is still an eigenvector.
  if (det < 0.0f) {
    for (int row = 0; row < 3; ++row) v.At(row, 0) = -v.At(row, 0);
  }
  // The eigenvectors were gathered in the columns of v and are handed out as rows.
  Matrix44 out = *GetNullMatrix();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.At(i, j) = v.At(j, i);
  }
  out.At(3, 3) = 1.0f;
  *axes = out;
}

void PointCovarianceAxes(const float* points, int count, int strideFloats, const Vector4* scale,
                         Matrix44* axes, Vector4* eigenvalues) {
  // No points have no spread: identity axes, zero eigenvalues (instead of a
  // division by a count of 0).
  if (count <= 0) {
    *axes = *Mat4Identity();
    *eigenvalues = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  const Vector4 s = *scale;
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float products[3][3] = {};
  for (int n = 0; n < count; ++n) {
    const Vector4 q = Scaled(Load(points, n, strideFloats), s);
    for (int i = 0; i < 3; ++i) {
      sum[i] += Component(q, i);
      for (int j = 0; j < 3; ++j) products[i][j] += Component(q, i) * Component(q, j);
    }
  }
  const float inverse = 1.0f / static_cast<float>(count);
  float mean[3];
  for (int i = 0; i < 3; ++i) mean[i] = sum[i] * inverse;
  float c[3][3];
  for (int i = 0; i < 3; ++i) {
    // Mean of the products minus product of the means: values 1 and 3 on one axis give 10 / 2 - 2
    // * 2 = 1.
    for (int j = 0; j < 3; ++j) c[i][j] = products[i][j] * inverse - mean[i] * mean[j];
  }
  WriteCovariance(axes, c);
  JacobiEigen3(axes, axes, eigenvalues);
}

void TriangleCovarianceAxes(const float* vertices, int strideFloats, const uint32_t* indices,
                            int triangleCount, const Vector4* scale, Matrix44* axes, Vector4* eigenvalues) {
  const Vector4 s = *scale;
  float total = 0.0f;
  float centre[3] = {0.0f, 0.0f, 0.0f};
  float m[3][3] = {};
  for (int tri = 0; tri < triangleCount; ++tri) {
    const Vector4 p = Scaled(Load(vertices, indices[tri * 3 + 0], strideFloats), s);
    const Vector4 q = Scaled(Load(vertices, indices[tri * 3 + 1], strideFloats), s);
    const Vector4 r = Scaled(Load(vertices, indices[tri * 3 + 2], strideFloats), s);
    const float ux = r.x - p.x, uy = r.y - p.y, uz = r.z - p.z;
    const float vx = q.x - p.x, vy = q.y - p.y, vz = q.z - p.z;
    const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    const float area = 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
    // The area is taken after scaling, so the scale affects which triangles are dropped.
    if (area <= 0.00001f) continue;
    const Vector4 mid{(p.x + q.x + r.x) * 0.33333334f, (p.y + q.y + r.y) * 0.33333334f,
                      (p.z + q.z + r.z) * 0.33333334f, 1.0f};
    total += area;
    const float weight = area / 12.0f;
    for (int i = 0; i < 3; ++i) {
      centre[i] += area * Component(mid, i);
      for (int j = 0; j < 3; ++j) {
        // The exact integral of the coordinate products over the triangle, not a sample at its
        // corners. For corner values 0, 0 and 3 on one axis, mid is 1 and the sum is 9 + 9 = 18,
        // giving 1.5 times the area.
        m[i][j] +=
            weight * (9.0f * Component(mid, i) * Component(mid, j) + Component(p, i) * Component(p, j) +
                      Component(q, i) * Component(q, j) + Component(r, i) * Component(r, j));
      }
    }
  }
  float c[3][3] = {};
  // Without usable area c stays zero, and the solver returns identity axes and zero eigenvalues.
  if (total > 0.00001f) {
    float mean[3];
    for (int i = 0; i < 3; ++i) mean[i] = centre[i] / total;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) c[i][j] = m[i][j] / total - mean[i] * mean[j];
    }
  }
  WriteCovariance(axes, c);
  JacobiEigen3(axes, axes, eigenvalues);
}

void ProjectPointsOnAxes(const Matrix44* axes, const float* points, int count, int strideFloats, Vector4* min,
                         Vector4* max) {
  const Matrix44 frame = *axes;
  *min = Vector4{1e10f, 1e10f, 1e10f, 1.0f};
  *max = Vector4{-1e10f, -1e10f, -1e10f, 1.0f};
  for (int n = 0; n < count; ++n) Project(frame, Load(points, n, strideFloats), min, max);
}

void ProjectIndexedPointsOnAxes(const Matrix44* axes, const float* vertices, int strideFloats,
                                const uint32_t* indices, int count, Vector4* min, Vector4* max) {
  const Matrix44 frame = *axes;
  *min = Vector4{1e10f, 1e10f, 1e10f, 1.0f};
  *max = Vector4{-1e10f, -1e10f, -1e10f, 1.0f};
  for (int n = 0; n < count; ++n) Project(frame, Load(vertices, indices[n], strideFloats), min, max);
}

float MinMaxRatio(float a, float b) {
  const float x = std::fabs(a);
  const float y = std::fabs(b);
  const float lo = x < y ? x : y;
  const float hi = x < y ? y : x;
  // Avoids 0 / 0 for two vanishing values. Signs and order do not matter: -2 and 8 give 0.25.
  if (hi < 1e-12f) return 0.0f;
  return lo / hi;
}
