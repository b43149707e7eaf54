// The sprite renderers' geometry: the particle colour, camera-facing corners
// turned by the angle (4096 as 0), and aligned sprites lying in the plane
// their angle names.
#include <gtest/gtest.h>

#include "core/math/math_types.h"
#include "core/math/matrix_ops.h"
#include "effects/particles/particle_renderer.h"

namespace {

void ExpectVector(const Vector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(ParticleRendererTest, TheColourPacksTheIntegerPartsLowBytes) {
  const float colour[4] = {255.9f, 16.0f, 1.0f, 128.0f};
  EXPECT_EQ(ParticleColour(colour), 0x80FF1001u);
  const float over[4] = {256.0f, -1.0f, 0.5f, 511.0f};
  EXPECT_EQ(ParticleColour(over), 0xFF00FF00u);
}

TEST(ParticleRendererTest, CameraFacingSpritesTurnWithTheAngle) {
  // Camera rows: view along z, up y, right x.
  Matrix44 camera = *Mat4Identity();
  camera.m[0] = 0, camera.m[2] = 1;   // row 0: view
  camera.m[4] = 0, camera.m[5] = 1;   // row 1: up
  camera.m[8] = 1, camera.m[10] = 0;  // row 2: right
  const Matrix44 effect = *Mat4Identity();
  Vector3 a, b;
  SpriteAxes(0, 0, 2.0f, effect, camera, &a, &b);
  ExpectVector(a, 2, 0, 0);  // R2 x s
  ExpectVector(b, 0, 2, 0);  // R1 x s
  Vector3 a4, b4;
  SpriteAxes(0, 4096, 2.0f, effect, camera, &a4, &b4);
  ExpectVector(a4, a.x, a.y, a.z);
  ExpectVector(b4, b.x, b.y, b.z);
  SpriteAxes(3, 1024, 1.0f, effect, camera, &a, &b);  // a quarter turn
  ExpectVector(a, 0, 1, 0);
  ExpectVector(b, -1, 0, 0);
}

TEST(ParticleRendererTest, AlignedSpritesLieInThePlaneTheirAngleNames) {
  Matrix44 effect = *Mat4Identity();
  const Matrix44 camera = *Mat4Identity();
  Vector3 a, b;
  // Angle 0: axis X, A = -M0 s.
  SpriteAxes(4, 0, 1.0f, effect, camera, &a, &b);
  ExpectVector(a, -1, 0, 0);
  ExpectVector(b, 0, 0, 1);
  // Angle 1366: w = 4098, the second plane (about Y).
  SpriteAxes(4, 1366, 1.0f, effect, camera, &a, &b);
  ExpectVector(a, 0, -1, 0);
  EXPECT_NEAR(b.y, 0.0f, 1e-5f);
  EXPECT_NEAR(b.x * b.x + b.z * b.z, 1.0f, 1e-4f);
  // Angle 3000: w = 9000, the third plane.
  SpriteAxes(4, 3000, 2.0f, effect, camera, &a, &b);
  ExpectVector(a, 0, 0, -2);
}

}  // namespace
