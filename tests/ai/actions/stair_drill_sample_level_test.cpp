// The stair drill on "outpost" with two teams: while Alpha's climb holds the
// stair region, Bravo, ordered onto the same opening from the foot of the
// stairs, finds the stairs held: its climb ends interrupted, which ends its
// cover of the opening interrupted with its portal count back at 0, and
// Alpha keeps its claim and climbs on. And the breach clips of the level's
// soldier set: a point man breaching into a room strikes, through his
// clip's strike event, the enemy who stands in the room ahead of him.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/actions/sample_stair_drill.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "characters/soldier.h"
#include "rules/side_relations.h"

namespace {

constexpr uint32_t kBravo = CrcStringConst("Bravo");

using StairDrillSampleLevelTest = SampleStairDrillTest;

TEST_F(StairDrillSampleLevelTest, ASecondTeamFindsTheStairsHeldAndItsClimbAndCoverEndInterrupted) {
  CAITeam* alpha = OrderAlphaOntoTheStairs();
  ASSERT_NE(alpha, nullptr) << LogText();
  CAITeam* bravo = CAIManager::Get().FindTeamByName(kBravo);
  ASSERT_NE(bravo, nullptr);
  CAITeamClimbStairsAction* climb = RunUntilTheStairsAreHeld(alpha, 1500);
  ASSERT_NE(climb, nullptr) << LogText();
  const CNavRegion* stairs = climb->stair_cell->Region();
  ASSERT_EQ(CNavWorld::Get()->GetHolder(stairs), alpha->GetFireTeam());
  // Bravo stands in the field a few metres short of the opening.
  ASSERT_TRUE(ExecuteConsoleCommand("AI.SelfPreservation Bravo off"));
  float z = -17.5f;
  bravo->ForEachMemberSoldier([&z](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{15.0f, 0.0f, z});
    z += 1.0f;
  });
  Frame(33);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Portal Bravo 19.5 0 -16"));
  CAITeamCoverPortalAction* cover = nullptr;
  for (int frame = 0; frame < 30 && cover == nullptr; ++frame) {
    Frame(33);
    cover = Cover(bravo);
  }
  ASSERT_NE(cover, nullptr) << LogText();
  ASSERT_TRUE(RunUntilTheCoverEnds(bravo, 300)) << LogText();
  char held[96];
  std::snprintf(held, sizeof held, "stairs: team %08X finds region %u held by team %08X",
                bravo->GetFireTeam()->name_hash, stairs->GetId(), alpha->GetFireTeam()->name_hash);
  EXPECT_TRUE(Logged(held)) << LogText();
  char ended[96];
  std::snprintf(ended, sizeof ended, "portal: team %08X ends its cover, interrupted (portal count 0)",
                bravo->GetFireTeam()->name_hash);
  EXPECT_TRUE(Logged(ended)) << LogText();
  EXPECT_EQ(bravo->GetFireTeam()->portal_count, 0);
  // Alpha still holds the stairs and still covers the opening.
  EXPECT_EQ(CNavWorld::Get()->GetHolder(stairs), alpha->GetFireTeam());
  EXPECT_NE(Cover(alpha), nullptr);
  ASSERT_TRUE(RunUntilTheCoverEnds(alpha, 1500)) << LogText();
  EXPECT_EQ(CNavWorld::Get()->GetHolder(stairs), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(StairDrillSampleLevelTest, ABreachClipStrikesTheEnemyAheadInTheRoomThroughItsStrikeEvent) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* point_man = AlphaMember(3);
  CAISoldier* enemy = FindSampleGuard();
  ASSERT_NE(point_man, nullptr);
  ASSERT_NE(enemy, nullptr);
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kAlpha);
  QuietenSenses(alpha);
  enemy->threat_list.sensing_flags = 0;
  // Both in the west room, the enemy four metres ahead of the point man.
  PlaceSampleSoldier(point_man, Vector3{-6.0f, 0.0f, 6.0f});
  PlaceSampleSoldier(enemy, Vector3{-6.0f, 0.0f, 10.0f});
  Frame(33);
  CAIThreatEntry entry;
  entry.Init(point_man->core, enemy->core);
  point_man->threat_list.Add(entry);
  CSoldier* character = point_man->SoldierCharacter();
  ASSERT_NE(character, nullptr);
  const int32_t lethal = CSideRelations::Get().GetLethalWoundLevel(enemy);
  ASSERT_LT(enemy->health_state, lethal);
  log_.clear();
  character->SetStairsState(1);
  const Vector3 ahead{0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(character->PlayStairsBreach(Vector3{-6.0f, 0.0f, 6.0f}, ahead, false));
  character->SetAimDirection(ahead);
  // The clip's strike comes halfway through its 1.2 seconds.
  for (int frame = 0; frame < 45 && enemy->health_state < lethal; ++frame) Frame(33);
  EXPECT_TRUE(Logged("breaches the stairs up (right)")) << LogText();
  char struck[64];
  std::snprintf(struck, sizeof struck, "soldier %08X strikes %08X on the stairs", point_man->name_hash,
                enemy->name_hash);
  EXPECT_TRUE(Logged(struck)) << LogText();
  EXPECT_GE(enemy->health_state, lethal);
  ReturnToShell();
  Quit();
}

}  // namespace
