// The soldier's activate-object action on the sample level "outpost": the
// command cursor's special action sends the soldier to the target's point
// and the target is activated for him once he is there; a cancelled action
// activates nothing, a request for a target the cursor does not hold is
// refused, and a saved action whose target is gone reads back without one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/action_geometry.h"
#include "ai/actions/cursor_target_action_request.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "world/switchable_light.h"

namespace {

class CountingTarget final : public CCursorTargetOwner {
 public:
  explicit CountingTarget(int32_t id) : id_(id) {}
  bool TargetAppliesTo(const CCore*) const override { return true; }
  int32_t TargetId() const override { return id_; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return 0; }
  void ActivateTarget(CCore* owner) override {
    ++activations;
    activated_for = owner;
  }
  int activations = 0;
  CCore* activated_for = nullptr;

 private:
  int32_t id_;
};

class SoldierActivateObjectTest : public SampleDeltaTeamTest {
 protected:
  void TearDown() override {
    CCommandCursor::Get().RemoveTargetsWithKey(&target_);
    SampleDeltaTeamTest::TearDown();
  }
  CountingTarget target_{4711};
};

TEST_F(SoldierActivateObjectTest, TheSoldierWalksToTheTargetBeforeItIsActivated) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CAISoldier* soldier = team->FindMemberBySlot(1, false);
  ASSERT_NE(soldier, nullptr);
  const Vector3 point{soldier->GetPosition().x + 4.0f, 0.0f, soldier->GetPosition().z};
  ASSERT_TRUE(CCommandCursor::Get().AddTargetAt(&target_, point, 1.0f, 30.0f, true));
  QueueSpecialActionRequest(soldier, point, &target_);
  auto* action = FirstAction<CAISoldierActivateObject>(soldier);
  ASSERT_NE(action, nullptr) << LogText();
  EXPECT_EQ(target_.activations, 0);
  int frames = 0;
  while (target_.activations == 0 && frames < 400) {
    Frame(33);
    ++frames;
  }
  ASSERT_EQ(target_.activations, 1) << LogText();
  EXPECT_EQ(target_.activated_for, soldier->core);
  EXPECT_GT(frames, 10);
  EXPECT_LT(AIHorizontalDistance(soldier->GetPosition(), point), 1.0f);
  EXPECT_TRUE(LoggedAll({"activate object: unit", "walks to target 4711"}) == 1u) << LogText();
  EXPECT_EQ(Logged("activates target 4711"), 1u);
}

TEST_F(SoldierActivateObjectTest, ACancelActivatesNothingAndAnUnknownTargetIsRefused) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  CAISoldier* soldier = team->FindMemberBySlot(2, false);
  ASSERT_NE(soldier, nullptr);
  const Vector3 point = soldier->GetPosition();
  // Not on the cursor: refused.
  CAISoldierActivateObjectRequest missing(soldier, point.x, point.y, point.z, target_.TargetId());
  EXPECT_TRUE(CAISoldierActivateObject::Queue(missing).IsNone());
  CAISoldierActivateObjectRequest none(soldier, point.x, point.y, point.z, -1);
  EXPECT_TRUE(CAISoldierActivateObject::Queue(none).IsNone());
  ASSERT_TRUE(CCommandCursor::Get().AddTargetAt(&target_, point, 1.0f, 30.0f, true));
  CAISoldierActivateObjectRequest request(soldier, point.x, point.y, point.z, target_.TargetId());
  const CAIActionHandle handle = CAISoldierActivateObject::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  CAIAction* action = CAIActionManager::Get().Find(handle);
  ASSERT_NE(action, nullptr);
  // Saved and read back while the target is there, then once it is gone.
  CBitBuffer buffer(8192);
  ASSERT_TRUE(action->Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  for (bool listed : {true, false}) {
    if (!listed) CCommandCursor::Get().RemoveTargetsWithKey(&target_);
    auto* copy = static_cast<CAISoldierActivateObject*>(
        CAIActionManager::Get().CreateByHash(CAISoldierActivateObject::ClassHash()));
    CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
    ASSERT_TRUE(copy->Serialize(reader, 5));
    EXPECT_EQ(copy->GetRequest().script_id, listed ? target_.TargetId() : -1);
    EXPECT_FLOAT_EQ(copy->GetRequest().point.x, point.x);
    CAIActionManager::DestroyAction(copy);
  }
  ASSERT_TRUE(CCommandCursor::Get().AddTargetAt(&target_, point, 1.0f, 30.0f, true));
  Frame(33);
  action->Finish(kFinishInterrupted);
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_EQ(target_.activations, 0);
}

TEST_F(SoldierActivateObjectTest, ASwitchableLightComesOnOnceForTheSoldierSentToItAndGoesWithTheLevel) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CAISoldier* soldier = team->FindMemberBySlot(1, false);
  ASSERT_NE(soldier, nullptr);
  const Vector3 point{soldier->GetPosition().x + 3.0f, 0.0f, soldier->GetPosition().z};
  EXPECT_NE(Console("Light.Place 1 2").find("usage: Light.Place X Y Z"), std::string::npos);
  EXPECT_EQ(CSwitchableLight::Create(Vector3{1.0f, std::nanf(""), 2.0f}), nullptr);
  EXPECT_EQ(CSwitchableLight::Count(), 0u);
  CSwitchableLight* light = CSwitchableLight::Create(point);
  ASSERT_NE(light, nullptr);
  const int32_t id = light->TargetId();
  EXPECT_EQ(CCommandCursor::Get().FindTargetObject(id), light);
  EXPECT_FALSE(light->IsOn());
  // The cursor's special action sends the soldier; the light comes on when
  // he is there, and is then no target any more.
  QueueSpecialActionRequest(soldier, point, light);
  int frames = 0;
  while (!light->IsOn() && frames < 400) {
    Frame(33);
    ++frames;
  }
  ASSERT_TRUE(light->IsOn()) << LogText();
  EXPECT_GT(frames, 5);
  EXPECT_LT(AIHorizontalDistance(soldier->GetPosition(), point), 1.0f);
  EXPECT_EQ(CCommandCursor::Get().FindTargetObject(id), nullptr);
  light->ActivateTarget(soldier->core);
  EXPECT_EQ(light->SwitchCount(), 1u);
  EXPECT_EQ(Logged("switched on by"), 1u);
  // The front end takes the level's lights, and a new level starts without.
  ReturnToShell();
  EXPECT_EQ(CSwitchableLight::Count(), 0u);
  EnterGame("outpost");
  EXPECT_EQ(CSwitchableLight::FindById(id), nullptr);
  EXPECT_EQ(CCommandCursor::Get().FindTargetObject(id), nullptr);
}

}  // namespace
