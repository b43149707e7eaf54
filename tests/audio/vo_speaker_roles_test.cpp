// Voice-over speaker roles: the members by slot and the leader of the
// source team, whole teams with and without a faction, the buddy-relative
// roles and the subject's buddy, and the roles that name nobody.
#include "audio/vo_speaker_roles.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/actor_handle.h"
#include "audio/vo_names.h"
#include "audio/vo_test_support.h"

namespace {

constexpr uint32_t kVoSpeakerRolesAlpha = CrcStringConst("Alpha");
constexpr uint32_t kBravo = CrcStringConst("Bravo");
constexpr uint32_t kAllies = CrcStringConst("Allies");
// Roles given by hash only: rules F, G and C.
constexpr uint32_t kRoleOtherPairLeader = 0xC4054D50u;
constexpr uint32_t kRoleBuddy = 0x9D7EDF86u;
constexpr uint32_t kRoleSourceMembers = 0xD19ED41Au;

class VOSpeakerRolesTest : public VOTest {
 protected:
  // Four soldiers of the team in slots 4, 3, 2 and 1.
  void RecruitTeam(uint32_t team, uint32_t faction, const char* prefix) {
    for (int i = 0; i < 4; ++i) {
      const std::string name = std::string(prefix) + std::to_string(i);
      CAISoldier& soldier = Recruit(name.c_str(), team, faction);
      bySlot_[team == kVoSpeakerRolesAlpha ? 0 : 1][soldier.fire_team_slot] = &soldier;
    }
  }
  CAISoldier* Slot(uint32_t team, int slot) { return bySlot_[team == kVoSpeakerRolesAlpha ? 0 : 1][slot]; }
  static CAITeam* Team(uint32_t name) { return CAIManager::Get().FindTeamByName(name); }

  static std::vector<CGameObject*> Resolve(uint32_t role, const CAITeam* source, const CAISoldier* subject,
                                           bool effective = false) {
    VOEventPayload payload;
    payload.actor = CActorHandle::FromActor(source);
    payload.subject = subject != nullptr ? CSerializable::GetId(subject->GetUnit()) : 0;
    CList<CGameObject*> list;
    ResolveVOSpeakers(role, payload, list, effective);
    std::vector<CGameObject*> units;
    for (CGameObject* unit : list) units.push_back(unit);
    return units;
  }
  static std::vector<CGameObject*> Units(std::initializer_list<const CAISoldier*> soldiers) {
    std::vector<CGameObject*> units;
    for (const CAISoldier* soldier : soldiers) units.push_back(soldier->GetUnit());
    return units;
  }

