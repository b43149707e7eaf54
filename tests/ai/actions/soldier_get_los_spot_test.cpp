// The line-of-sight action's spot test against solid boxes in an open yard:
// which eye sees the target and so which stance the spot gets, a target far
// below the upper eye counting as seen, a soldier asked for no line tests
// taking any free spot kneeling, and the room kept between team members.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_test_level.h"
#include "ai/nav/nav_world.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "physics/physics_manager.h"
#include "rules/cover_segment.h"
#include "rules/rules_test_support.h"

namespace {

// An open yard from x 0 to 20 and z 0 to 20, no wall marked as cover.
constexpr const char* kOpenYard =
    "region Yard\n  corner 0 0\n  corner 20 0\n  corner 20 20\n  corner 0 20\nend\n";

// The spot tested and the target's ground point ten metres east of it.
const Vector3 kSpot{5.0f, 0.0f, 10.0f};

class SightSpotLevelTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    ResetNavWorldAndTuning();
    ResetCombatRules();
    LoadDefaultTuning();
    CPhysicsManager& physics = CPhysicsManager::Get();
    physics.ShutdownLevel();
    physics.ReleaseTemplates();
    ASSERT_TRUE(physics.InitLevel());
    LoadNavSourceIntoWorld(kOpenYard);
    ASSERT_FALSE(HasFatalFailure());
    BuildCoverSegments(CSideRelations::Get());
    CCoverQueryCache::Get().Clear();
  }
  void TearDown() override {
    AITest::TearDown();
    CPhysicsManager::Get().ShutdownLevel();
    CPhysicsManager::Get().ReleaseTemplates();
    ResetCombatRules();
    CNavWorld::Reset(CNavWorld::Get());
  }
  // A solid box across the line east of the spot, from the ground to the
  // height given; rays for sight meet it.
  void AddBlock(float top) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[12] = kSpot.x + 3.0f;
    m.m[13] = top * 0.5f;
    m.m[14] = kSpot.z;
    CPhysicsBody* box = MakeFixedBoxBody({0.5f, top * 0.5f, 3.0f}, m, 5);
    box->SetCollisionFilterInfo(static_cast<uint32_t>(collision_layer::kLevelMesh));
    CPhysicsManager::Get().GetWorld()->AddEntity(box, false);
    box->RemoveReference();
  }
  // A soldier of his own at the spot, on the yard's navigation.
  CAISoldier& SoldierAtSpot() {
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(kSpot);
    soldier.UpdateNavRegion(true);
    return soldier;
  }
  // The soldier's line-of-sight action toward the target, not yet decided.
  CAISoldierGetLOSAction* Sight(CAISoldier& soldier, const Vector3& target, uint32_t options) {
    CAISoldierGetLOSActionRequest request(&soldier, target, nullptr, target, CAIActionHandle::None(), nullptr, 0.0f,
                                          nullptr, nullptr, 0, -1.5f, nullptr, options);
    const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
    soldier.AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAISoldierGetLOSAction*>(CAIActionManager::Get().Find(handle));
  }
};

TEST_F(SightSpotLevelTest, TheEyesThatSeeTheTargetGiveTheStanceAndATargetFarBelowCountsAsSeen) {
  struct Case {
    const char* name;
    float block_top;  // 0: no block
    float target_y;
    uint32_t options;
    bool accepted;
    uint32_t stance;
  };
  constexpr uint32_t kUpper = CAISoldierGetLOSAction::kStanceUpper;
  constexpr uint32_t kLower = CAISoldierGetLOSAction::kStanceLower;
  constexpr uint32_t kNoLines = CAISoldierGetLOSAction::kNoLineTests;
  const Case cases[] = {
      {"open ground: the lower eye sees", 0.0f, 1.0f, 0, true, kLower},
      {"a block below the upper eye: stand", 1.3f, 1.5f, 0, true, kUpper},
      {"a block over both eyes: no sight", 3.0f, 1.0f, 0, false, kLower},
      // The upper eye 1.5 up lies more than 2.0 above the target: seen.
      {"target 2.1 below the upper eye", 3.0f, -0.6f, 0, true, kUpper},
      {"target exactly 2.0 below the upper eye", 3.0f, -0.5f, 0, false, kLower},
      {"target 1.9 below the upper eye", 3.0f, -0.4f, 0, false, kLower},
      // No line tests: any free spot is taken, kneeling.
      {"no line tests behind a block over both eyes", 3.0f, 1.0f, kNoLines, true, kLower},
      {"no line tests behind a block below the upper eye", 1.3f, 1.5f, kNoLines, true, kLower},
      {"no line tests in the open", 0.0f, 1.0f, kNoLines, true, kLower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (c.block_top > 0.0f) AddBlock(c.block_top);
    const Vector3 target{kSpot.x + 10.0f, c.target_y, kSpot.z};
    const Vector4 upper{kSpot.x, kSpot.y + CAISoldierGetLOSAction::kUpperEye, kSpot.z, 1.0f};
    const Vector4 aim{target.x, target.y, target.z, 1.0f};
    // The block really stands in the upper eye's way whenever it is tall.
    EXPECT_EQ(CPhysicsManager::Get().IsLineBlocked(&upper, &aim, collision_layer::kSightRay, 0),
              c.block_top >= 3.0f);
    CAISoldier& soldier = SoldierAtSpot();
    ASSERT_NE(soldier.nav_region, nullptr);
    CAISoldierGetLOSAction* action = Sight(soldier, target, c.options);
    ASSERT_NE(action, nullptr);
    uint32_t stance = 0;
    EXPECT_EQ(action->Evaluate(kSpot, true, false, stance), c.accepted);
    EXPECT_EQ(stance, c.stance);
    // A soldier without a team takes an accepted spot and ends there.
    EXPECT_EQ(action->IsFinished(), c.accepted);
  }
}

TEST_F(SightSpotLevelTest, MembersOfOneFireTeamKeepTheSpacingLessASlackBetweenThem) {
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  ASSERT_FLOAT_EQ(spacing, 0.8f);
  struct Case {
    float gap;  // the teammate's distance north of the spot, out of any line of fire
    bool accepted;
  };
  const Case cases[] = {{0.5f, false}, {0.64f, false}, {0.66f, true}, {0.8f, true}, {3.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap);
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // The soldier in slot 1 at the spot, the teammate in slot 2 north of it.
    CAITeam* team = TeamAt({{1, kSpot}, {2, Vector3{kSpot.x, kSpot.y, kSpot.z + c.gap}}});
    ASSERT_NE(team, nullptr);
    CAISoldier* soldier = Member(1);
    ASSERT_NE(soldier, nullptr);
    soldier->UpdateNavRegion(true);
    ASSERT_NE(soldier->nav_region, nullptr);
    CAISoldierGetLOSAction* action = Sight(*soldier, Vector3{kSpot.x + 10.0f, 1.0f, kSpot.z}, 0);
    ASSERT_NE(action, nullptr);
    uint32_t stance = 0;
    // A refused spot answers the value given for a refusal.
    EXPECT_EQ(action->Evaluate(kSpot, true, false, stance), c.accepted);
    EXPECT_TRUE(action->Evaluate(kSpot, true, true, stance));
    EXPECT_FALSE(action->IsFinished());
  }
}

}  // namespace
