/*
 * Checks how much of a due restock amount has flowed in at given clock times.
 */
#include <gtest/gtest.h>

#include "ai/actions/team_casevac_action.h"

namespace {

TEST(CasevacRestockTest, TheDueAmountFlowsInAfterTheDelayAndNeverBeyondWhatIsDue) {
  struct Case {
    int32_t due;
    float clock;
    int32_t expected;
  };
  // The rows fit a linear ramp from 2.2 s to 5.0 s, rounded down: 28 due at 4.0 s gives 28 * 1.8 /
  // 2.8 = 18.
  const Case cases[] = {
      {28, 0.0f, 0},  {28, 2.2f, 0},  {28, 2.3f, 0},   {28, 3.6f, 14},  {28, 4.0f, 18},
      {28, 4.99f, 27}, {28, 5.0f, 28}, {28, 6.0f, 28}, {28, 100.0f, 28}, {0, 4.0f, 0},
      {-5, 4.0f, 0},  {1, 5.0f, 1},   {1000, 3.6f, 500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CasevacRestockTarget(c.due, c.clock), c.expected) << c.due << " due at " << c.clock << " s";
}

}  // namespace
