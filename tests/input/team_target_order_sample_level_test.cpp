// The team target order on the sample level "range": with the target
// cursor open at the controlled soldier, the order sends the smart fire of
// the fire team's grenadier (the member of role 2) along the cursor's fire
// cone; applied on its turn, the grenadier runs a smart fire action. Without
// a soldier of that role the order is refused with the deny cue.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_pad_test.h"
#include "hud/hud_controller.h"
#include "input/order_cursors.h"
#include "input/squad_orders.h"
#include "world/core.h"

namespace {

class TeamTargetOrderSampleLevelTest : public SampleLevelPadTest {
 protected:
  static CAISoldier* Grenadier() {
    CCore* member = GetControlledTeamMemberByRole(2);
    return member != nullptr ? dynamic_cast<CAISoldier*>(member->GetAIActor()) : nullptr;
  }
  static const CAISoldierSmartFireAction* SmartFireOf(const CAISoldier* soldier) {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : soldier->List(list)) {
        const auto* action = dynamic_cast<const CAISoldierSmartFireAction*>(CAIActionManager::Get().Find(handle));
        if (action != nullptr) return action;
      }
    }
    return nullptr;
  }
};

TEST_F(TeamTargetOrderSampleLevelTest, TheGrenadierFiresAlongTheTargetCursorsConeOnTheOrdersTurn) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAISoldier* grenadier = Grenadier();
  ASSERT_NE(grenadier, nullptr);
  EnterTargetingState(CTargetCursor::kModeFireSector);
  ASSERT_NE(CTargetCursor::Get().active, 0u);
  FireCone cone;
  CTargetCursor::Get().GetFireCone(&cone);
  ASSERT_GT(cone.direction.x * cone.direction.x + cone.direction.z * cone.direction.z, 0.0f);
  log_.clear();
  ASSERT_TRUE(IssueTeamTargetOrder()) << LogText();
  EXPECT_EQ(Logged("order team target: kind 19 appended"), 1u) << LogText();
  EXPECT_EQ(Logged(kCueConfirm), 1u) << LogText();
  // Nothing runs before the order's turn is applied.
  EXPECT_EQ(SmartFireOf(grenadier), nullptr);
  const CAISoldierSmartFireAction* fire = nullptr;
  for (int frame = 0; frame < 30 && fire == nullptr; ++frame) {
    Frame(33);
    fire = SmartFireOf(grenadier);
  }
  ASSERT_NE(fire, nullptr) << LogText();
  EXPECT_EQ(CAIActionManager::Get().Find(CAIManager::Get().last_fire_order.action), fire);
  // He fires at where the cone's ray ends: ahead of the cursor's origin
  // along its direction.
  const Vector3 aim = fire->GetRequest().aim_point;
  const float along = (aim.x - cone.origin.x) * cone.direction.x + (aim.y - cone.origin.y) * cone.direction.y +
                      (aim.z - cone.origin.z) * cone.direction.z;
  EXPECT_GT(along, 0.0f);
  ExitTargetingState();
  ReturnToShell();
  Quit();
}

TEST_F(TeamTargetOrderSampleLevelTest, WithoutASoldierOfTheGrenadiersRoleTheOrderIsDenied) {
  StartUp();
  EnterGame("range");
  Frame(33);
  CAISoldier* grenadier = Grenadier();
  ASSERT_NE(grenadier, nullptr);
  // The grenadier's slot taken out of the team's roles.
  const int32_t slot = grenadier->fire_team_slot;
  grenadier->fire_team_slot = 0;
  EXPECT_EQ(Grenadier(), nullptr) << "another member holds role 2";
  log_.clear();
  EXPECT_FALSE(IssueTeamTargetOrder());
  EXPECT_EQ(Logged("order team target: no soldier of role 2"), 1u) << LogText();
  EXPECT_EQ(Logged(kCueDeny), 1u) << LogText();
  EXPECT_EQ(Logged("kind 19 appended"), 0u) << LogText();
  grenadier->fire_team_slot = slot;
  ReturnToShell();
  Quit();
}

}  // namespace
