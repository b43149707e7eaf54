// The fire team: its initialisation, the order words, leaving with the
// renumbering and promotion, the choice of leader, its saved values.
#include "ai/ai_team.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "audio/audio_services.h"
#include "hud/hud_controller.h"
#include "hud/hud_team_records.h"
#include "world/ammo_pool.h"

namespace {

class AITeamTest : public AITest {
 protected:
  // A fire team with buddy teams in the "Allies" squad, its members in the
  // given slots (joined in that order).
  CAITeam* TeamOf(std::initializer_list<int32_t> slots) { return TeamInSlots(CrcStringConst("Alpha"), slots); }
  std::vector<int32_t> Slots() const {
    std::vector<int32_t> slots;
    for (const CAISoldier* soldier : members_) slots.push_back(soldier->fire_team_slot);
    return slots;
  }
};

TEST_F(AITeamTest, InitialisationSetsFlags0x381AndTheStoredValues) {
  CAITeam team(CrcStringConst("Alpha"));
  team.team_flags = 0;
  team.Init(1);
  EXPECT_EQ(team.team_flags, 0x381u);
  team.team_flags = 0xFFFFFFFFu;
  team.Init(1);
  EXPECT_EQ(team.team_flags, 0xFFFFEB83u);
  EXPECT_EQ(team.casualty_timer, -1.0f);
  EXPECT_EQ(team.stored_direction.x, 1.0f);
  EXPECT_EQ(team.contact_timer, 2.0f);
  EXPECT_EQ(team.side, 1);
}

TEST_F(AITeamTest, OrderWordsFollowTheSlotsFourThreeTwoOneFive) {
  struct Case {
    std::vector<int32_t> slots;
    std::vector<uint16_t> orders;
  };
  const Case cases[] = {
      {{4, 3, 2, 1, 5}, {3, 2, 1, 0, 4}},
      {{3, 1}, {3, 2}},
      {{5, 2}, {2, 3}},
  };
  for (const Case& c : cases) {
    members_.clear();
    CAITeam* team = TeamOf({});
    for (int32_t slot : c.slots) {
      CAISoldier& soldier = NewSoldier();
      soldier.fire_team_slot = slot;
      team->AddMember(&soldier, false);
      members_.push_back(&soldier);
    }
    std::vector<uint16_t> orders;
    for (const CAISoldier* soldier : members_) orders.push_back(soldier->order_word);
    EXPECT_EQ(orders, c.orders);
    EXPECT_EQ(team->FindMemberByOrderWord(c.orders[0]), members_[0]);
    CAIManager::Get().TeardownLevel();
  }
}

TEST_F(AITeamTest, TheLeaverSlotPassesUpTheTeamPastADownedMember) {
  CAITeam* team = TeamOf({4, 3, 2, 1});
  team->RemoveMember(members_[0], true, false);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{4, 4, 3, 2}));
  EXPECT_EQ(members_[0]->GetTeam(), nullptr);
  EXPECT_NE(CAIManager::Get().UnassignedUnits().Find(members_[0]->GetUnit()), nullptr);
  // The leader went: the highest slot other than 5 leads now.
  EXPECT_EQ(team->GetLeaderSoldier(), members_[1]);

  CAIManager::Get().TeardownLevel();
  members_.clear();
  team = TeamOf({4, 3, 2, 1});
  // Down but still listed (the change of health takes it out of the team
  // itself; here only its state changes).
  members_[1]->ApplyCharacterHealthState(2);
  team->RemoveMember(members_[0], true, false);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{4, 3, 4, 2}));
}

TEST_F(AITeamTest, AMemberPromotedToSlotFiveLeadsTheSquadAndSlotFiveAloneLeadsNoTeam) {
  CAITeam* team = TeamOf({5, 4});
  squad_->squad_leader = members_[0];
  team->RemoveMember(members_[0], true, false);
  EXPECT_EQ(members_[1]->fire_team_slot, 5);
  EXPECT_EQ(squad_->squad_leader, members_[1]);
  team->ChooseLeader();
  EXPECT_EQ(team->leader, nullptr);
  EXPECT_EQ(team->FindOccupiedSlotAtOrBelow(4), 0);
}

