// The stair drill's lifetime on "outpost": the front end entered while
// Alpha climbs with the stair region held, then the level again, twice over.
// Nothing of the drill survives a return to the front end: no action in the
// table, no team holding the stairs and no portal cover counted in the next
// load; there the same order climbs and reserves the stairs again. Run under
// the address sanitiser with the rest of the tests, so a pointer the level
// kept past its end shows.
#include <gtest/gtest.h>

#include "ai/actions/sample_stair_drill.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"

namespace {

using PortalStairsLifetimeTest = SampleStairDrillTest;

TEST_F(PortalStairsLifetimeTest, LeavingMidClimbLeavesNoReservationCountOrActionForTheNextLoad) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CAITeam* team = OrderAlphaOntoTheStairs(false);
    ASSERT_NE(team, nullptr);
    CAITeamClimbStairsAction* climb = RunUntilTheStairsAreHeld(team, 1500);
    ASSERT_NE(climb, nullptr) << LogText();
    ASSERT_NE(climb->stair_cell, nullptr);
    const uint32_t stair_id = climb->stair_cell->Id();
    EXPECT_EQ(CNavWorld::Get()->GetHolder(climb->stair_cell->Region()), team->GetFireTeam());
    EXPECT_EQ(team->portal_count, 1);
    EXPECT_GT(CAIActionManager::Get().UsedSlotCount(), 0);
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    // The next load starts clean: nobody holds the stairs, nothing is
    // counted, no cover or climb runs.
    EnterGame("outpost");
    CAITeam* again = CAIManager::Get().FindTeamByName(kAlpha);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->portal_count, 0);
    EXPECT_EQ(Cover(again), nullptr);
    EXPECT_EQ(Climb(again), nullptr);
    const CNavCell* stair_cell = CNavWorld::FindCellById(CNavWorld::Get(), stair_id);
    ASSERT_NE(stair_cell, nullptr);
    EXPECT_EQ(CNavWorld::Get()->GetHolder(stair_cell->Region()), nullptr);
    ReturnToShell();
  }
  Quit();
}

}  // namespace
