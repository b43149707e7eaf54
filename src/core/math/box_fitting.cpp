/*
 * Fits an oriented box in three steps shared by both entry points: get the axes, project the
 * points on them for a minimum and maximum per axis, and let Finish derive centre, half extents
 * and radius. Axes from the caller replace the first step entirely. FitAxes takes the covariance
 * routine as a callable, so points and triangles share one refit loop.
 */
#include "core/math/box_fitting.h"

#include <cmath>

#include "core/math/principal_axes.h"

namespace {

// Bounds the loop for shapes whose eigenvalues stay close, such as a symmetric one; the axes of
// the last fit are then used.
constexpr int kMaxRefits = 6;

// Index of the first eigenvalue pair, in the order (0, 1), (0, 2), (1, 2),
// whose ratio exceeds 0.5 (their eigenvectors are ill-defined), or -1.
int CloseEigenvaluePair(const Vector4& e) {
  // The result is the lower index of the pair, which FitAxes uses as the coordinate to stretch: 0
  // for (0, 1) and (0, 2), 1 for (1, 2). The z coordinate is therefore never stretched.
  if (MinMaxRatio(e.x, e.y) > 0.5f) return 0;
  if (MinMaxRatio(e.x, e.z) > 0.5f) return 0;
  if (MinMaxRatio(e.y, e.z) > 0.5f) return 1;
  return -1;
}

// Covariance axes, refitted while two eigenvalues lie within a factor of 2:
// stretching the points along one coordinate axis separates them.
template <typename Axes>
void FitAxes(Matrix44* frame, Axes axesFor) {
  // Kept across refits, so two refits on x stretch it by 4. It goes only to the covariance
  // routine; the extents are later measured on the unscaled points.
  Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
  Vector4 eigenvalues;
  axesFor(&scale, frame, &eigenvalues);
  for (int refit = 0; refit < kMaxRefits; ++refit) {
    const int component = CloseEigenvaluePair(eigenvalues);
    if (component < 0) break;
    (&scale.x)[component] *= 2.0f;
    axesFor(&scale, frame, &eigenvalues);
  }
}

void Finish(OrientedBox* box, const Matrix44& frame, const Vector4& min, const Vector4& max) {
  Matrix44 f = frame;
  const float mid[3] = {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, (min.z + max.z) / 2.0f};
  float centre[3] = {f.m[12], f.m[13], f.m[14]};
  // Moves the frame's origin along each axis to the middle of the range. A range of -1 to 3 on
  // axis 0 shifts it by 1 and gives a half extent of 2.002.
  for (int a = 0; a < 3; ++a) {
    for (int c = 0; c < 3; ++c) centre[c] += mid[a] * f.At(a, c);
  }
  f.m[12] = centre[0];
  f.m[13] = centre[1];
  f.m[14] = centre[2];
  f.m[15] = 1.0f;
  box->frame = f;
  // The padding keeps a flat point set from giving a box of zero thickness: equal minimum and
  // maximum still leave 0.002.
  box->halfExtents = Vector3{(max.x - min.x) / 2.0f + 0.002f, (max.y - min.y) / 2.0f + 0.002f,
                             (max.z - min.z) / 2.0f + 0.002f};
  const Vector3& e = box->halfExtents;
  // Half the box's diagonal, taken from the padded extents so that the sphere around the centre
  // encloses the corners.
  box->radius = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
}

}  // namespace

void FitBoxToPoints(OrientedBox* box, const void* points, int count, int strideBytes, const Matrix44* axes) {
  const float* p = static_cast<const float*>(points);
  // The helpers step in floats: 32 bytes become 8. The byte stride must be a multiple of 4, or the
  // division drops the rest.
  const int stride = strideBytes / static_cast<int>(sizeof(float));
  Matrix44 frame;
  if (axes != nullptr) {
    frame = *axes;
  } else {
    FitAxes(&frame, [&](const Vector4* scale, Matrix44* out, Vector4* eigen) {
      PointCovarianceAxes(p, count, stride, scale, out, eigen);
    });
  }
  Vector4 min, max;
  ProjectPointsOnAxes(&frame, p, count, stride, &min, &max);
  Finish(box, frame, min, max);
}

void FitBoxToTriangles(OrientedBox* box, const void* vertices, int strideBytes, const uint32_t* indices,
                       int triangleCount, const Matrix44* axes) {
  const float* v = static_cast<const float*>(vertices);
  const int stride = strideBytes / static_cast<int>(sizeof(float));
  Matrix44 frame;
  if (axes != nullptr) {
    frame = *axes;
  } else {
    FitAxes(&frame, [&](const Vector4* scale, Matrix44* out, Vector4* eigen) {
      TriangleCovarianceAxes(v, stride, indices, triangleCount, scale, out, eigen);
    });
  }
  Vector4 min, max;
  // Three indices per triangle. A vertex shared by several triangles is projected again, which
  // leaves the minimum and maximum unchanged.
  ProjectIndexedPointsOnAxes(&frame, v, stride, indices, triangleCount * 3, &min, &max);
  Finish(box, frame, min, max);
}