// A slot-5 soldier who leads no squad (one of the level's start units
// leaving the temporary team they all wait in) leaves no place to fill:
// nobody moves up, the team keeps its leader and the squad its own.
TEST_F(AITeamTest, ASlotFiveLeaverWhoLeadsNoSquadHandsNoSquadOn) {
  CAITeam* team = TeamOf({5, 4, 2});
  CAISoldier& other = NewSoldier();
  squad_->squad_leader = &other;
  team->RemoveMember(members_[0], true, false);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{5, 4, 2}));
  EXPECT_EQ(squad_->squad_leader, &other);
  EXPECT_EQ(team->GetLeaderSoldier(), members_[1]);
  squad_->squad_leader = nullptr;
}

TEST_F(AITeamTest, TheLastMemberLeavingFinishesTheTeamsActions) {
  CAITeam* team = TeamOf({4});
  CAIActionHandle handle;
  ProbeAction* probe = QueueProbe(*team, &handle);
  ASSERT_EQ(team->AddAction(handle, kChannelKindCode, nullptr, false), 0);
  team->RemoveMember(members_[0], true, false);
  EXPECT_GE(probe->finishes, 1);
}

TEST_F(AITeamTest, TheTeamsValuesAndPoolReadBackAndABadMetTeamCountIsRefused) {
  CAITeam* team = TeamOf({4, 3});
  team->stored_mode = 7;
  team->apart_time[2] = 1.5f;
  CAmmoPool* pool = NewAmmoPool();
  pool->current[1] = 42;
  team->SetAmmoPool(pool, true);
  team->member_records[2].target = Vector3{1.0f, 2.0f, 3.0f};
  team->member_records[2].flags = 0x9u;
  team->casualty_timer = 0.25f;
  team->casualty_positions.PushBack(Vector3{4.0f, 0.0f, -6.5f});
  team->casualty_positions.PushBack(Vector3{-1.0f, 0.5f, 2.0f});
  CBitBuffer buffer(4096);
  ASSERT_TRUE(team->SerializeActor(buffer, 4));
  CAITeam* copy = CActorHandle::Resolve(CAIManager::Get().team_table.GetOrCreateTeam(CrcStringConst("Copy")));
  CAmmoPool* old_pool = NewAmmoPool();
  copy->SetAmmoPool(old_pool, true);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(copy->SerializeActor(buffer, 5));
  EXPECT_EQ(copy->stored_mode, 7u);
  EXPECT_EQ(copy->apart_time[2], 1.5f);
  EXPECT_EQ(copy->team_flags, team->team_flags);
  ASSERT_NE(copy->GetAmmoPool(), nullptr);
  EXPECT_NE(copy->GetAmmoPool(), old_pool);
  EXPECT_EQ(copy->GetAmmoPool()->current[1], 42);
  // The five view records and the queued casualty positions travel too.
  EXPECT_EQ(copy->member_records[2].target.y, 2.0f);
  EXPECT_EQ(copy->member_records[2].flags, 0x9u);
  EXPECT_EQ(copy->member_records[0].flags, team->member_records[0].flags);
  EXPECT_EQ(copy->casualty_timer, 0.25f);
  ASSERT_EQ(copy->casualty_positions.Count(), 2);
  EXPECT_EQ(copy->casualty_positions.Head()->value.z, -6.5f);

  // A casualty count past the bound, straight after the view records.
  CBitBuffer values(4096);
  CAITeam plain(CrcStringConst("Plain"));
  ASSERT_TRUE(plain.CAIActor::SerializeActor(values, 4));
  for (AIViewCone& record : plain.member_records) ASSERT_TRUE(record.Serialize(values, 4));
  values.WriteBits(0xFFFFu, 16);
  ASSERT_TRUE(values.SetPosition(0));
  EXPECT_FALSE(copy->SerializeActor(values, 5));
  EXPECT_EQ(copy->casualty_positions.Count(), 2);
  EXPECT_TRUE(TakeAILoadFault());

  // A met-teams count past what the stream holds.
  CBitBuffer refs(1024);
  CAITeam blank(CrcStringConst("Blank"));
  ASSERT_TRUE(blank.CAIActor::SerializeActor(refs, 2));
  for (int i = 0; i < 5; ++i) refs.WriteBool(false);  // view records with no viewer
  refs.WriteBits(0, 16);  // no members
  for (int i = 0; i < 4; ++i) refs.WriteBool(false);
  refs.WriteBits(0xFFFFFFF0u, 32);
  ASSERT_TRUE(refs.SetPosition(0));
  EXPECT_FALSE(copy->SerializeActor(refs, 3));
  EXPECT_TRUE(copy->met_teams.IsEmpty());
  EXPECT_TRUE(TakeAILoadFault());
}

