// The casualty-evacuation manager's share of the world snapshot: the next
// drop id (32 bits in pass 4, read in pass 5), so that a drop registered
// after a load takes the id it would have taken without the save, then the
// evacuation points (here none: their 8-bit count); a share cut short keeps
// the id it has.
#include <gtest/gtest.h>

#include "core/serial/bit_buffer.h"
#include "rules/rules_services.h"

namespace {

TEST(CasevacManagerSnapshot, TheNextDropIdSurvivesASaveAndAShortShareKeepsIt) {
  CCasevacManager& manager = CCasevacManager::Get();
  manager.SetUpLevel();
  CCasevacDrop drop;
  EXPECT_EQ(manager.RegisterDrop(drop), 0);
  EXPECT_EQ(manager.RegisterDrop(drop), 1);
  CBitBuffer buffer(64);
  for (int pass = 0; pass <= 4; pass += 2) manager.Serialize(buffer, pass);
  EXPECT_EQ(buffer.GetPosition(), 40u);
  manager.ResetLevel();
  manager.SetUpLevel();
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass = 1; pass <= 5; pass += 2) manager.Serialize(buffer, pass);
  EXPECT_EQ(buffer.GetPosition(), 40u);
  EXPECT_EQ(manager.RegisterDrop(drop), 2);
  // A share of fewer than 32 bits changes nothing.
  CBitBuffer short_share(2);
  EXPECT_FALSE(manager.Serialize(short_share, 5));
  EXPECT_EQ(manager.RegisterDrop(drop), 3);
  manager.ResetLevel();
}

}  // namespace
