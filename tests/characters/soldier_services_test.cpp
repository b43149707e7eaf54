// The soldier's aim helpers as plain functions: the rate cap of the aim
// sweep, the arc cosine that answers at and beyond the ends, and the
// travel time estimate.
#include <gtest/gtest.h>

#include "characters/soldier.h"

namespace {

TEST(SoldierServicesTest, SafeAcosAndAimRateCapFollowTheirFormulas) {
  struct AcosCase {
    float c;
    float expected;
  };
  const AcosCase acos_cases[] = {{1.5f, 0.0f}, {1.0f, 0.0f}, {-1.0f, kPi}, {-2.0f, kPi}, {0.0f, 1.5707964f}};
  for (const AcosCase& c : acos_cases) EXPECT_FLOAT_EQ(CSoldier::SafeAcos(c.c), c.expected) << c.c;
  struct CapCase {
    float d;
    float expected;
  };
  // 2 (|d| 1.8 + 0.1): symmetric, 0.2 at rest.
  const CapCase cap_cases[] = {{0.0f, 0.2f}, {1.0f, 3.8f}, {-1.0f, 3.8f}, {0.5f, 2.0f}};
  for (const CapCase& c : cap_cases) EXPECT_FLOAT_EQ(CSoldier::AimRateCap(c.d), c.expected) << c.d;
  EXPECT_FLOAT_EQ(CSoldier::EstimateTravelTime(), 1.0f);
}

}  // namespace
