// Lining a fire team up behind a cover line (a low wall's cover segment):
// slot 3 at the target, the others along the line, a slot that finds no
// place on it one spacing behind, the narrow line's shift and scale, and the
// refusals that hand the placement back to the wall solver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/nav/nav_test_level.h"
#include "rules/cover_segment.h"
#include "rules/rules_test_support.h"

namespace {

// A 10 x 10 yard whose south wall is low cover (one long cover line from
// x 0.2 to 9.8) and whose east wall is tall.
constexpr const char* kLowWallYard = R"(
region Yard
  corner 0 0 flags 0x40 height 1
  corner 10 0 flags 0x40 height 12
  corner 10 10
  corner 0 10
end
)";

// A yard whose south wall is a 2 m piece of low cover between two bends: its
// cover line runs from x 0.2 to 1.8, shorter than three spacings.
constexpr const char* kShortLowWall = R"(
region Bay
  corner 0 0 flags 0x40 height 1
  corner 2 0
  corner 6 4
  corner 6 10
  corner -4 10
  corner -4 4
end
)";

struct V {
  float x, y, z;
};

class FormationCoverLineTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
    AIFormationOffsetTable::Build();
  }
  void TearDown() override {
    AIInvalidateFormationPlans();
    ResetCombatRules();
    NavLevelTest::TearDown();
  }

  void LoadWithCoverLines(const char* source) {
    Load(source);
    ASSERT_GT(BuildCoverSegments(CSideRelations::Get()), 0);
  }

  // A kind-1 formation laid out facing the wall (south), its soldiers told
  // to face east when the routine places them.
  static CAIFormation FacingTheWall() {
    CAIFormation formation;
    formation.Setup(false, false, 0, kFormationWallLine, kSouth, kSouth);
    return formation;
  }

  static void ExpectOffsets(const CAIFormation& f, const std::vector<V>& want) {
    for (int i = 0; i < CAIFormation::kSlots; ++i) {
      EXPECT_NEAR(f.offsets[i].x, want[i].x, 1e-4f) << "slot " << i;
      EXPECT_NEAR(f.offsets[i].y, want[i].y, 1e-4f) << "slot " << i;
      EXPECT_NEAR(f.offsets[i].z, want[i].z, 1e-4f) << "slot " << i;
    }
  }

  static constexpr Vector3 kSouth{0.0f, 0.0f, -1.0f};
  static constexpr Vector3 kEast{1.0f, 0.0f, 0.0f};
};

TEST_F(FormationCoverLineTest, ALongLineTakesEverySlotAlongItAndEveryPlacedSlotTheGivenFacing) {
  LoadWithCoverLines(kLowWallYard);
  CNavCell* wall = Cell("Yard", 0);
  ASSERT_NE(wall->CoverSegment(), nullptr);
  CAIFormation formation = FacingTheWall();
  Vector3 target{5.0f, 0.0f, 0.6f};
  ASSERT_TRUE(AIFormationPlaceKind1(formation, wall, wall->CoverSegment(), kSouth, kEast, false, false, target));
  EXPECT_FLOAT_EQ(target.x, 5.0f);
  EXPECT_FLOAT_EQ(formation.anchor.x, 5.0f);
  EXPECT_FLOAT_EQ(formation.anchor.z, 0.6f);
  // Table offsets 2, 1, -1, 0, -2 turned to face south, times the 0.8
  // spacing, each along the line on its own side.
  ExpectOffsets(formation, {{-1.6f, 0, 0}, {-0.8f, 0, 0}, {0.8f, 0, 0}, {0, 0, 0}, {1.6f, 0, 0}});
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    EXPECT_EQ(formation.assigned[i], 1) << i;
    const Vector3 want = i == 3 ? kSouth : kEast;
    EXPECT_FLOAT_EQ(formation.facings[i].x, want.x) << i;
    EXPECT_FLOAT_EQ(formation.facings[i].z, want.z) << i;
  }
}

