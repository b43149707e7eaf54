/*
 * Checks heading and angle arithmetic against worked values. Headings run in the xz plane from +x
 * towards -z and lie in [0, 2pi), so +z is at 3pi/2 and not -pi/2. Differences keep a sign and
 * stay within a half turn.
 */
#include "core/math/angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Angles, DirectionHeadings) {
  struct Case {
    Vector4 v;
    float heading;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, 0.0f},        {{0, 0, -1, 1}, kPi / 2}, {{-1, 0, 0, 1}, kPi},
      {{0, 0, 1, 1}, 3 * kPi / 2}, {{0, 5, 0, 1}, 0.0f},     {{1, 0, -1, 1}, kPi / 4},
  };
  for (const Case& c : cases) {
    const float h = DirectionHeading(&c.v);
    EXPECT_NEAR(h, c.heading, 1e-6f) << c.v.x << "," << c.v.z;
    EXPECT_GE(h, 0.0f);
    EXPECT_LT(h, kTwoPi);
  }
  // A direction along +x gives +0, not -0.
  const Vector4 x{1, 0, 0, 1};
  EXPECT_FALSE(std::signbit(DirectionHeading(&x)));
}

TEST(Angles, VectorHeadingsBothWays) {
  const Vector4 a{1, 0, 0, 1};
  const Vector4 b{0, 0, 1, 1};
  // b lies 3pi/2 on from a, and a lies pi/2 on from b; the two add up to a full turn.
  EXPECT_NEAR(VectorHeading(&a, &b), 3 * kPi / 2, 1e-6f);
  EXPECT_NEAR(VectorHeadingReverse(&a, &b), kPi / 2, 1e-6f);
  EXPECT_NEAR(VectorHeading(&a, &a), 0.0f, 0.0f);
}

TEST(Angles, WrapHeading) {
  EXPECT_NEAR(WrapHeading(-kPi / 2), 3 * kPi / 2, 1e-6f);
  EXPECT_NEAR(WrapHeading(5 * kPi), kPi, 1e-5f);
  EXPECT_NEAR(WrapHeading(1.0f), 1.0f, 0.0f);
}

TEST(Angles, AngleDifferenceWrapsIntoHalfTurns) {
  struct Case {
    float a, b, expected;
  };
  // The result is b - a brought within a half turn: pi/4 and -3pi/2 give -7pi/4, and adding 2pi
  // leaves pi/4.
  const Case cases[] = {
      {0.0f, 3 * kPi / 2, -kPi / 2},
      {3 * kPi / 2, 0.0f, kPi / 2},
      {0.0f, kPi, kPi},
      {0.0f, -kPi, -kPi},
      {0.5f, 1.5f, 1.0f},
      {0.0f, 5 * kPi / 2, kPi / 2},
      {kPi / 4, -3 * kPi / 2, kPi / 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, 2e-6f) << c.a << " " << c.b;
  // Exactly +-pi is returned unchanged.
  EXPECT_EQ(AngleDifference(0.0f, kPi), kPi);
  EXPECT_EQ(AngleDifference(0.0f, -kPi), -kPi);
}

TEST(Angles, AngleSlerpTakesTheShorterWay) {
  // The shorter way from 0 to 3pi/2 is back by pi/2, and half of that is -pi/4; the result is not
  // wrapped to [0, 2pi).
  EXPECT_NEAR(AngleSlerp(0.0f, 3 * kPi / 2, kTwoPi, 0.5f), -kPi / 4, 1e-5f);
  EXPECT_NEAR(AngleSlerp(0.0f, kPi / 2, kTwoPi, 0.5f), kPi / 4, 1e-5f);
  EXPECT_NEAR(AngleSlerp(0.2f, 1.0f, kTwoPi, 0.0f), 0.2f, 1e-5f);
  EXPECT_NEAR(AngleSlerp(0.2f, 1.0f, kTwoPi, 1.0f), 1.0f, 1e-5f);
  // Near-equal angles blend linearly.
  EXPECT_NEAR(AngleSlerp(1.0f, 1.001f, kTwoPi, 0.5f), 1.0005f, 1e-5f);
  // Degrees: a full turn of 360.
  EXPECT_NEAR(AngleSlerp(340.0f, 20.0f, 360.0f, 0.25f), 350.0f, 1e-3f);
  EXPECT_NEAR(AngleSlerp(20.0f, 340.0f, 360.0f, 0.25f), 10.0f, 1e-3f);
}

TEST(Angles, RuntimeWrappers) {
  EXPECT_NEAR(Atan2f(1.0f, 0.0f), kPi / 2, 1e-6f);
  EXPECT_NEAR(Atan2f(0.0f, -1.0f), kPi, 1e-6f);
  EXPECT_NEAR(Acosf(0.0f), kPi / 2, 1e-6f);
  EXPECT_NEAR(Asinf(1.0f), kPi / 2, 1e-6f);
  EXPECT_NEAR(Sinf(kPi / 6), 0.5f, 1e-6f);
  // Input outside [-1, 1] is not clamped; the NaN reaches the caller.
  EXPECT_TRUE(std::isnan(Acosf(2.0f)));
}

}  // namespace
