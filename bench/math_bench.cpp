/*
 * Times three geometry routines: a matrix product, an oriented box tested against a camera's
 * frustum, and a segment tested against a polygon. Each benchmark builds its inputs before its
 * loop, so only the routine itself is timed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/math/matrix_ops.h"
#include "core/math/polygon_tests.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "render/view_frustum.h"

namespace {

void BM_MatrixMultiply(benchmark::State& state) {
  Matrix44 a;
  Mat4FromYaw(&a, 0.3f);
  Matrix44 b;
  b.RotationA(0.7f);
  Matrix44 out;
  for (auto _ : state) {
    MatrixMultiply(&out, &a, &b);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MatrixMultiply);

// A box that stays off screen: the cached plane makes it one plane test.
void BM_BoxFrustumTestCulled(benchmark::State& state) {
  CConsoleRenderer renderer;
  CRenderCamera camera(640, 480, 1.4f, 1.0f, 500.0f, 1.0f);
  OrientedBox box{};
  const Vector3 half{1, 1, 1};
  OrientedBoxFromMatrix(&box, Mat4Identity(), &half);
  Matrix44 where = *Mat4Identity();
  where.m[12] = 50.0f;
  where.m[13] = 400.0f;
  for (auto _ : state) benchmark::DoNotOptimize(BoxFrustumTest(&box, &camera, &where));
}
BENCHMARK(BM_BoxFrustumTestCulled);

void BM_SegmentHitsQuad(benchmark::State& state) {
  const float vertices[] = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0};
  const uint32_t indices[] = {0, 1, 2, 3};
  // The quad lies in the plane y = 0 and spans 0 to 2 in x and z. The segment drops from y = 1 to
  // y = -1 at x = 1.5, z = 0.5, so it crosses inside the quad, halfway along.
  const Vector4 o{1.5f, 1, 0.5f, 1}, e{1.5f, -1, 0.5f, 1};
  float t = 0;
  Vector4 n{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(SegmentHitsPolygon(&o, &e, indices, 4, vertices, 12, &t, &n));
  }
}
BENCHMARK(BM_SegmentHitsQuad);

}  // namespace
