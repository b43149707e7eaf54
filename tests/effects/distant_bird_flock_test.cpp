// Distant bird flocks: the record's size gives the flight speed and the
// birds' sizes, births come at the chance of the frame's share of the mean
// interval, a narrow box leaves no spread range, flapping climbs and
// gliding sinks, birds fade in the box and out after it, and the draw
// builds 18 wing and 6 body vertices for each bird it does not skip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_presentation.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/ambient/environment_emitter_record.h"
#include "effects/ambient_animals_test_support.h"
#include "render/material.h"

namespace {

EnvironmentEmitterRecord FlockRecord(float size, int32_t count, float interval, const Vector3& half,
                                     const char* text = "wing;body") {
  EnvironmentEmitterRecord r;
  r.type = CrcString(0, "Distant Birds");
  r.origin = Vector3{0.0f, 20.0f, 0.0f};
  r.half_extents = half;
  r.size = size;
  r.count = count;
  r.interval = interval;
  r.text = text;
  return r;
}

class DistantBirdFlockTest : public AmbientAnimalsTest {};

TEST_F(DistantBirdFlockTest, SizeGivesSpeedAndBirdSizesAndTheMaximumIsBounded) {
  const struct {
    float size;
    int32_t count;
    float speed;
    int32_t maximum;
  } cases[] = {{2.0f, 20, 9.0f, 20}, {1.0f, -3, 4.5f, 0}, {2.0f, 1 << 20, 9.0f, CDistantBirdFlock::kMaxBirds}};
  for (const auto& c : cases) {
    CDistantBirdFlock flock(FlockRecord(c.size, c.count, 0.01f, Vector3{50, 5, 50}));
    EXPECT_FLOAT_EQ(flock.Speed(), c.speed);
    EXPECT_EQ(flock.Maximum(), c.maximum);
  }
  // Births every frame (interval far below the step): sizes in [1.8, 2.2).
  CDistantBirdFlock flock(FlockRecord(2.0f, 40, 0.0001f, Vector3{50, 5, 50}));
  for (int i = 0; i < 40; ++i) flock.Update(1.0f / 30.0f);
  ASSERT_EQ(flock.Count(), 40);
  for (int i = 0; i < flock.Count(); ++i) {
    EXPECT_GE(flock.At(i).size, 1.8f);
    EXPECT_LT(flock.At(i).size, 2.2f);
    EXPECT_FLOAT_EQ(flock.At(i).speed, 9.0f);
  }
  // A maximum of 0: never a bird.
  CDistantBirdFlock none(FlockRecord(2.0f, 0, 0.0001f, Vector3{50, 5, 50}));
  for (int i = 0; i < 100; ++i) none.Update(1.0f / 30.0f);
  EXPECT_EQ(none.Born(), 0u);
}

TEST_F(DistantBirdFlockTest, ABirdIsBornInAboutOneFrameIn150AtAMeanOfFiveSeconds) {
  CDistantBirdFlock flock(FlockRecord(1.0f, CDistantBirdFlock::kMaxBirds, 5.0f, Vector3{2000, 5, 2000}));
  constexpr int kFrames = 30000;
  for (int i = 0; i < kFrames; ++i) flock.Update(1.0f / 30.0f);
  // 200 expected; the birds stay in the huge box, so the maximum never binds
  // before the 256th.
  EXPECT_GT(flock.Born(), 150u);
  EXPECT_LT(flock.Born(), 250u);
}

TEST_F(DistantBirdFlockTest, ANarrowBoxLeavesNoSpreadRangeAcrossThePath) {
  // 1.5 across the path either way: the margin is 1.5, the path's ends lie
  // at -0.75 across, and the spread reaches from there to +0.75.
  for (int attempt = 0; attempt < 8; ++attempt) {
    CGameRandom::Get().Generator(CGameRandom::kParticles).SetState(100 + attempt);
    CDistantBirdFlock flock(FlockRecord(1.0f, 1, 1.0f, Vector3{1.5f, 0.5f, 1.5f}));
    const Vector3 start = flock.PathStart();
    const Vector3 dir = flock.FlightDirection();
    const bool along_x = std::fabs(dir.x) > 0.5f;
    EXPECT_FLOAT_EQ(along_x ? start.z : start.x, -0.75f);
    EXPECT_FLOAT_EQ(std::fabs(along_x ? start.x : start.z), 1.5f);
    EXPECT_FLOAT_EQ(std::fabs(along_x ? dir.x : dir.z), 1.0f);
    const Vector3 spread = flock.Spread();
    EXPECT_FLOAT_EQ(along_x ? spread.z : spread.x, 1.5f);
    // The height margin takes the whole 0.5: no height offset.
    EXPECT_FLOAT_EQ(flock.HeightOffset().y, 0.0f);
  }
}

TEST_F(DistantBirdFlockTest, FlappingClimbsGlidingSinksAndBirdsFadeInTheBoxAndOut) {
  CDistantBirdFlock flock(FlockRecord(2.0f, 0, 5.0f, Vector3{100, 5, 100}));
  CDistantBirdFlock::Bird flapper;
  flapper.position = Vector3{0, 20, 0};
  flapper.direction = Vector3{1, 0, 0};
  flapper.speed = 9.0f;
  flapper.size = 2.0f;
  flock.AddForTest(flapper);
  CDistantBirdFlock::Bird glider = flapper;
  glider.position = Vector3{0, 20, 10};
  glider.gliding = true;
  glider.phase = 0.3f;
  flock.AddForTest(glider);
  flock.Update(0.05f);
  // The glider sinks by (2 - phase) x size x dt / 2.
  EXPECT_LT(flock.At(1).position.y, 20.0f);
  EXPECT_TRUE(flock.At(1).gliding);
  EXPECT_NEAR(flock.At(1).phase, 0.3f + 0.1f * 0.05f, 1e-6f);
  // Over many beats a flapping bird climbs near 0.3 x size a second (glides
  // on some wraps take a little back).
  EXPECT_NEAR(flock.At(0).position.x, 0.45f, 1e-5f);
  EXPECT_NEAR(flock.At(0).alpha, 0.05f, 1e-6f);
  // A paused frame changes nothing.
  const Vector3 before = flock.At(0).position;
  flock.Update(0.0001f);
  EXPECT_EQ(flock.At(0).position.x, before.x);
  // Out of the box a bird fades at half a unit a second and is gone once
  // below 0.
  CDistantBirdFlock::Bird outside = flapper;
  outside.position = Vector3{150, 20, 0};
  outside.alpha = 0.04f;
  flock.AddForTest(outside);
  flock.Update(0.05f);
  EXPECT_NEAR(flock.At(2).alpha, 0.015f, 1e-6f);
  flock.Update(0.05f);
  EXPECT_EQ(flock.Count(), 2);
}

TEST_F(DistantBirdFlockTest, AFlappingBirdClimbsAboutAThirdOfItsSizeASecond) {
  CDistantBirdFlock flock(FlockRecord(2.0f, 0, 5.0f, Vector3{1000, 5, 1000}));
  CDistantBirdFlock::Bird b;
  b.position = Vector3{0, 20, 0};
  b.direction = Vector3{1, 0, 0};
  b.size = 2.0f;
  flock.AddForTest(b);
  // One step: the phase to 0.01, the climb (0.3 - 0.75 cos(2 pi 0.01 -
  // 0.25)) x size x dt.
  const float dt = 0.004f;
  flock.Update(dt);
  EXPECT_NEAR(flock.At(0).position.y - 20.0f, (0.3f - 0.75f * std::cos(6.2831853f * 0.01f - 0.25f)) * 2.0f * dt, 1e-6f);
  // Through the rest of the beat (no wrap, so no glide): the cosine's term
  // nearly cancels, leaving about 0.3 x size a second.
  for (int i = 1; i < 99; ++i) flock.Update(dt);
  EXPECT_FALSE(flock.At(0).gliding);
  EXPECT_NEAR(flock.At(0).position.y - 20.0f, 0.3f * 2.0f * 99 * dt, 0.02f);
}

TEST_F(DistantBirdFlockTest, TheDrawSkipsNearAndOffAxisBirdsAndBuildsEighteenWingVerticesABird) {
  // The camera at the origin looking along +x.
  CDistantBirdFlock flock(FlockRecord(1.0f, 0, 5.0f, Vector3{100, 50, 100}));
  ASSERT_NE(flock.WingMaterial(), nullptr);
  const float off = 61.0f * 3.14159265f / 180.0f;
  const struct {
    Vector3 at;
    bool drawn;
  } birds[] = {
      {{20.0f, 0.0f, 0.0f}, true},
      {{10.0f, 3.0f, 1.0f}, true},
      {{0.9f, 0.0f, 0.0f}, false},
      {{20.0f * std::cos(off), 0.0f, 20.0f * std::sin(off)}, false},
      {{-20.0f, 0.0f, 0.0f}, false},
  };
  for (const auto& b : birds) {
    CDistantBirdFlock::Bird bird;
    bird.position = b.at;
    bird.direction = Vector3{0, 0, 1};
    bird.size = 1.0f;
    bird.alpha = 1.0f;
    bird.speed = 9.0f;
    flock.AddForTest(bird);
  }
  flock.Draw(nullptr);
  EXPECT_EQ(flock.LastDrawn(), 2);
  EXPECT_EQ(flock.LastWingVertices(), 36u);
  EXPECT_EQ(flock.LastBodyVertices(), 12u);
  // Skipped birds still move and fade.
  flock.Update(0.1f);
  EXPECT_NEAR(flock.At(2).position.z, 0.1f * flock.At(2).speed, 1e-6f);
}

TEST_F(DistantBirdFlockTest, TheGeometryAndColourFollowTheWingBeat) {
  CDistantBirdFlock::Bird b;
  b.position = Vector3{5, 6, 7};
  b.direction = Vector3{0, 0, 1};
  b.size = 2.0f;
  b.phase = 0.0f;
  Vector3 wings[CDistantBirdFlock::kWingVertices], body[CDistantBirdFlock::kBodyVertices];
  CDistantBirdFlock::BirdGeometry(b, wings, body);
  // S = (F.z, 0, -F.x) = (1, 0, 0) with no bank, N = F x S = (0, 1, 0).
  // At phase 0: T1 = P + k((0.1 + 0.4 sin(-0.78)) F + (-0.1) N), spans
  // w1 = (0.55 + 0.35 sin(-0.78)) k on the left (sigma -1) first.
  const float s2 = std::sin(-0.78f);
  EXPECT_NEAR(wings[0].x, 5.0f - (0.55f + 0.35f * s2) * 2.0f, 1e-5f);
  EXPECT_NEAR(wings[0].y, 6.0f - 0.2f, 1e-5f);
  EXPECT_NEAR(wings[0].z, 7.0f + (0.1f + 0.4f * s2) * 2.0f, 1e-5f);
  // The two wings mirror across the body.
  EXPECT_NEAR(wings[9].x - 5.0f, 5.0f - wings[0].x, 1e-5f);
  // B1 and B2 are shared by both wings' inner triangles.
  EXPECT_EQ(wings[4].y, wings[13].y);
  EXPECT_NEAR(wings[8].z, 7.0f + 0.72f, 1e-5f);
  // The body quad: Q1 = P + k(-0.4 F - 0.235 S).
  EXPECT_NEAR(body[0].x, 5.0f - 0.47f, 1e-5f);
  EXPECT_NEAR(body[0].z, 7.0f - 0.8f, 1e-5f);
  EXPECT_NEAR(body[2].z, 7.0f + 1.08f, 1e-5f);
  // Twice the sun, clamped; the bird's alpha.
  const float sun[3] = {0.3f, 0.6f, 0.45f};
  EXPECT_EQ(CDistantBirdFlock::ShadeColour(sun, 0.5f), PackAmbientColour(0.5f, 0.6f, 1.0f, 0.9f));
  EXPECT_EQ(CDistantBirdFlock::ShadeColour(sun, 2.0f) >> 24, 255u);
}

TEST_F(DistantBirdFlockTest, MissingTexturesGiveTheFallbackMaterialNamedOnFromTheirHash) {
  // Neither texture exists here: both materials are the untextured kind,
  // the body's (no second name) named on from hash 0.
  CDistantBirdFlock single(FlockRecord(1.0f, 1, 1.0f, Vector3{5, 5, 5}, "only_wing"));
  ASSERT_NE(single.WingMaterial(), nullptr);
  ASSERT_NE(single.BodyMaterial(), nullptr);
  EXPECT_EQ(single.WingMaterial()->NameHash(), AmbientFallbackMaterialHash(CrcString(0, "only_wing")));
  EXPECT_EQ(single.BodyMaterial()->NameHash(), AmbientFallbackMaterialHash(0));
  EXPECT_EQ(AmbientFallbackMaterialHash(0), CrcString(0, " tumble weed material"));
}

}  // namespace
