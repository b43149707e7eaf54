#pragma once
// Principal axes of point sets and meshes: the eigenvectors of the
// covariance matrix, found by the cyclic Jacobi method. A symmetric 3x3
// matrix is passed in the upper left of a Matrix44 (only its upper triangle is
// read). Axes come back as a Matrix44 whose rows 0 to 2 are unit eigenvectors
// (fourth components 0) and whose row 3 is (0, 0, 0, 1); eigenvalues as
// (l0, l1, l2, 1.0), li belonging to row i, not sorted.
#include <cstdint>

#include "core/math/math_types.h"

// g = m(i, j), h = m(k, l); m(i, j) = g - s*(h + g*tau); m(k, l) = h + s*(g - h*tau).
void JacobiRotate(Matrix44* m, int i, int j, int k, int l, float s, float tau);
// At most 50 sweeps; not converged gives the identity axes with the last
// diagonal as eigenvalues. `axes` may be `symmetric`.
void JacobiEigen3(const Matrix44* symmetric, Matrix44* axes, Vector4* eigenvalues);
// Axes of `count` points (x, y, z the first three floats, `strideFloats`
// floats apart), each scaled component-wise by `scale`. No points give the
// identity axes and zero eigenvalues.
void PointCovarianceAxes(const float* points, int count, int strideFloats, const Vector4* scale,
                         Matrix44* axes, Vector4* eigenvalues);
// Area-weighted axes of a triangle mesh's surface; triangles of area at most
// 0.00001 contribute nothing.
void TriangleCovarianceAxes(const float* vertices, int strideFloats, const uint32_t* indices,
                            int triangleCount, const Vector4* scale, Matrix44* axes, Vector4* eigenvalues);
// Per-axis minimum and maximum of the dot products of the points with rows 0
// to 2 of the axes (row 3 is not subtracted); an empty set gives 1e10 and
// -1e10.
void ProjectPointsOnAxes(const Matrix44* axes, const float* points, int count, int strideFloats, Vector4* min,
                         Vector4* max);
void ProjectIndexedPointsOnAxes(const Matrix44* axes, const float* vertices, int strideFloats,
                                const uint32_t* indices, int count, Vector4* min, Vector4* max);
// min(|a|, |b|) / max(|a|, |b|); 0 when the larger is below 1e-12.
float MinMaxRatio(float a, float b);
