#include "script/npc/group_manager.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"

namespace {

class GroupMembershipTest : public ::testing::Test {
 protected:
  void TearDown() override { CGroupManager::Get().ClearLevel(); }
  // Member units are only compared by address here.
  static const CCore* Unit(const int& slot) { return reinterpret_cast<const CCore*>(&slot); }
  int first_ = 0, second_ = 0, stranger_ = 0;
};

TEST_F(GroupMembershipTest, AUnitIsInAGroupExactlyWhenTheGroupListsIt) {
  CGroupManager& groups = CGroupManager::Get();
  groups.ClearLevel();
  const uint32_t guards = CrcString(0, "Guards");
  CGroupManager::Group& group = groups.GetOrCreateGroup(guards);
  group.units = {Unit(first_), Unit(second_)};

  EXPECT_TRUE(groups.IsUnitInGroup(guards, Unit(first_)));
  EXPECT_TRUE(groups.IsUnitInGroup(guards, Unit(second_)));
  EXPECT_FALSE(groups.IsUnitInGroup(guards, Unit(stranger_)));
  EXPECT_FALSE(groups.IsUnitInGroup(guards, nullptr));
  EXPECT_FALSE(groups.IsUnitInGroup(0, Unit(first_)));
  EXPECT_FALSE(groups.IsUnitInGroup(CrcString(0, "Patrol"), Unit(first_)));

  groups.ClearLevel();
  EXPECT_FALSE(groups.IsUnitInGroup(guards, Unit(first_)));
}

}  // namespace
