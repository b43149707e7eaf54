/*
 * Checks how the AI manager's team table hands out slots and handles, how it is saved and read
 * back, and how teams join squads and leave again. A handle holds the slot in its low 8 bits and a
 * serial above them; the serial moves on when the slot gets another team, so an old handle
 * resolves to null instead of to the newcomer. Saving takes two passes, 0 then 2, and reading
 * takes 1 then 3 over the same bits in the same order. The last two tests go through the manager,
 * which creates teams in this table and enters their handles in a squad.
 */
#include "ai/team_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

using TeamTableTest = AITest;

// The table lives in the manager, not in the test, and the slot numbers expected below hold only
// if it starts empty.
CTeamTable& Teams() { return CAIManager::Get().team_table; }

// Fills slots 0 to `count` - 1 with teams named by their index.
void FillSlots(int count) {
  // The names must differ: GetOrCreateTeam gives back the existing team for a name it knows, so a
  // repeated name would not take another slot.
  for (int i = 0; i < count; ++i) Teams().GetOrCreateTeam(0x1000u + static_cast<uint32_t>(i));
}

TEST_F(TeamTableTest, AHandleStopsResolvingWhenItsTeamGoesAndTheSlotsNextTeamGetsANewOne) {
  FillSlots(7);
  // Slots 0 to 6 are taken, so the new team lands in slot 7.
  const uint32_t handle = Teams().GetOrCreateTeam(CrcStringConst("Alpha"));
  EXPECT_EQ(CActorHandle::SlotOf(handle), 7u);
  const uint32_t serial = handle >> 8;
  CAITeam* team = CActorHandle::Resolve(handle);
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(CActorHandle::FromActor(team), handle);
  EXPECT_EQ(Teams().GetOrCreateTeam(CrcStringConst("Alpha")), handle);  // found, not made again
  Teams().DeleteTeam(handle);
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
  EXPECT_FALSE(CActorHandle::IsValid(handle));
  const uint32_t next = Teams().GetOrCreateTeam(CrcStringConst("Bravo"));
  // Same slot, next serial: a first handle of 0x107 would be followed by 0x207.
  EXPECT_EQ(next, ((serial + 1) << 8) | 7u);
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
  // Handle 0 stands for no team in both directions.
  EXPECT_EQ(CActorHandle::Resolve(0), nullptr);
  EXPECT_EQ(CActorHandle::FromActor(nullptr), 0u);
}

// Running out of slots is reported, not fatal: the table answers with handle 0 and the manager
// with null.
TEST_F(TeamTableTest, AFullTableMakesNoMoreTeams) {
  FillSlots(CTeamTable::kSlots);
  EXPECT_EQ(Teams().FindFreeSlot(), -1);
  EXPECT_EQ(Teams().GetOrCreateTeam(CrcStringConst("Extra")), 0u);
  EXPECT_EQ(CAIManager::Get().CreateTeam(0, CrcStringConst("Extra"), 0, 0, nullptr), nullptr);
}

TEST_F(TeamTableTest, HandlesTravelAsAPresenceBitAndTheirSlot) {
  const uint32_t handle = Teams().GetOrCreateTeam(CrcStringConst("Alpha"));
  CBitBuffer buffer(64);
  CActorHandle::Write(buffer, handle);
  // One presence bit and 8 bits of slot. The serial is not written.
  EXPECT_EQ(buffer.GetPosition(), 9u);
  // The right slot with a serial one too high resolves to nothing, so only a cleared presence bit
  // goes out.
  CActorHandle::Write(buffer, handle + 0x100);  // stale
  EXPECT_EQ(buffer.GetPosition(), 10u);
  // A newer team in the slot: the read gives the slot's current handle.
  Teams().DeleteTeam(handle);
  const uint32_t newer = Teams().GetOrCreateTeam(CrcStringConst("Bravo"));
  ASSERT_TRUE(buffer.SetPosition(0));
  uint32_t read = 0;
  CActorHandle::Read(buffer, read);
  EXPECT_EQ(read, newer);
  // An absent handle leaves the caller's variable as it was, so a caller must set it before
  // reading.
  read = 0x305;
  CActorHandle::Read(buffer, read);
  EXPECT_EQ(read, 0x305u);
}

