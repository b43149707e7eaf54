// A soldier's move on the sample level "outpost" that asks for the movement
// state on a stationary weapon leaves his character in the gunner's pose:
// at the end of a walk, or at once when he already stands at its end. Any
// other state leaves him in the pose he walked in.
#include <gtest/gtest.h>

#include "ai/actions/sample_delta_team.h"

namespace {

class SoldierMoveEndStateTest : public SampleDeltaTeamTest {};

TEST_F(SoldierMoveEndStateTest, TheCharacterEndsAWalkToAWeaponInTheGunnersPose) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  struct Case {
    const char* what;
    int slot;
    float walk;  // metres east of where he stands
    int32_t state;
    bool keeps_walk_pose;
  };
  const Case cases[] = {
      {"a walk ending at the gunner's pose", 1, 3.0f, 26, false},
      {"already there: at once", 2, 0.0f, 26, false},
      {"a walk asking to crouch", 3, 3.0f, 2, true},
      {"no state of the character", 4, 3.0f, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAISoldier* soldier = team->FindMemberBySlot(c.slot, false);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->Character(), nullptr);
    const Vector3 from = soldier->GetPosition();
    // Each begins standing.
    soldier->Character()->SetPose(0);
    ASSERT_EQ(soldier->Character()->Pose(), 0);
    const Vector3 to{from.x + c.walk, from.y, from.z};
    AIPointList points;
    if (c.walk > 0.0f) points.PushBack(AIPoint{to.x, to.y, to.z});
    CAISoldierMoveActionRequest request(soldier, Vector3{0.0f, 0.0f, 1.0f}, points, 1, c.state, nullptr, 0);
    points.Clear();
    const CAIActionHandle handle = CAISoldierMoveAction::Queue(request);
    ASSERT_FALSE(handle.IsNone());
    soldier->AddAction(handle, 97, nullptr, false);
    const int frames = RunWhile<CAISoldierMoveAction>(soldier, 600);
    EXPECT_LT(frames, 600) << LogText();
    EXPECT_LT(Flat(soldier->GetPosition(), to), 0.6f) << LogText();
    if (c.keeps_walk_pose) {
      // The walk was not refused, and his pose is the one he walked in.
      EXPECT_GT(Flat(soldier->GetPosition(), from), 2.0f);
      EXPECT_EQ(soldier->Character()->Pose(), 0);
    } else {
      EXPECT_EQ(soldier->Character()->Pose(), c.state);
    }
  }
}

}  // namespace
