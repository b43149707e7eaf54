/*
 * Checks a wander order's constant score and its choice between running and not.
 */
#include "script/npc/wander_order.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"

namespace {

TEST(WanderOrderTest, ScoresOneForAnyMemberAndRunsOnlyAsWanderRun) {
  CWanderOrder order;
  int member = 0;
  EXPECT_EQ(order.GetScore(nullptr), 1.0f);
  EXPECT_EQ(order.GetScore(&member), 1.0f);
  order.SetUp(CrcString(0, "Wander_Run"));
  EXPECT_TRUE(order.running);
  // Reusing the same order shows that SetUp also clears the flag.
  order.SetUp(CrcString(0, "Wander"));
  EXPECT_FALSE(order.running);
}

}  // namespace