TEST_F(TeamTableTest, TheTableReadsBackItsTeamsWithTheirSlotsNamesAndIds) {
  // The former setting is kept and put back at the end, since it is shared by all objects.
  const bool ids = CSerializable::SetIdsOn(true);
  FillSlots(2);
  const uint32_t fire = Teams().GetOrCreateTeam(CrcStringConst("Alpha"));
  const uint32_t buddy = Teams().GetOrCreateBuddyTeam(CrcStringConst("Alpha_BT0"));
  auto* buddy_team = static_cast<CAIBuddyTeam*>(CActorHandle::Resolve(buddy));
  buddy_team->LinkToFireTeam(CActorHandle::Resolve(fire));
  CActorHandle::Resolve(fire)->side = 3;
  // The ids are noted before the read, which puts new team objects into the slots; the pointers
  // taken so far are not to be used after it.
  const uint32_t fire_id = CSerializable::GetId(CActorHandle::Resolve(fire));
  const uint32_t buddy_id = CSerializable::GetId(buddy_team);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(Teams().Serialize(buffer, 0));
  ASSERT_TRUE(Teams().Serialize(buffer, 2));

  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(Teams().Serialize(buffer, 1));
  ASSERT_TRUE(Teams().Serialize(buffer, 3));
  EXPECT_EQ(Teams().TeamCount(), 4);
  CAITeam* read_fire = Teams().TeamAt(2);
  auto* read_buddy = dynamic_cast<CAIBuddyTeam*>(Teams().TeamAt(3));
  ASSERT_NE(read_fire, nullptr);
  ASSERT_NE(read_buddy, nullptr);
  EXPECT_EQ(read_fire->name_hash, CrcStringConst("Alpha"));
  EXPECT_EQ(CSerializable::GetId(read_fire), fire_id);
  EXPECT_EQ(CSerializable::GetId(read_buddy), buddy_id);
  EXPECT_EQ(read_buddy->parent, read_fire);
  EXPECT_EQ(read_fire->side, 3);
  // The team is back in slot 2, but with the next serial, so handles taken before the read no
  // longer resolve.
  EXPECT_EQ(Teams().HandleAt(2), fire + 0x100);
  EXPECT_TRUE(CSerializable::GetFlag(read_fire));
  CSerializable::SetIdsOn(ids);
}

TEST_F(TeamTableTest, ASavedTableWithATakenOrLargestIdOrTwoTeamsInOneSlotIsRefused) {
  const bool ids = CSerializable::SetIdsOn(true);
  // Builds the first-pass record of a single team in slot 0 and rewinds it: 1 + 8 + 1 + 32 + 32 =
  // 74 bits, with the claimed id last.
  const auto claiming = [](uint32_t id) {
    auto buffer = std::make_unique<CBitBuffer>(64);
    buffer->WriteBool(true);
    buffer->WriteBits(0, 8);
    buffer->WriteBool(false);
    buffer->WriteBits(1, 32);
    buffer->WriteBits(id, 32);
    buffer->SetPosition(0);
    return buffer;
  };
  TestSoldier bystander;  // the level's own: holds an id the saved team claims
  // The mark divides the objects: the bystander exists before it and keeps its id against a saved
  // team, while the newcomer made after it has to yield.
  CSerializable::MarkAllObjects();
  EXPECT_FALSE(Teams().Serialize(*claiming(CSerializable::GetId(&bystander.soldier)), 1));
  EXPECT_EQ(Teams().TeamCount(), 0);
  // What the level made since its load is not in the save: its id gives way.
  TestSoldier newcomer;
  const uint32_t since = CSerializable::GetId(&newcomer.soldier);
  ASSERT_GT(since, CSerializable::MarkedHighestId());
  ASSERT_TRUE(Teams().Serialize(*claiming(since), 1));
  ASSERT_EQ(Teams().TeamCount(), 1);
  EXPECT_EQ(CSerializable::GetId(Teams().TeamAt(0)), since);
  // Not so a saved team's: two teams never share an id.
  CBitBuffer shared(128);
  // Both records claim the same id in different slots. The first is accepted and its team stays in
  // the table after the second is refused, hence the count of one.
  for (uint32_t slot : {0u, 1u}) {
    shared.WriteBool(true);
    shared.WriteBits(slot, 8);
    shared.WriteBool(false);
    shared.WriteBits(1 + slot, 32);
    shared.WriteBits(since, 32);
  }
  ASSERT_TRUE(shared.SetPosition(0));
  EXPECT_FALSE(Teams().Serialize(shared, 1));
  EXPECT_EQ(Teams().TeamCount(), 1);

  // The largest id, flagged as every team is, would read as no id at all.
  CBitBuffer largest(64);
  largest.WriteBool(true);
  largest.WriteBits(0, 8);
  largest.WriteBool(false);
  largest.WriteBits(1, 32);
  largest.WriteBits(CSerializable::kMaxId, 32);
  ASSERT_TRUE(largest.SetPosition(0));
  EXPECT_FALSE(Teams().Serialize(largest, 1));
  // The team left by the read before is gone as well: a refused read does not bring back the
  // earlier teams.
  EXPECT_EQ(Teams().TeamCount(), 0);

  CBitBuffer twice(64);
  for (int i = 0; i < 2; ++i) {
    twice.WriteBool(true);
    twice.WriteBits(5, 8);
    twice.WriteBool(false);
    twice.WriteBits(1, 32);
    // Both ids lie above the highest in use and differ from each other, so the refusal cannot come
    // from an id.
    twice.WriteBits(CSerializable::HighestId() + 10 + i, 32);
  }
  ASSERT_TRUE(twice.SetPosition(0));
  EXPECT_FALSE(Teams().Serialize(twice, 1));
  EXPECT_EQ(Teams().TeamCount(), 1);
  CSerializable::SetIdsOn(ids);
}