  CAISoldier* bySlot_[2][6] = {};
};

TEST_F(VOSpeakerRolesTest, MembersBySlotAndTheLeaderOfTheSourceTeam) {
  RecruitTeam(kVoSpeakerRolesAlpha, 0, "a");
  CAITeam* alpha = Team(kVoSpeakerRolesAlpha);
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(Slot(kVoSpeakerRolesAlpha, 1), nullptr);
  EXPECT_EQ(Resolve(kVORoleRifleman.hash, alpha, nullptr), Units({Slot(kVoSpeakerRolesAlpha, 1)}));
  EXPECT_EQ(Resolve(kVORoleGrenadier.hash, alpha, nullptr), Units({Slot(kVoSpeakerRolesAlpha, 2)}));
  EXPECT_EQ(Resolve(kVORoleAutorifleman.hash, alpha, nullptr), Units({Slot(kVoSpeakerRolesAlpha, 3)}));
  EXPECT_EQ(Resolve(kVORoleLeader.hash, alpha, nullptr), Units({alpha->GetLeaderSoldier()}));
  // With effective slots the leader is the member in slot 4.
  EXPECT_EQ(Resolve(kVORoleLeader.hash, alpha, nullptr, true), Units({Slot(kVoSpeakerRolesAlpha, 4)}));
  // Without a source nobody answers.
  EXPECT_TRUE(Resolve(kVORoleRifleman.hash, nullptr, nullptr).empty());
}

TEST_F(VOSpeakerRolesTest, AWholeTeamComesOutInTheReverseOrderOfItsMembers) {
  RecruitTeam(kVoSpeakerRolesAlpha, 0, "a");
  CAITeam* alpha = Team(kVoSpeakerRolesAlpha);
  std::vector<CGameObject*> reversed;
  for (CGameObject* unit : alpha->members) reversed.insert(reversed.begin(), unit);
  // No faction: the alpha role lists the source's own members.
  EXPECT_EQ(Resolve(kVORoleAlphaTeam.hash, alpha, nullptr), reversed);
  EXPECT_EQ(Resolve(kRoleSourceMembers, alpha, nullptr), reversed);
}

TEST_F(VOSpeakerRolesTest, FactionTeamsAreFoundByTheFactionsFireTeamNames) {
  const uint32_t teams[kFireTeams] = {kVoSpeakerRolesAlpha, kBravo};
  CFactionManager::Get().CreateFaction(kAllies, CList<uint32_t>{}, kDefaultFactionColour, teams, 0, 0, 0, true);
  RecruitTeam(kVoSpeakerRolesAlpha, kAllies, "a");
  RecruitTeam(kBravo, kAllies, "b");
  // From Alpha, "bravoteam" lists Bravo's members.
  const std::vector<CGameObject*> bravo = Resolve(kVORoleBravoTeam.hash, Team(kVoSpeakerRolesAlpha), nullptr);
  ASSERT_EQ(bravo.size(), 4u);
  for (CGameObject* unit : bravo) EXPECT_EQ(GetUnitAISoldier(unit)->GetTeam(), Team(kBravo));
  // Rule R: Bravo's leader, asked from Alpha.
  EXPECT_EQ(Resolve(0x4D7C7C49u, Team(kVoSpeakerRolesAlpha), nullptr), Units({Team(kBravo)->GetLeaderSoldier()}));
  // Rule I: Bravo's slot 1.
  EXPECT_EQ(Resolve(0xA07FC495u, Team(kVoSpeakerRolesAlpha), nullptr), Units({Slot(kBravo, 1)}));
  // Team 3 has no team of that name: nobody.
  EXPECT_TRUE(Resolve(0xE71258E2u, Team(kVoSpeakerRolesAlpha), nullptr).empty());
}

TEST_F(VOSpeakerRolesTest, BuddyRelativeRolesFollowTheKindOfSourceAndTheSubject) {
  RecruitTeam(kVoSpeakerRolesAlpha, 0, "a");
  CAITeam* alpha = Team(kVoSpeakerRolesAlpha);
  ASSERT_TRUE(alpha->SplitIntoBuddyTeams(true));
  CAITeam* first = alpha->buddy_teams[0];
  CAITeam* second = alpha->buddy_teams[1];
  ASSERT_NE(first, nullptr);
  // Rule F: from a first buddy team slot 3, from the second slot 1; from the
  // fire team with the subject in slot 2, slot 1.
  EXPECT_EQ(Resolve(kRoleOtherPairLeader, first, nullptr), Units({Slot(kVoSpeakerRolesAlpha, 3)}));
  EXPECT_EQ(Resolve(kRoleOtherPairLeader, second, nullptr), Units({Slot(kVoSpeakerRolesAlpha, 1)}));
  EXPECT_EQ(Resolve(kRoleOtherPairLeader, alpha, Slot(kVoSpeakerRolesAlpha, 2)), Units({Slot(kVoSpeakerRolesAlpha, 1)}));
  EXPECT_EQ(Resolve(kRoleOtherPairLeader, alpha, Slot(kVoSpeakerRolesAlpha, 4)), Units({Slot(kVoSpeakerRolesAlpha, 3)}));
  // Rule G: the subject's buddy; nobody without a subject.
  EXPECT_EQ(Resolve(kRoleBuddy, alpha, Slot(kVoSpeakerRolesAlpha, 1)), Units({Slot(kVoSpeakerRolesAlpha, 2)}));
  EXPECT_EQ(Resolve(kRoleBuddy, first, Slot(kVoSpeakerRolesAlpha, 3)), Units({Slot(kVoSpeakerRolesAlpha, 4)}));
  EXPECT_TRUE(Resolve(kRoleBuddy, alpha, nullptr).empty());
}

TEST_F(VOSpeakerRolesTest, TheSubjectRoleAndRolesThatNameNobody) {
  RecruitTeam(kVoSpeakerRolesAlpha, 0, "a");
  CAISoldier* subject = Slot(kVoSpeakerRolesAlpha, 2);
  EXPECT_EQ(Resolve(kVORoleSoldier.hash, nullptr, subject), Units({subject}));
  EXPECT_TRUE(Resolve(kVORoleSoldier.hash, Team(kVoSpeakerRolesAlpha), nullptr).empty());
  EXPECT_TRUE(Resolve(0, Team(kVoSpeakerRolesAlpha), subject).empty());
  EXPECT_TRUE(Resolve(CrcStringConst("nobody"), Team(kVoSpeakerRolesAlpha), subject).empty());
}

TEST_F(VOSpeakerRolesTest, ElevenRolesAreTeamRelative) {
  const uint32_t relative[] = {0x0D35BE34u, 0x9636D66Du, 0xD83BE3B4u, 0x840D8D09u, 0xD1582483u, 0x4A5B4CDAu,
                               0xCB5AE518u, 0x7945F886u, 0xC4054D50u, 0x6259D444u, 0x9D523FAEu};
  for (uint32_t hash : relative) EXPECT_TRUE(IsTeamRelativeVORole(hash)) << std::hex << hash;
  for (uint32_t hash : {0x4A0E3264u, 0x976C8BA5u, 0x08E6B60Au, kVORoleRifleman.hash, kVORoleLeader.hash, 0u})
    EXPECT_FALSE(IsTeamRelativeVORole(hash)) << std::hex << hash;
}

}  // namespace
