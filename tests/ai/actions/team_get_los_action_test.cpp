// The team line-of-sight action on a team of test soldiers without a level:
// which members get an action and in what order, the report table and its
// answers for soldiers it does not know, the plan that is worked out once
// every member reported, the busy mark, and the saved form with the values
// a read refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"

namespace {

using TeamGetLosActionRequest = CAITeamGetLOSActionRequest;
constexpr uint32_t kTeamGetLosActionAlpha = CrcStringConst("Alpha");

class TeamGetLOSActionTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    ids_were_on_ = CSerializable::SetIdsOn(true);
  }
  void TearDown() override {
    if (squad_ != nullptr) squad_->team_handles.Clear();
    AITest::TearDown();
    squad_.reset();
    CSerializable::SetIdsOn(ids_were_on_);
  }
  // A fire team with members in the slots, slot s standing at (s, 0, 0).
  CAITeam* TeamOf(std::initializer_list<int32_t> slots) {
    squad_ = std::make_unique<CAISquad>(CrcStringConst("Allies"));
    team_ = CAIManager::Get().CreateTeam(0, kTeamGetLosActionAlpha, CrcString(kTeamGetLosActionAlpha, "_BT0"), CrcString(kTeamGetLosActionAlpha, "_BT1"),
                                         squad_.get());
    for (int32_t slot : slots) {
      CAISoldier& soldier = NewSoldier();
      soldier.fire_team_slot = slot;
      soldier.GetUnit()->SetPosition(Vector3{static_cast<float>(slot), 0.0f, 0.0f});
      team_->AddMember(&soldier, slot == 4);
      members_.push_back(&soldier);
    }
    return team_;
  }
  // The request the team fire action builds: slot points ahead of each
  // member, no record fixed.
  TeamGetLosActionRequest MakeRequest(std::vector<CGameObject*> excluded, const Vector3* look, bool run_plan, bool busy = false) {
    Vector3 points[TeamGetLosActionRequest::kSlots];
    CAIPositionRecord records[TeamGetLosActionRequest::kSlots];
    for (int slot = 0; slot < TeamGetLosActionRequest::kSlots; ++slot) points[slot] = Vector3{static_cast<float>(slot), 0, 5};
    CAITarget goal;
    goal.point = Vector3{0, 0, 20};
    return TeamGetLosActionRequest(team_, goal, points, records, excluded.data(), static_cast<int>(excluded.size()), true, look,
                   true, nullptr, true, run_plan, false, false, busy, false, false);
  }
  CAITeamGetLOSAction* Queue(TeamGetLosActionRequest& request) {
    const CAIActionHandle handle = CAITeamGetLOSAction::Queue(request);
    team_->AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAITeamGetLOSAction*>(Table().Find(handle));
  }
  std::vector<CAISoldierGetLOSAction*> MemberActions(const CAITeamGetLOSAction* action) {
    std::vector<CAISoldierGetLOSAction*> out;
    for (const CAIActionHandle& handle : action->member_actions) {
      if (CAIAction* child = Table().Find(handle)) out.push_back(static_cast<CAISoldierGetLOSAction*>(child));
    }
    return out;
  }

  std::unique_ptr<CAISquad> squad_;
  CAITeam* team_ = nullptr;
  std::vector<CAISoldier*> members_;
  bool ids_were_on_ = false;
};

TEST_F(TeamGetLOSActionTest, ATeamWhoseMembersAreAllExcludedIsDoneAtStart) {
  TeamOf({1, 2, 3, 4});
  std::vector<CGameObject*> all;
  for (CAISoldier* member : members_) all.push_back(member->GetUnit());
  TeamGetLosActionRequest request = MakeRequest(all, nullptr, false);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(CAITeamGetLOSAction::ClassHash(), 0xB335E376u);
  EXPECT_TRUE(action->Start());
  EXPECT_TRUE(action->IsFinished());
  EXPECT_TRUE(action->member_actions.IsEmpty());
  // Every member still has its report entry, none reported.
  for (CAISoldier* member : members_) {
    EXPECT_TRUE(action->HasReport(member));
    EXPECT_FALSE(action->IsReported(member));
  }
}

