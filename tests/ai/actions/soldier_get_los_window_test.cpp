// The line-of-sight action against walls and windows: which wall cells count
// as windows, the stance a spot covered toward the target gets (standing
// over a window's sill, kneeling behind anything else), and whether a
// soldier keeps the cover he stands in when the line to the target passes
// through an opening in front of him.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_get_los_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_cell_file.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "rules/cover_segment.h"
#include "rules/rules_test_support.h"

namespace {

TEST(SightWindowTest, AWindowIsALowWallBetweenTheFloorAndTallCoverMarks) {
  struct Case {
    uint16_t flags;
    float height;
    bool window;
    bool with_low_sills;
  };
  const Case cases[] = {
      {nav_cell_flag::kLowWall, 1.05f, true, true},   {nav_cell_flag::kLowWall, 5.0f, true, true},
      {nav_cell_flag::kLowWall, 9.85f, true, true},   {nav_cell_flag::kLowWall, 9.9f, false, false},
      {nav_cell_flag::kLowWall, 12.0f, false, false}, {nav_cell_flag::kLowWall, 1.0f, false, true},
      {nav_cell_flag::kLowWall, 0.9f, false, true},   {nav_cell_flag::kLowWall, 0.0f, false, true},
      {nav_cell_flag::kWindow, 1.05f, false, false},  {0, 1.05f, false, false},
  };
  for (const Case& c : cases) {
    const CNavCell cell(0, nullptr, c.flags, c.height);
    EXPECT_EQ(AIIsSightWindow(&cell, false), c.window) << c.flags << " " << c.height;
    EXPECT_EQ(AIIsSightWindow(&cell, true), c.with_low_sills) << c.flags << " " << c.height;
  }
  EXPECT_FALSE(AIIsSightWindow(nullptr, false));
  EXPECT_FALSE(AIIsSightWindow(nullptr, true));
}

// A yard from x 0 to 10 and z 0 to 10 whose south wall (z = 0) carries the
// flags and height given; the soldier stands 0.7 north of its middle.
std::string Yard(uint32_t flags, float height) {
  char text[256];
  std::snprintf(
      text, sizeof text,
      "region Yard\n  corner 0 0 flags 0x%X height %g\n  corner 10 0\n  corner 10 10\n  corner 0 10\nend\n",
      flags, static_cast<double>(height));
  return text;
}

const Vector3 kStand{5.0f, 0.0f, 0.7f};
// The yard's south wall and the point the soldier is to see.
struct YardCase {
  uint32_t flags;
  float height;
  Vector3 target;
};
const Vector3 kBehindWall{5.0f, 0.0f, -10.0f};
const Vector3 kInFront{5.0f, 0.0f, 10.0f};

class SightWindowLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    CNavWorld::Reset(CNavWorld::Get());
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    ResetCombatRules();
    LoadDefaultTuning();
  }
  void TearDown() override {
    unit_.reset();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    ResetCombatRules();
    CNavWorld::Reset(CNavWorld::Get());
  }
  // Loads the yard, builds its cover and puts the soldier at his spot.
  void LoadYard(uint32_t flags, float height) {
    std::vector<uint8_t> bytes;
    std::vector<NavOutlineSource> outlines;
    std::string error;
    ASSERT_TRUE(CompileNavSource(Yard(flags, height), "test", &bytes, &outlines, &error)) << error;
    ASSERT_EQ(CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
    CNavWorld::BuildLevelData(CNavWorld::Get());
    BuildCoverSegments(CSideRelations::Get());
    CCoverQueryCache::Get().Clear();
    unit_ = std::make_unique<RulesTestUnit>(0, kStand);
    Soldier().UpdateNavRegion(true);
    ASSERT_NE(Soldier().nav_region, nullptr);
  }
  CAISoldier& Soldier() { return unit_->soldier; }
  // A line-of-sight action of the soldier toward the target, not yet
  // decided.
  CAISoldierGetLOSAction* Sight(const Vector3& target, uint32_t options) {
    CAISoldierGetLOSActionRequest request(&Soldier(), target, nullptr, target, CAIActionHandle::None(),
                                          nullptr, 0.0f, nullptr, nullptr, 0, -1.5f, nullptr, options);
    const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
    Soldier().AddAction(handle, kChannelKindCode, nullptr, false);
    return static_cast<CAISoldierGetLOSAction*>(CAIActionManager::Get().Find(handle));
  }

  // The level afresh with the yard's wall as given, and the soldier's
  // action toward the target; null when the yard did not load.
  CAISoldierGetLOSAction* SightInYard(const YardCase& yard, uint32_t options) {
    TearDown();
    SetUp();
    LoadYard(yard.flags, yard.height);
    return HasFatalFailure() ? nullptr : Sight(yard.target, options);
  }

  std::unique_ptr<RulesTestUnit> unit_;
};