TEST_F(FormationCoverLineTest, ASlotPastTheEndOfTheLineSlidesOnTheSecondLineFromLevelWithTheAnchor) {
  LoadWithCoverLines(kLowWallYard);
  CNavCell* wall = Cell("Yard", 0);
  CAIFormation formation = FacingTheWall();
  // Slot 4's first try (x 10.1) lies past the line's end at 9.8.
  Vector3 target{8.5f, 0.0f, 0.6f};
  ASSERT_TRUE(AIFormationPlaceKind1(formation, wall, wall->CoverSegment(), kSouth, kEast, false, false, target));
  ExpectOffsets(formation, {{-1.6f, 0, 0}, {-0.8f, 0, 0}, {0.8f, 0, 0}, {0, 0, 0}, {0, 0, 0.8f}});

  // Nearer the tall east wall slot 4's second line leaves the yard and
  // slot 2 has nowhere left within 3 m of sliding: the wall solver takes
  // over, the target point as it was.
  CAIFormation cornered = FacingTheWall();
  Vector3 near_corner{9.5f, 0.0f, 0.6f};
  EXPECT_FALSE(
      AIFormationPlaceKind1(cornered, wall, wall->CoverSegment(), kSouth, kEast, false, false, near_corner));
  EXPECT_FLOAT_EQ(near_corner.x, 9.5f);
}

TEST_F(FormationCoverLineTest, ANarrowLineShiftsTheAnchorTowardsItsStartAndScalesTheTakenOffsets) {
  LoadWithCoverLines(kShortLowWall);
  CNavCell* wall = Cell("Bay", 0);
  const CCoverSegment* line = wall->CoverSegment();
  ASSERT_NE(line, nullptr);
  ASSERT_LT(std::fabs(line->end.x - line->start.x), 2.4f);
  CAIFormation formation = FacingTheWall();
  Vector3 target{1.0f, 0.0f, 0.6f};
  ASSERT_TRUE(AIFormationPlaceKind1(formation, wall, line, kSouth, kEast, false, false, target));
  // The anchor, and the caller's point with it, moves 0.4 m towards P1.
  EXPECT_NEAR(target.x, 0.6f, 1e-6f);
  EXPECT_NEAR(formation.anchor.x, 0.6f, 1e-6f);
  // Every slot goes towards P2; slots 4, 1 and 0 find no free place on the
  // line and slide behind it, clear of every slot placed before them (slot 4
  // included); each taken offset times 0.875.
  ExpectOffsets(formation, {{1.5f * 0.875f, 0, 0.7f}, {0.7f, 0, 0.7f}, {0.7f, 0, 0}, {0, 0, 0}, {0, 0, 0.7f}});
}

TEST_F(FormationCoverLineTest, NoCoverEdgeOrATargetAwayFromTheLineLeavesTheFormationToTheWallSolver) {
  LoadWithCoverLines(kLowWallYard);
  CNavCell* low = Cell("Yard", 0);
  CNavCell* tall = Cell("Yard", 1);
  ASSERT_NE(tall->CoverSegment(), nullptr);
  struct Case {
    const char* what;
    CNavCell* edge;
    const CCoverSegment* line;
    Vector3 target;
  };
  const Case cases[] = {
      {"tall wall", tall, tall->CoverSegment(), Vector3{9.4f, 0.0f, 5.0f}},
      {"beyond the proximity", low, low->CoverSegment(), Vector3{5.0f, 0.0f, 1.5f}},
      {"no cover line", low, nullptr, Vector3{5.0f, 0.0f, 0.6f}},
      {"no edge", nullptr, low->CoverSegment(), Vector3{5.0f, 0.0f, 0.6f}},
      {"not finite", low, low->CoverSegment(), Vector3{NAN, 0.0f, 0.6f}},
  };
  for (const Case& c : cases) {
    CAIFormation formation = FacingTheWall();
    const CAIFormation before = formation;
    Vector3 target = c.target;
    EXPECT_FALSE(AIFormationPlaceKind1(formation, c.edge, c.line, kSouth, kEast, false, false, target)) << c.what;
    for (int i = 0; i < CAIFormation::kSlots; ++i) EXPECT_EQ(formation.assigned[i], before.assigned[i]) << c.what;
    if (std::isfinite(c.target.x)) {
      EXPECT_FLOAT_EQ(target.x, c.target.x) << c.what;
    }
  }
}

}  // namespace
