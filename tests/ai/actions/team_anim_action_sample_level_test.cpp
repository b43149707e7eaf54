// The team animation action on the sample level "outpost": the idle members
// of the fire team Delta each get one soldier anim action of the clip as the
// action's children, busy members are left out, an owner that is no team
// ends it with 1; its saved share reads back into a factory-made action and
// a cut-short read is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "core/serial/bit_buffer.h"

namespace {

constexpr uint32_t kClip = CrcStringConst("sld1_std_toStd_S_CW");

class TeamAnimActionTest : public SampleDeltaTeamTest {
 protected:
  // The members in the order of the team's member list.
  static std::vector<CAISoldier*> Members(CAITeam* team) {
    std::vector<CAISoldier*> out;
    team->ForEachMemberSoldier([&out](CAIActor* member) { out.push_back(static_cast<CAISoldier*>(member)); });
    return out;
  }
  // Gives the soldier an action of his own, so he counts as busy.
  static CAIActionHandle MakeBusy(CAISoldier* soldier) {
    CAISoldierAnimActionRequest own(soldier);
    own.action_clip = CrcStringConst("sld1_std_turn");
    const CAIActionHandle handle = CAISoldierAnimAction::Queue(own);
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    return handle;
  }
  static CAITeamAnimAction* QueueOn(CAITeam* team) {
    CAITeamAnimActionRequest request(team, kClip);
    return static_cast<CAITeamAnimAction*>(CAIActionManager::Get().Find(CAITeamAnimAction::Queue(request)));
  }
};

TEST_F(TeamAnimActionTest, EachIdleMemberGetsOneAnimActionOfTheClipAsItsChild) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  Frame(33);
  const std::vector<CAISoldier*> members = Members(team);
  ASSERT_EQ(members.size(), 4u);
  struct Case {
    const char* name;
    unsigned busy;  // bit k: member k of the list is busy
  };
  const Case cases[] = {{"all idle", 0x0}, {"the first and third busy", 0x5}, {"all busy", 0xF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CAIActionHandle> own(members.size(), CAIActionHandle::None());
    for (size_t k = 0; k < members.size(); ++k) {
      if (c.busy & (1u << k)) own[k] = MakeBusy(members[k]);
      EXPECT_EQ(members[k]->HasActiveAction(), (c.busy & (1u << k)) != 0);
    }
    CAITeamAnimAction* action = QueueOn(team);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetRequest().animation, kClip);
    ASSERT_TRUE(action->Start());
    EXPECT_FALSE(action->HasFlag(kActionStarted));
    EXPECT_FALSE(action->IsFinished());
    // The children, oldest first, are the idle members' in list order.
    std::vector<CAISoldierAnimAction*> children;
    for (const CAIActionHandle& handle : action->children) {
      auto* child = dynamic_cast<CAISoldierAnimAction*>(CAIActionManager::Get().Find(handle));
      ASSERT_NE(child, nullptr);
      children.insert(children.begin(), child);
    }
    size_t next = 0;
    for (size_t k = 0; k < members.size(); ++k) {
      if (c.busy & (1u << k)) {
        EXPECT_EQ(FirstAction<CAISoldierAnimAction>(members[k]), CAIActionManager::Get().Find(own[k])) << k;
        continue;
      }
      ASSERT_LT(next, children.size());
      CAISoldierAnimAction* child = children[next++];
      EXPECT_EQ(child->owner_unit, members[k]->GetUnit());
      EXPECT_EQ(child->parent, action->GetHandle());
      EXPECT_EQ(child->GetRequest().action_clip, kClip);
      EXPECT_EQ(child->GetRequest().time_scale, 1.0f);
      EXPECT_EQ(child->GetRequest().facing.x, 0.0f);
      EXPECT_EQ(child->GetRequest().facing.z, 0.0f);
      EXPECT_EQ(child->GetRequest().options, CAISoldierAnimActionRequest::kNoTurn);
      EXPECT_EQ(FirstAction<CAISoldierAnimAction>(members[k]), child);
    }
    EXPECT_EQ(next, children.size());
    // Without children the action runs on until it is finished from outside.
    if (children.empty()) {
      EXPECT_TRUE(action->Update(0.033f));
      EXPECT_FALSE(action->IsFinished());
    }
    action->Finish(kFinishInterrupted);
    for (CAISoldierAnimAction* child : children) EXPECT_TRUE(child->IsFinished());
    for (const CAIActionHandle& handle : own)
      if (CAIAction* busy = CAIActionManager::Get().Find(handle)) busy->Finish(kFinishInterrupted);
    Frame(33);
  }
}

TEST_F(TeamAnimActionTest, AnOwnerThatIsNoTeamEndsTheActionWithOne) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  CAISoldier* member = team->FindMemberBySlot(1, false);
  ASSERT_NE(member, nullptr);
  // No handle at all, and the handle of a soldier.
  for (const uint32_t owner : {0u, CActorHandle::FromActor(member)}) {
    SCOPED_TRACE(owner);
    CAITeamAnimAction* action = QueueOn(team);
    ASSERT_NE(action, nullptr);
    action->owner_team = owner;
    EXPECT_TRUE(action->Start());
    EXPECT_TRUE(action->IsFinished());
    EXPECT_TRUE(action->children.IsEmpty());
  }
  EXPECT_EQ(Logged("is no team, finished with 1"), 2u) << LogText();
  EXPECT_FALSE(member->HasActiveAction());
}

TEST_F(TeamAnimActionTest, ItsSavedShareReadsBackIntoAFactoryMadeActionAndACutShortReadIsRefused) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  Frame(33);
  CAITeamAnimAction* action = QueueOn(team);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->Start());
  ASSERT_EQ(action->children.Count(), 4);
  CBitBuffer buffer(8192);
  for (int pass : {0, 2, 4}) ASSERT_TRUE(action->Serialize(buffer, pass));
  const uint32_t written = buffer.GetPosition();

  auto* copy = static_cast<CAITeamAnimAction*>(CAIActionManager::Get().CreateByHash(CAITeamAnimAction::ClassHash()));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsFinished());
  EXPECT_EQ(copy->GetRequest().animation, 0u);
  EXPECT_EQ(copy->GetRequest().owner_team, 0u);
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {1, 3, 5}) ASSERT_TRUE(copy->Serialize(buffer, pass));
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_EQ(copy->GetRequest().animation, kClip);
  EXPECT_EQ(copy->GetRequest().owner_team, CActorHandle::FromActor(team));
  EXPECT_EQ(copy->GetOwnerAITeam(), team);
  EXPECT_EQ(copy->children.Count(), 4);
  EXPECT_EQ(copy->GetSyncChecksum(), action->GetSyncChecksum());
  CAIActionManager::DestroyAction(copy);

  // The clip's hash cut short: the read is refused.
  const uint32_t bytes = (written + 7) / 8;
  std::vector<uint8_t> data(bytes);
  ASSERT_TRUE(buffer.SetPosition(0));
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(buffer.ReadBits(8));
  CBitBuffer cut(data.data(), bytes - 4, false);
  auto* refused =
      static_cast<CAITeamAnimAction*>(CAIActionManager::Get().CreateByHash(CAITeamAnimAction::ClassHash()));
  bool read = true;
  for (int pass : {1, 3, 5}) read = read && refused->Serialize(cut, pass);
  EXPECT_FALSE(read);
  CAIActionManager::DestroyAction(refused);
  action->Finish(kFinishInterrupted);
}

}  // namespace