// CrcString goes on from the hash it is given, so alpha with "_BT0" equals the hash of
// "Alpha_BT0". The buddy teams' handles come first in the squad's list and the fire team's is the
// tail.
TEST_F(TeamTableTest, ATeamWithBuddyTeamsJoinsItsSquadAfterThem) {
  CAISquad squad(CrcStringConst("Allies"));
  squad.Init(0);
  const uint32_t alpha = CrcStringConst("Alpha");
  CAITeam* team =
      CAIManager::Get().CreateTeam(2, alpha, CrcString(alpha, "_BT0"), CrcString(alpha, "_BT1"), &squad);
  ASSERT_NE(team, nullptr);
  ASSERT_EQ(squad.team_handles.Count(), 3);
  EXPECT_EQ(CActorHandle::Resolve(squad.team_handles.Tail()->value), team);
  CAITeam* first = CActorHandle::Resolve(squad.team_handles.Head()->value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name_hash, CrcStringConst("Alpha_BT0"));
  EXPECT_EQ(first->GetFireTeam(), team);
  EXPECT_TRUE(first->IsBuddyTeam());
  EXPECT_EQ(team->buddy_teams[0], first);
  EXPECT_EQ(team->GetSquad(), &squad);
  EXPECT_EQ(first->GetSquad(), &squad);
  squad.team_handles.Clear();
}

TEST_F(TeamTableTest, SoldiersTakeTheNextFreeRoleAndAnEmptyTeamGoesWithItsSquadsUpdate) {
  const uint32_t alpha = CrcStringConst("Alpha");
  std::vector<CAISoldier*> soldiers;
  for (int i = 0; i < 5; ++i) {
    soldiers.push_back(&NewSoldier());
    CAIManager::Get().AddUnassignedUnit(soldiers.back()->GetUnit());
  }
  // No faction's squad takes the team: the manager makes a "DEFAULT" one.
  for (CAISoldier* soldier : soldiers) CAIManager::Get().AddSoldierToTeam(soldier, alpha, true, false, false);
  CAITeam* team = CAIManager::Get().FindTeamByName(alpha);
  ASSERT_NE(team, nullptr);
  CAISquad* squad = CAIManager::Get().FindSquadByName(CrcStringConst("DEFAULT"));
  ASSERT_NE(squad, nullptr);
  EXPECT_EQ(team->GetSquad(), squad);
  // Roles are filled from 4 downwards, and the first soldier to join becomes the leader.
  const int expected[] = {4, 3, 2, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(soldiers[i]->fire_team_slot, expected[i]);
    EXPECT_EQ(soldiers[i]->GetTeamActor(), team);
  }
  EXPECT_EQ(team->leader, soldiers[0]->GetUnit());
  EXPECT_EQ(team->CountMembers(false), 5);
  EXPECT_TRUE(CAIManager::Get().UnassignedUnits().IsEmpty());
  // With room for 0 units the call must return 0 although five soldiers exist. The array has one
  // element because C++ has no arrays of length zero.
  CGameObject* units[1];
  EXPECT_EQ(CAIManager::Get().GetSoldierUnits(units, 0), 0);

  // The members' units go; the next squad update destroys the team.
  const uint32_t handle = CActorHandle::FromActor(team);
  soldiers_.clear();
  // The team itself outlives its members until the squad's update, so it can still be asked here.
  // After the update only the handle may be used.
  EXPECT_EQ(team->CountMembers(true), 0);
  squad->Update(0.033f);
  EXPECT_EQ(CActorHandle::Resolve(handle), nullptr);
  EXPECT_TRUE(squad->team_handles.IsEmpty());
}

}  // namespace
