// A group member's own constraints on the place it takes cover at, on the
// sample level "outpost": a patrol member behind the yard's sandbags, covered from
// a threat in the field to the south, is no longer covered there once a
// threat to the north sees the place, and a take-cover order whose mask asks
// for cover from every known threat then finds no spot along the wall.
#include <gtest/gtest.h>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/take_cover_request.h"
#include "ai/ai_soldier.h"
#include "ai/threat_list.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "world/world_services.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"

namespace {

class TakeCoverConstraintSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static void Remember(CAISoldier* soldier, CAIActor* threat) {
    CAIThreatEntry entry;
    entry.Init(soldier->core, threat->core);
    entry.lost_timer = 5.0f;
    entry.flags = kThreatHidden;
    soldier->threat_list.Add(entry);
  }
  CAISoldierTakeCoverAction* TakeCover(CAISoldier* soldier, const Vector3& threat, uint32_t mask) {
    Vector3 at = threat;
    CAISoldierTakeCoverActionRequest request(soldier, CAISearchRegion::Circle(10.0f), 0, nullptr, nullptr,
                                             CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 0, nullptr, nullptr,
                                             0, 0, &at, CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, mask);
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(request);
    return dynamic_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
  }
};

TEST_F(TakeCoverConstraintSampleLevelTest, AMemberCoveredOnlyFromTheSouthMayNotStayWhenItsMaskAsksForFullCover) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  // The Axis patrol comes in at the gate once the alarm is raised; its
  // members run group-member scripts.
  ASSERT_TRUE(ExecuteConsoleCommand(
      "Spawn.Encounter axis_wave Group=AxisGroup MinValue=3 MaxValue=5 PoolSize=2 Delay=1 Priority=1 "
      "AreaActivator=outpost_alarm PoolAtVornTrigger=axis_pool_empty GenericString=north_gate"));
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set outpost_alarm"));
  CCore* patrol = CSpawnManager::Get().FindCore(CrcStringConst("enemy_2"));
  ASSERT_NE(patrol, nullptr);
  for (int i = 0; i < 300 && patrol->spawn_state != kCoreInWorld; ++i) Frame(33);
  ASSERT_EQ(patrol->spawn_state, kCoreInWorld);
  auto* guard = dynamic_cast<CAISoldier*>(patrol->GetAIActor());
  ASSERT_NE(guard, nullptr);
  const CGroupMemberScript* member = patrol->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  CAISoldier* south = team->FindMemberBySlot(1, false);
  CAISoldier* north = team->FindMemberBySlot(2, false);
  ASSERT_NE(south, nullptr);
  ASSERT_NE(north, nullptr);
  QuietenSenses(team);
  guard->threat_list.Clear();
  guard->threat_list.sensing_flags = 0;
  const Vector3 place{-6.0f, 0.0f, -7.2f};
  const Vector3 field{-6.0f, 0.0f, -27.0f};
  PlaceSampleSoldier(guard, place);
  PlaceSampleSoldier(south, field);
  PlaceSampleSoldier(north, Vector3{-6.0f, 0.0f, 2.0f});
  Frame(33);
  guard->threat_list.Clear();
  Remember(guard, south);
  const Vector3 at = guard->GetBodyPosition();

  // Covered from the one threat it knows; with no mask it stays.
  EXPECT_TRUE(member->CheckPoint(at, 0x01u));
  EXPECT_TRUE(member->IsPositionAllowed(at, 0x10u));  // hidden from its target
  EXPECT_TRUE(member->CheckPoint(at, 0x00u));
  CAISoldierTakeCoverAction* stays = TakeCover(guard, field, 0);
  ASSERT_NE(stays, nullptr);
  EXPECT_EQ(stays->state & CAISoldierTakeCoverAction::kMustMove, 0u);
  EXPECT_NE(stays->state & CAISoldierTakeCoverAction::kCoverFound, 0u);
  stays->Finish(0);

  // A threat to the north sees the place: not covered from every threat,
  // though the sandbags still cover it from the field.
  Remember(guard, north);
  EXPECT_FALSE(member->CheckPoint(at, 0x01u));
  EXPECT_TRUE(member->CheckPoint(at, 0x04u | 0x40u | 0x80u));
  // Nor is the place a free destination: an enemy sees it.
  EXPECT_FALSE(member->CheckPoint(at, 0x02u));
  CAISoldierTakeCoverAction* unmasked = TakeCover(guard, field, 0);
  ASSERT_NE(unmasked, nullptr);
  EXPECT_EQ(unmasked->state & CAISoldierTakeCoverAction::kMustMove, 0u);
  unmasked->Finish(0);
  // With the mask it does not stay, and no spot along the wall passes: the
  // search fails and nothing is queued.
  EXPECT_EQ(TakeCover(guard, field, 0x01u), nullptr);
  // Asking only for a move within its guts, it stays.
  CAISoldierTakeCoverAction* free = TakeCover(guard, field, 0x04u);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->state & CAISoldierTakeCoverAction::kMustMove, 0u);
  free->Finish(0);
}

}  // namespace
