/*
 * Checks two shooting helpers against worked numbers: the segment and sphere test with its nearest
 * point, and the scatter that ApplyAimSpread gives an aim point. The spread fixture sets the play
 * generator to 12345, and Expected repeats the draws with a separate generator from the same
 * state. Exact comparison therefore depends on nothing else drawing between the seeding and the
 * spread.
 */
#include "effects/shot_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/particle_test_support.h"
#include "effects/particles/particle_effect_manager.h"

namespace {

TEST(SegmentSphereTest, Cases) {
  const Vector3 a{0, 0, 0}, b{10, 0, 0};
  // In the row beyond the end, the centre projects to 12 / 10 = 1.2 of the segment; the excess 0.2
  // times the offset (2, 0.5, 0) from b gives (10.4, 0.1, 0). Behind the start, -0.05 times the
  // offset -0.5 gives 0.025.
  struct Case {
    Vector3 centre;
    float radius;
    bool hit;
    Vector3 nearest;
  } cases[] = {
      {{5, 0.5f, 0}, 1, true, {5, 0, 0}},          // beside the segment
      {{5, 1, 0}, 1, false, {}},                   // exactly at the radius: strict
      {{-0.5f, 0, 0}, 1, true, {0.025f, 0, 0}},    // behind the start, through the distance to a
      {{12, 0.5f, 0}, 3, true, {10.4f, 0.1f, 0}},  // beyond the end: pulled along the offset
      {{5, 0, 2}, 1, false, {}},
  };
  for (const Case& c : cases) {
    Vector3 out{-99, -99, -99};
    EXPECT_EQ(SegmentSphereTest(&a, &b, c.radius, &c.centre, &out), c.hit) << c.centre.x << "," << c.centre.y;
    // The point is compared on a hit only; the rows that miss carry no expected point.
    if (c.hit) {
      EXPECT_NEAR(out.x, c.nearest.x, 1e-5f);
      EXPECT_NEAR(out.y, c.nearest.y, 1e-5f);
      EXPECT_NEAR(out.z, c.nearest.z, 1e-5f);
    }
  }
  // The output pointer is optional: a null one still gets the answer.
  EXPECT_TRUE(SegmentSphereTest(&a, &b, 1, &cases[0].centre, nullptr));
}

// Projecting onto a segment of length 0 would divide 0 by 0. With radius 1, the centre 0.5 away
// hits and the one 2 away misses, and the nearest point is the segment's own.
TEST(SegmentSphereTest, ZeroLengthSegmentIsAPointTestWithoutNaN) {
  const Vector3 p{1, 2, 3};
  const Vector3 inside{1.5f, 2, 3}, outside{3, 2, 3};
  Vector3 out{-99, -99, -99};
  EXPECT_TRUE(SegmentSphereTest(&p, &p, 1, &inside, &out));
  EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 2.0f);
  EXPECT_EQ(out.z, 3.0f);
  EXPECT_FALSE(SegmentSphereTest(&p, &p, 1, &outside, &out));
}

class AimSpreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CParticleEffectManager::Get().ClearLists();
    saved_ = CGameRandom::Get().Generator(CGameRandom::kPlay).GetState();
    CGameRandom::Get().Generator(CGameRandom::kPlay).SetState(12345);
  }
  void TearDown() override {
    CParticleEffectManager::Get().ClearLists();
    CGameRandom::Get().Generator(CGameRandom::kPlay).SetState(saved_);
  }
  // A replicated puff of smoke (radius 2) around the point, its draws
  // taken from generator 4 before the spread's own.
  static void Smoke(const Vector3& at) {
    CompiledParticleTemplates compiled = CompileParticleImage(
        "template puff\n count 1 0\n period 0.01\n size 4 0\n stage\n  duration 30 0\n  size 4 0\n");
    ASSERT_TRUE(RegisterCompiledParticleTemplates(compiled, "test"));
    CParticleEffectManager& manager = CParticleEffectManager::Get();
    manager.SpawnReplicatedEffect(CrcString(0, "puff"), at);
    // A step of 0.02 is longer than the period of 0.01, so the puff is out by the time the aim is
    // tested, and its stage of 30 keeps it there.
    manager.Update(0.02f);
    // Spawning has moved the generator on; without this reset the spread's draws would not match
    // Expected.
    CGameRandom::Get().Generator(CGameRandom::kPlay).SetState(12345);
  }
  // The offsets that spread s gives over distance `distance`, drawn from a
  // generator with the same state.
  static Vector3 Expected(float s, float distance) {
    CRandom r(12345);
    const float f = s * 0.01f;
    float d[3];
    // The three draws go to x, y and z in that order. For spread 20 over distance 40, f is 0.2 and
    // the factor on (draw - 0.5) is 0.2 * 2 * 40 * 0.25 = 4, so an offset stays within 2 either
    // way.
    for (float& v : d) v = (r.NextFloat() - 0.5f) * f * 2.0f * distance * 0.25f;
    return Vector3{d[0], d[1], d[2]};
  }
  uint32_t saved_ = 0;
};

TEST_F(AimSpreadTest, ScattersWithGeneratorFour) {
  const Vector3 muzzle{0, 0, 0};
  Vector3 aim{0, 0, 40};
  ApplyAimSpread(&muzzle, &aim, 20);
  const Vector3 e = Expected(20, 40);
  EXPECT_EQ(aim.x, 0 + e.x);
  EXPECT_EQ(aim.y, 0 + e.y);
  EXPECT_EQ(aim.z, 40 + e.z);
  EXPECT_LE(std::fabs(e.x), 20 * 0.01f * 40 / 4);
  EXPECT_NE(CGameRandom::Get().Generator(CGameRandom::kPlay).GetState(), 12345u);
}

TEST_F(AimSpreadTest, NoSpreadDrawsNothingUnlessSmokeIsInTheWay) {
  const Vector3 muzzle{1, 1, 1};
  Vector3 aim{1, 1, 21};
  ApplyAimSpread(&muzzle, &aim, 0);
  EXPECT_EQ(aim.z, 21.0f);
  EXPECT_EQ(aim.x, 1.0f);
  EXPECT_EQ(CGameRandom::Get().Generator(CGameRandom::kPlay).GetState(), 12345u);

  // The smoke sits at z 11, half-way between the muzzle at 1 and the aim at 21.
  Smoke(Vector3{1, 1, 11});
  ApplyAimSpread(&muzzle, &aim, 0);  // smoke alone gives a spread of 10
  // The aim has not moved yet, so the distance is still 20, and spread 10 gives offsets of up to
  // 0.5.
  const Vector3 e = Expected(10, 20);
  EXPECT_EQ(aim.x, 1 + e.x);
  EXPECT_EQ(aim.z, 21 + e.z);
}

}  // namespace
