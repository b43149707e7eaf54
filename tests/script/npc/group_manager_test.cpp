#include "script/npc/group_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/text/crc_string.h"
#include "world/core.h"
#include "world/world_services.h"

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

// The level start turns the ids a group record lists into the group's member
// units: in list order, once each, without marking the group changed; an id
// that names no core is skipped and the id list stays for its other readers.
TEST_F(GroupMembershipTest, TheLevelStartResolvesListedIdsIntoMemberUnits) {
  CGroupManager& groups = CGroupManager::Get();
  groups.ClearLevel();
  CSpawnManager& spawns = CSpawnManager::Get();
  std::vector<std::unique_ptr<CCore>> cores;
  for (uint32_t id : {11u, 12u, 13u}) {
    cores.push_back(std::make_unique<CCore>());
    cores.back()->entity_id = id;
    spawns.AddCore(cores.back().get());
  }
  const uint32_t squad = CrcString(0, "Squad");
  const uint32_t guards = CrcString(0, "Guards");
  const uint32_t empty = CrcString(0, "Empty");
  groups.GetOrCreateGroup(squad).members = {12, 99, 11};
  // A unit that joined before the level start is not listed twice.
  ASSERT_TRUE(groups.AddUnitToGroup(squad, cores[0].get()));
  groups.GetOrCreateGroup(squad).changed = 0;
  groups.GetOrCreateGroup(guards).members = {13, 13};
  groups.GetOrCreateGroup(empty);

  groups.ResolveGroupMembers();
  const CGroupManager::Group* resolved = groups.FindGroup(squad);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->units, (std::vector<const CCore*>{cores[0].get(), cores[1].get()}));
  EXPECT_EQ(resolved->members, (std::vector<uint32_t>{12, 99, 11}));
  EXPECT_EQ(resolved->changed, 0);
  EXPECT_EQ(groups.FindGroup(guards)->units, (std::vector<const CCore*>{cores[2].get()}));
  EXPECT_TRUE(groups.FindGroup(empty)->units.empty());
  EXPECT_TRUE(groups.IsUnitInGroup(squad, cores[1].get()));
  EXPECT_FALSE(groups.IsUnitInGroup(squad, cores[2].get()));
  // Resolving again changes nothing.
  groups.ResolveGroupMembers();
  EXPECT_EQ(groups.FindGroup(squad)->units.size(), 2u);

  for (const auto& core : cores) spawns.RemoveCore(core.get());
}

}  // namespace