TEST_F(AITeamTest, FinishingATeamsActionsFinishesItsBuddyTeamsAndMembersAndClearsTheReportLamps) {
  CAITeam* team = TeamOf({4, 3});
  CAIActionHandle team_handle, member_handle;
  ProbeAction* team_probe = QueueProbe(*team, &team_handle);
  ASSERT_EQ(team->AddAction(team_handle, kChannelKindCode, nullptr, false), 0);
  ProbeAction* member_probe = QueueProbe(*members_[1], &member_handle);
  ASSERT_GE(members_[1]->AddAction(member_handle, kChannelKindCode, nullptr, false), 0);
  CHUDController::Get().LightReportRecords(5.0f);
  CVOReportManager::Get().SetPending();
  members_[0]->flag_a &= ~uint32_t{kSoldierSelfPreservationAllowed};
  members_[0]->flag_b |= 0x80u;
  ASSERT_TRUE(team->FinishActions(false, nullptr, false, 1, 1));
  EXPECT_GE(team_probe->finishes, 1);
  EXPECT_GE(member_probe->finishes, 1);
  EXPECT_FALSE(CVOReportManager::Get().HasPending());
  for (const HUDReportRecord& record : CHUDController::Get().report_records) EXPECT_EQ(record.active, 0);
  // The members take the self-preservation argument and stop firing on the
  // move.
  for (const CAISoldier* soldier : members_) {
    EXPECT_NE(soldier->flag_a & kSoldierSelfPreservationAllowed, 0u);
    EXPECT_EQ(soldier->flag_b & 0x80u, 0u);
  }
  ASSERT_TRUE(team->FinishActions(false, nullptr, false, 0, 1));
  for (const CAISoldier* soldier : members_) EXPECT_EQ(soldier->flag_a & kSoldierSelfPreservationAllowed, 0u);
}

TEST_F(AITeamTest, LinkingABuddyTeamSharesTheFireTeamsPoolOnlyWhenItHasNone) {
  CAITeam* team = TeamOf({4, 3, 2, 1});
  // The fire team owns the pool it was made with.
  CAmmoPool* pool = team->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  CAIBuddyTeam* first = team->buddy_teams[0];
  CAIBuddyTeam* second = team->buddy_teams[1];
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // After the split both halves use the fire team's pool without owning it,
  // and each names the other as its partner.
  for (CAIBuddyTeam* buddy : {first, second}) {
    EXPECT_EQ(buddy->GetAmmoPool(), pool);
    EXPECT_EQ(buddy->team_flags & kTeamOwnsAmmo, 0u);
    EXPECT_EQ(buddy->parent, team);
  }
  EXPECT_EQ(first->second, second);
  EXPECT_EQ(second->second, first);
  EXPECT_NE(team->team_flags & kTeamOwnsAmmo, 0u);
  // Linking again with the same arguments changes nothing.
  first->LinkToFireTeam(team, second);
  EXPECT_EQ(first->GetAmmoPool(), pool);
  EXPECT_EQ(first->team_flags & kTeamOwnsAmmo, 0u);
  EXPECT_EQ(first->second, second);
  // A half with a pool of its own keeps it and its flag, whatever the fire
  // team holds.
  CAmmoPool* own = NewAmmoPool();
  second->SetAmmoPool(own, true);
  second->LinkToFireTeam(team, first);
  EXPECT_EQ(second->GetAmmoPool(), own);
  EXPECT_NE(second->team_flags & kTeamOwnsAmmo, 0u);
  // A half linked to a fire team without a pool ends with none and no flag.
  first->SetAmmoPool(nullptr, false);
  team->SetAmmoPool(nullptr, false);
  EXPECT_EQ(second->GetAmmoPool(), own);
  first->LinkToFireTeam(team, second);
  EXPECT_EQ(first->GetAmmoPool(), nullptr);
  EXPECT_EQ(first->team_flags & kTeamOwnsAmmo, 0u);
}