TEST_F(SightWindowLevelTest, ASpotCoveredTowardTheTargetStandsOverAWindowAndKneelsBehindOtherWalls) {
  struct Case {
    YardCase yard;
    uint32_t options;
    uint32_t stance;
  };
  constexpr uint32_t kLowWall = nav_cell_flag::kLowWall;
  const Case cases[] = {
      // A sill between 1.0 and 9.9 toward the target: stand to fire over it.
      {{kLowWall, 1.05f, kBehindWall}, 0, CAISoldierGetLOSAction::kStanceUpper},
      {{kLowWall, 5.0f, kBehindWall}, 0, CAISoldierGetLOSAction::kStanceUpper},
      // A lower wall, or tall cover: kneel.
      {{kLowWall, 0.9f, kBehindWall}, 0, CAISoldierGetLOSAction::kStanceLower},
      {{kLowWall, 12.0f, kBehindWall}, 0, CAISoldierGetLOSAction::kStanceLower},
      // Nothing between the spot and the target: the eye tests decide.
      {{kLowWall, 1.05f, kInFront}, 0, CAISoldierGetLOSAction::kStanceLower},
      // Without line tests the stance stays the lower eye's.
      {{kLowWall, 1.05f, kBehindWall},
       CAISoldierGetLOSAction::kNoLineTests,
       CAISoldierGetLOSAction::kStanceLower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yard.height << " " << c.yard.target.z << " " << c.options);
    CAISoldierGetLOSAction* action = SightInYard(c.yard, c.options);
    ASSERT_NE(action, nullptr);
    uint32_t stance = 0;
    // The soldier has no team: he takes the spot and the action ends.
    EXPECT_TRUE(action->Evaluate(kStand, true, false, stance));
    EXPECT_EQ(stance, c.stance);
    EXPECT_TRUE(action->IsFinished());
  }
}

TEST_F(SightWindowLevelTest, ASoldierKeepsCoverWhenTheLineToTheTargetPassesTheOpeningBeforeHim) {
  struct Case {
    YardCase yard;
    bool holds;
  };
  constexpr uint32_t kLowWall = nav_cell_flag::kLowWall;
  const Case cases[] = {
      // Behind a sill (any low wall) with the target beyond it.
      {{kLowWall, 0.9f, kBehindWall}, true},
      {{kLowWall, 1.05f, kBehindWall}, true},
      {{kLowWall, 1.05f, Vector3{2.0f, 0.0f, -20.0f}}, true},
      // A window cell's opening.
      {{nav_cell_flag::kWindow, 1.0f, kBehindWall}, true},
      // Tall cover has no opening to fire through.
      {{kLowWall, 12.0f, kBehindWall}, false},
      // The target on his own side: nothing between them to hold.
      {{kLowWall, 0.9f, kInFront}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yard.height << " " << c.yard.target.x << "," << c.yard.target.z);
    CAISoldierGetLOSAction* action = SightInYard(c.yard, CAISoldierGetLOSAction::kAssessCover);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->HoldsCover(&Soldier()), c.holds);
    // The decision keeps the assessment flag only while he holds cover.
    action->Decide();
    EXPECT_EQ((action->GetRequest().options & CAISoldierGetLOSAction::kAssessCover) != 0, c.holds);
  }
}

}  // namespace