TEST_F(TeamGetLOSActionTest, EachMemberNotExcludedGetsOneActionOnceChainedToTheOneBefore) {
  TeamOf({1, 2, 3, 4});
  TeamGetLosActionRequest request = MakeRequest({members_[0]->GetUnit()}, nullptr, false);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_TRUE(action->Start());
  std::vector<CAISoldierGetLOSAction*> queued = MemberActions(action);
  ASSERT_EQ(queued.size(), 3u);
  const CAIActionHandle self = action->GetHandle();
  CAIActionHandle previous = CAIActionHandle::None();
  CGameObject* first = queued[0]->GetOwnerActor()->GetUnit();
  for (size_t i = 0; i < queued.size(); ++i) {
    const CAISoldierGetLOSActionRequest& member = queued[i]->GetRequest();
    EXPECT_NE(queued[i]->GetOwnerActor(), members_[0]);
    EXPECT_EQ(member.handle1, self);
    EXPECT_EQ(member.handle2, previous);
    EXPECT_EQ(member.object, i == 0 ? nullptr : first);
    EXPECT_EQ(member.object_float, i == 0 ? 0.0f : static_cast<float>(i));
    EXPECT_EQ(member.value, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(member.parameter, -1.5f);
    // Options 0x1, 0x4 and 0x10 handed on, bit 6 always, a facing given,
    // no line tests for a free member, a member of a team; the target is
    // not under fire.
    EXPECT_EQ(member.options, 0x906Bu) << std::hex << member.options;
    EXPECT_FLOAT_EQ(member.goal.point.z, 20.0f);
    previous = Table().MakeHandle(queued[i]);
  }
  // A start after a resume queues nobody again.
  action->Suspend();
  action->Resume();
  ASSERT_TRUE(action->Start());
  EXPECT_EQ(action->member_actions.Count(), 3);
  EXPECT_EQ(action->children.Count(), 3);
}

TEST_F(TeamGetLOSActionTest, AMemberCarryingItsOwnStanceValueHandsItToItsSearch) {
  TeamOf({1, 2});
  members_[1]->has_stance_value = true;
  members_[1]->stance_value = 0.75f;
  TeamGetLosActionRequest request = MakeRequest({}, nullptr, false);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_TRUE(action->Start());
  const std::vector<CAISoldierGetLOSAction*> queued = MemberActions(action);
  ASSERT_EQ(queued.size(), 2u);
  for (CAISoldierGetLOSAction* member : queued) {
    const bool own = member->GetOwnerActor() == members_[1];
    EXPECT_FLOAT_EQ(member->GetRequest().parameter, own ? 0.75f : CAITeamGetLOSAction::kDefaultStanceValue);
  }
}

TEST_F(TeamGetLOSActionTest, FreeMembersGoFarthestFromTheFarPointFirst) {
  // The leader faces +z: the far point lies 100 along -x from the centroid
  // (2.5, 0, 0). Members at x 1 and 2 are 98.5 and 99.5 from it; those at 3
  // and 4 both project onto the centroid (100 each) and come out in reverse
  // member-list order (the list holds 4, 3, 2, 1).
  TeamOf({1, 2, 3, 4});
  team_->GetLeaderSoldier()->body_yaw = 0.0f;
  TeamGetLosActionRequest request = MakeRequest({}, nullptr, false);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_TRUE(action->Start());
  std::vector<float> xs;
  for (CAISoldierGetLOSAction* child : MemberActions(action)) xs.push_back(child->GetOwnerActor()->GetPosition().x);
  EXPECT_EQ(xs, (std::vector<float>{3.0f, 4.0f, 2.0f, 1.0f}));
}

TEST_F(TeamGetLOSActionTest, ASlotOutsideTheFiveOrHeldTwiceGetsNoEntryAndReportsReadDefaults) {
  TeamOf({1, 2, 3, 4});
  members_[1]->order_word = members_[0]->order_word;  // a second member in the slot
  members_[2]->order_word = 7;                         // outside the five
  TeamGetLosActionRequest request = MakeRequest({}, nullptr, false);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_TRUE(action->Start());
  EXPECT_EQ(action->member_actions.Count(), 2);
  int entries = 0;
  for (CAISoldier* member : members_) entries += action->HasReport(member) ? 1 : 0;
  EXPECT_EQ(entries, 2);
  // A soldier without an entry: its report changes nothing and reads back
  // the defaults.
  CAISoldier* unknown = members_[2];
  ASSERT_FALSE(action->HasReport(unknown));
  action->SetReport(unknown, Vector3{1, 2, 3}, Vector3{4, 5, 6}, 2, true);
  EXPECT_FALSE(action->IsReported(unknown));
  EXPECT_EQ(action->GetReportPosition(unknown).x, 0.0f);
  EXPECT_EQ(action->GetReportSecondPoint(unknown).z, 0.0f);
  EXPECT_EQ(action->GetReportStance(unknown), 0u);
  EXPECT_FALSE(action->GetReportFixed(unknown));
  EXPECT_FALSE(action->HasReport(nullptr));
  CList<Vector3> positions;
  action->CollectReportedPositions(positions);
  EXPECT_TRUE(positions.IsEmpty());
}

TEST_F(TeamGetLOSActionTest, ThePlanIsWorkedOutOnceEveryMemberReportedAndThenLetsMembersGo) {
  struct Case {
    const char* name;
    bool look_point;
    bool expect_plan;
  } cases[] = {{"WithALookPoint", true, true}, {"WithoutALookPointThePlanIsDropped", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    members_.clear();
    TeamOf({1, 2, 3});
    const Vector3 look{0, 7, 30};
    TeamGetLosActionRequest request = MakeRequest({}, c.look_point ? &look : nullptr, true, true);
    CAITeamGetLOSAction* action = Queue(request);
    EXPECT_EQ(action->GetRequest().HasOption(TeamGetLosActionRequest::kRunPlan), c.look_point);
    // The team is marked busy from the start.
    EXPECT_NE(team_->actor_flags & CAITeamGetLOSAction::kTeamBusy, 0u);
    ASSERT_TRUE(action->Start());
    EXPECT_EQ(team_->IsLOSPlanReady(), false);
    EXPECT_EQ(action->AcceptsMember(members_[0]->GetUnit()), !c.look_point);
    // Until every member reported the plan waits.
    ASSERT_TRUE(action->Update(0.1f));
    EXPECT_EQ(action->state, 0u);
    const std::vector<CAISoldierGetLOSAction*> children = MemberActions(action);
    for (CAISoldierGetLOSAction* child : children) ASSERT_TRUE(child->Update(0.1f));
    if (!c.look_point) {
      // Each member judges the spot where he stands: with no navigation
      // there he cannot, may not move, and ends without a report; the team
      // action ends with its members.
      for (CAISoldierGetLOSAction* child : children) {
        EXPECT_TRUE(child->IsFinished());
        EXPECT_FALSE(action->IsReported(child->GetOwnerSoldier()));
      }
      EXPECT_FALSE(action->Update(0.1f));
      EXPECT_TRUE(action->IsFinished());
      EXPECT_EQ(team_->actor_flags & CAITeamGetLOSAction::kTeamBusy, 0u);
      continue;
    }
    ASSERT_TRUE(action->Update(0.1f));
    EXPECT_EQ(action->state, CAITeamGetLOSAction::kPlanRun);
    EXPECT_EQ(action->plan.ready != 0, c.expect_plan);
    EXPECT_EQ(team_->IsLOSPlanReady(), c.expect_plan);
    EXPECT_TRUE(action->AcceptsMember(members_[0]->GetUnit()));
    // From the look point no spot round the target is searched: each member
    // reported the spot near it that his walk heads for.
    for (CAISoldierGetLOSAction* child : children) {
      const CAIActor* member = child->GetOwnerSoldier();
      EXPECT_TRUE(action->IsReported(member));
      EXPECT_EQ(action->GetReportPosition(member).x, child->chosen.x);
      EXPECT_EQ(action->GetReportPosition(member).z, child->chosen.z);
      EXPECT_FALSE(action->GetReportFixed(member));
      EXPECT_NE(Table().Find(child->walk_action), nullptr);
    }
    CList<Vector3> positions;
    action->CollectReportedPositions(positions);
    ASSERT_EQ(positions.Count(), 3);
    // Each went to the front: the last reported entry's position comes first.
    int last = -1;
    for (int i = 0; i < CAITeamGetLOSAction::kSlots; ++i) {
      if (action->reports[i].reported != 0) last = i;
    }
    ASSERT_GE(last, 0);
    EXPECT_EQ(positions.Head()->value.x, action->reports[last].position.x);
    // The members' actions end with their walks; the finish lets the team
    // go.
    for (CAISoldierGetLOSAction* child : children) Table().Find(child->walk_action)->Finish(kFinishNormal);
    for (CAISoldierGetLOSAction* child : children) child->Update(1.0f);
    for (CAISoldierGetLOSAction* child : children) EXPECT_TRUE(child->IsFinished());
    action->Finish(kFinishNormal);
    EXPECT_EQ(team_->actor_flags & CAITeamGetLOSAction::kTeamBusy, 0u);
    EXPECT_TRUE(team_->IsLOSPlanReady());
  }
}

constexpr uint64_t kKeepLastWord = ~uint64_t{0};

// Writes the action's passes 0, 2 and 4 (the last 32 bits replaced by
// `last_word` when given, `cut` bytes dropped from the end) and reads them
// into a fresh action; false when the read is refused.
bool ReadBack(CAITeamGetLOSAction& original, CAITeamGetLOSAction*& copy, uint64_t last_word = kKeepLastWord,
              size_t cut = 0) {
  CBitBuffer writer(16384);
  for (int pass : {0, 2, 4}) {
    if (!original.Serialize(writer, pass)) return false;
  }
  const uint32_t end = writer.GetPosition();
  if (last_word != kKeepLastWord) {
    writer.SetPosition(end - 32);
    writer.WriteBits(static_cast<uint32_t>(last_word), 32);
  }
  CBitBuffer reader(writer.Data(), (end + 7) / 8 - cut, false);
  copy = static_cast<CAITeamGetLOSAction*>(CAIActionManager::Get().CreateByHash(CAITeamGetLOSAction::ClassHash()));
  bool read = true;
  for (int pass : {1, 3, 5}) read = read && copy->Serialize(reader, pass);
  return read;
}

TEST_F(TeamGetLOSActionTest, TheSavedActionReadsBackAndABadValueRefusesTheRead) {
  TeamOf({1, 2, 3});
  const Vector3 look{0, 7, 30};
  TeamGetLosActionRequest request = MakeRequest({members_[2]->GetUnit()}, &look, true);
  CAITeamGetLOSAction* action = Queue(request);
  ASSERT_TRUE(action->Start());
  for (CAISoldierGetLOSAction* child : MemberActions(action)) child->Update(0.1f);
  ASSERT_TRUE(action->Update(0.1f));

  CAITeamGetLOSAction* copy = nullptr;
  ASSERT_TRUE(ReadBack(*action, copy));
  EXPECT_EQ(copy->GetRequest().options, action->GetRequest().options);
  EXPECT_EQ(copy->GetRequest().unit_count, 1);
  EXPECT_EQ(copy->GetRequest().units[0], members_[2]->GetUnit());
  EXPECT_EQ(copy->first_member_id, action->first_member_id);
  EXPECT_EQ(copy->state, action->state);
  EXPECT_EQ(copy->plan.ready, action->plan.ready);
  EXPECT_EQ(copy->member_actions.Count(), action->member_actions.Count());
  for (CAISoldier* member : members_) {
    EXPECT_EQ(copy->IsReported(member), action->IsReported(member));
    EXPECT_EQ(copy->GetReportPosition(member).x, action->GetReportPosition(member).x);
  }
  CAIActionManager::DestroyAction(copy);

  // The last word written is the state word: a bit the action does not use
  // refuses the read; so does a stream cut short.
  for (const auto& [last_word, cut] : {std::pair<uint64_t, size_t>{0x80, 0}, {kKeepLastWord, 5}}) {
    copy = nullptr;
    EXPECT_FALSE(ReadBack(*action, copy, last_word, cut));
    if (copy != nullptr) CAIActionManager::DestroyAction(copy);
  }
}

TEST_F(TeamGetLOSActionTest, ARequestWithTooManyExcludedUnitsOrUnknownOptionsIsRefused) {
  TeamOf({1});
  struct Case {
    const char* name;
    int units;
    uint32_t options;
  } cases[] = {{"Accepted", 2, 0x35}, {"NineUnits", 9, 0x35}, {"UnknownOption", 0, 0x835}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TeamGetLosActionRequest request = MakeRequest({}, nullptr, false);
    request.options = c.options;
    request.unit_count = c.units;
    CBitBuffer buffer(8192);
    // The writer keeps its count field whole; the reader checks it.
    for (int pass : {0, 2, 4}) {
      if (pass == 2) {
        ASSERT_TRUE(request.CAIActionRequest::Serialize(buffer, pass));
        for (CAIPositionRecord& record : request.slots) ASSERT_TRUE(record.Serialize(buffer, pass));
        ASSERT_TRUE(request.formation.Serialize(buffer, pass));
        buffer.WriteBits(static_cast<uint32_t>(c.units), 16);
        for (int i = 0; i < c.units; ++i) buffer.WriteBits(0, 1);
        ASSERT_TRUE(request.goal.Serialize(buffer, pass));
      } else {
        ASSERT_TRUE(request.Serialize(buffer, pass));
      }
    }
    TeamGetLosActionRequest read;
    ASSERT_TRUE(buffer.SetPosition(0));
    bool ok = true;
    for (int pass : {1, 3, 5}) ok = ok && read.Serialize(buffer, pass);
    EXPECT_EQ(ok, std::string(c.name) == "Accepted");
  }
}

}  // namespace