TEST_F(AITeamTest, TheHUDEntryTheSplitPoolsAndTheCurrentOrderReadBack) {
  CAITeam* team = TeamOf({4, 3, 2, 1});
  // Joining marks the members' slots in the team's HUD entry.
  CHUDTeamRecord* record = FindHUDTeamRecord(team);
  ASSERT_NE(record, nullptr);
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(record->slot_present[slot], slot >= 1 && slot <= 4 ? 1 : 0) << slot;
  record->fall_back = Vector3{1.0f, 2.0f, 3.0f};
  record->fall_back_set = 1;
  team->SetCurrentOrder(AITeamOrder::kMove, Vector3{5.0f, 0.0f, 6.0f});
  // The ammunition split between the halves.
  CAmmoPool* pool = NewAmmoPool();
  pool->current[0] = pool->allotted[0] = 90;
  team->SetAmmoPool(pool, true);
  ASSERT_TRUE(team->SplitIntoBuddyTeams(true));
  CAmmoPool::Split(*pool, team->buddy_teams[0], team->buddy_teams[1]);
  team->team_flags |= kTeamBuddyAmmo;
  ASSERT_NE(team->buddy_teams[0]->GetAmmoPool(), pool);
  const int32_t first = team->buddy_teams[0]->GetAmmoPool()->current[0];
  const int32_t second = team->buddy_teams[1]->GetAmmoPool()->current[0];
  EXPECT_EQ(first + second, 90);
  CBitBuffer buffer(8192);
  ASSERT_TRUE(team->SerializeActor(buffer, 4));
  // Read back into the same team after everything was lost.
  for (CAIBuddyTeam* buddy : team->buddy_teams) buddy->SetAmmoPool(pool, false);
  record->Reset();
  team->ClearCurrentOrder();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(team->SerializeActor(buffer, 5));
  // The read replaced the team's own pool, so `pool` is gone and its memory
  // may hold one of the new pools: each half now owns a pool of its own,
  // apart from the team's.
  for (const CAIBuddyTeam* buddy : team->buddy_teams) {
    ASSERT_NE(buddy->GetAmmoPool(), nullptr);
    ASSERT_NE(buddy->GetAmmoPool(), team->GetAmmoPool());
    EXPECT_NE(buddy->team_flags & kTeamOwnsAmmo, 0u);
  }
  ASSERT_NE(team->buddy_teams[0]->GetAmmoPool(), team->buddy_teams[1]->GetAmmoPool());
  EXPECT_EQ(team->buddy_teams[0]->GetAmmoPool()->current[0], first);
  EXPECT_EQ(team->buddy_teams[1]->GetAmmoPool()->current[0], second);
  record = FindHUDTeamRecord(team);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->slot_present[4], 1);
  EXPECT_EQ(record->fall_back_set, 1);
  EXPECT_FLOAT_EQ(record->fall_back.z, 3.0f);
  EXPECT_EQ(team->current_order.kind, AITeamOrder::kMove);
  EXPECT_FLOAT_EQ(team->current_order.point.z, 6.0f);
}

}  // namespace
