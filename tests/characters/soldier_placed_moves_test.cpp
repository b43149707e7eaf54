// The soldier's placed moves on the sample level "outpost": the recovery
// into the recover pose (turns on the spot, sideways steps mixed by the
// distance to the point, the soldier placed on the ground there), the breach
// of a staircase and the hold clip by name.
#include <gtest/gtest.h>

#include <cmath>

#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/animation/anim_store.h"
#include "characters/soldier.h"
#include "sample_soldier_named.h"
#include "characters/soldier_pose_graph.h"
#include "world/world_services.h"

namespace {

class SoldierPlacedMovesTest : public SampleLevelLogTest {
 protected:
  static CSoldier* Named(const char* name) { return SampleSoldierNamed(name); }
  static const TrackRt* Clip(CSoldier* s, const char* name) { return s->FindClip(CrcString(0, name)).track; }
  // A point `distance` to the soldier's side, on the ground it stands on.
  static Vector3 Beside(const CSoldier* s, float distance) {
    const Vector3& p = s->Position();
    return Vector3{p.x + distance, p.y, p.z};
  }
};

TEST(SoldierRecoverStepsTest, TheDistanceToThePointChoosesTheStepPairAndTheirMix) {
  struct Case {
    float distance;
    int32_t first;
    float mix;
  };
  // d = distance x 0.7071136; x = d - the pair's start; mix = x x 4.1666667
  // within 0..1.
  const Case cases[] = {
      {0.6f, 0, 0.7678f},  // d 0.4243, x 0.1843
      {0.2f, 0, 0.0f},     // d 0.1414, x below 0
      {0.0f, 0, 0.0f},
      {0.8f, 1, 0.3571f},  // d 0.5657, x 0.0857
      {1.2f, 2, 0.5355f},  // d 0.8485, x 0.1285
      {1.5f, 3, 0.4195f},  // d 1.0607, x 0.1007
      {4.0f, 3, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const CSoldier::RecoverSteps steps = CSoldier::RecoverStepsFor(c.distance);
    EXPECT_EQ(steps.first, c.first);
    EXPECT_NEAR(steps.mix, c.mix, 2e-4f);
  }
  // A distance that is not a number mixes nothing.
  EXPECT_EQ(CSoldier::RecoverStepsFor(std::nanf("")).mix, 0.0f);
}

TEST_F(SoldierPlacedMovesTest, ARecoveryStepsSidewaysToThePointOrTurnsOnTheSpotIntoTheRecoverPose) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_a");
  ASSERT_NE(s, nullptr);
  const Vector3 facing{1.0f, 0.0f, 0.0f};
  // Steps to the right: at 0.6 the first two steps mixed 0.768.
  const Vector3 point = Beside(s, 0.6f);
  ASSERT_TRUE(s->PlayRecover(2, point, facing));
  const CAnimCommand* front = s->QueueHead();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->kind, anim_kind::kAction);
  EXPECT_EQ(front->id, 22);
  EXPECT_EQ(front->clip, Clip(s, "sld1_adjRT_1_toRec_S"));
  EXPECT_EQ(front->mix_clip, Clip(s, "sld1_adjRT_2_toRec_S"));
  EXPECT_NEAR(front->mix, 0.768f, 1e-3f);
  EXPECT_FLOAT_EQ(front->blend_in, 1.0f);
  // Placed on the ground at the point, facing along the direction; the
  // recover pose's idle follows.
  EXPECT_FLOAT_EQ(s->Position().x, point.x);
  EXPECT_FLOAT_EQ(s->Position().z, point.z);
  EXPECT_NEAR(s->Position().y, point.y, 0.05f);
  EXPECT_NEAR(s->Heading(), 1.5707964f, 1e-5f);
  ASSERT_NE(front->next, nullptr);
  EXPECT_EQ(s->QueueTail()->clip, Clip(s, "sld1_Rec_S_Idle"));
  EXPECT_TRUE(s->Pose() == 22 || s->PendingPose() == 22);
  EXPECT_GE(Logged("recovers (row 2)"), 1u);
  // At 0.2 the first step alone (mix 0).
  ASSERT_TRUE(s->PlayRecover(2, Beside(s, 0.2f), facing));
  EXPECT_EQ(s->QueueHead()->clip, Clip(s, "sld1_adjRT_1_toRec_S"));
  EXPECT_EQ(s->QueueHead()->mix, 0.0f);
  // A turn from kneeling mixes its pair by the soldier's alternate weight.
  s->SetAlternateWeight(0.25f);
  const Vector3 before = s->Position();
  ASSERT_TRUE(s->PlayRecover(0, Vector3{100.0f, 0.0f, 100.0f}, facing));
  EXPECT_EQ(s->QueueHead()->clip, Clip(s, "sld1_knl_toRec_S_Lf"));
  EXPECT_EQ(s->QueueHead()->mix_clip, Clip(s, "sld1_knlRt_60_toRec_S_Lf"));
  EXPECT_FLOAT_EQ(s->QueueHead()->mix, 0.25f);
  // A turn does not move the soldier.
  EXPECT_EQ(s->Position().x, before.x);
  // The set has no leftward steps; rows outside 0..3 are refused.
  EXPECT_FALSE(s->PlayRecover(3, Beside(s, 0.6f), facing));
  EXPECT_FALSE(s->PlayRecover(4, Beside(s, 0.6f), facing));
  EXPECT_FALSE(s->PlayRecover(-1, Beside(s, 0.6f), facing));
  // Not while moving, nor when down.
  s->ClearAnimationQueue();
  s->QueueAnimation(anim_kind::kMoveCycle, -1, 0.0f, 0.0f, s->FindClip(CrcStringConst("sld1_std_idle0")), 0.0f, 1.0f,
                    1.0f, ClipHandle{});
  EXPECT_FALSE(s->PlayRecover(1, point, facing));
  EXPECT_EQ(s->QueueHead()->kind, anim_kind::kMoveCycle);
  s->SetIdlePose();
  CSoldier* e = Named("enemy_1");
  ASSERT_NE(e, nullptr);
  e->SetHealthState(2);
  EXPECT_FALSE(e->PlayRecover(0, point, facing));
  // The moves play out on the soldiers' own frames.
  ASSERT_TRUE(s->PlayRecover(2, Beside(s, 0.6f), facing));
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(s->QueueHead()->clip, Clip(s, "sld1_Rec_S_Idle"));
}

TEST_F(SoldierPlacedMovesTest, AStairsBreachNeedsTheStairsAndItsClipAndPlaysAtThePoint) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_b");
  ASSERT_NE(s, nullptr);
  const Vector3 point = Beside(s, 1.0f);
  const Vector3 facing{0.0f, 0.0f, -1.0f};
  // Off the stairs: nothing.
  ASSERT_EQ(s->StairsState(), 0);
  EXPECT_FALSE(s->PlayStairsBreach(point, facing, true));
  // The way the stairs go and the side pick the clip.
  struct Case {
    int stairs;
    bool left;
    const char* clip;
    const char* logged;
  };
  for (const Case& c : {Case{1, true, "sld1_stairs_breachUPLeft", "breaches the stairs up (left)"},
                        Case{1, false, "sld1_stairs_breachUPRight", "breaches the stairs up (right)"},
                        Case{2, true, "sld1_stairs_breachDOWNLeft", "breaches the stairs down (left)"},
                        Case{2, false, "sld1_stairs_breachDOWNRight", "breaches the stairs down (right)"}}) {
    SCOPED_TRACE(c.clip);
    s->SetStairsState(c.stairs);
    ASSERT_TRUE(s->PlayStairsBreach(point, facing, c.left));
    EXPECT_EQ(s->QueueHead()->kind, anim_kind::kAction);
    EXPECT_EQ(s->QueueHead()->clip, Clip(s, c.clip));
    EXPECT_FLOAT_EQ(s->Position().x, point.x);
    EXPECT_NEAR(std::fabs(s->Heading()), 3.1415927f, 1e-5f);
    EXPECT_TRUE(s->Pose() == 3 || s->PendingPose() == 3);
    EXPECT_GE(Logged(c.logged), 1u);
  }
  ReturnToShell();
  // The range's soldiers have no breach clips: nothing plays and the
  // soldier stays where he stands.
  EnterGame("range");
  CSoldier* r = nullptr;
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (r == nullptr && human->IsType(kTypeCSoldier)) r = static_cast<CSoldier*>(human);
  ASSERT_NE(r, nullptr);
  r->SetStairsState(1);
  const Vector3 before = r->Position();
  EXPECT_FALSE(r->PlayStairsBreach(Beside(r, 1.0f), facing, true));
  EXPECT_EQ(r->Position().x, before.x);
  EXPECT_EQ(r->Position().z, before.z);
}

TEST_F(SoldierPlacedMovesTest, TheHoldClipByNameComesFromTheSoldiersSetOrTheFallbackSet) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_c");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->SetHoldClip(CrcStringConst("sld1_Rec_S_Idle"), 0));
  EXPECT_EQ(s->HoldClip().track, Clip(s, "sld1_Rec_S_Idle"));
  EXPECT_TRUE(s->SetHoldClip(0, 0));
  EXPECT_TRUE(s->HoldClip().IsNull());
  // Not in the soldier's set, no fallback: none.
  EXPECT_FALSE(s->SetHoldClip(CrcStringConst("no_such_clip"), 0));
  EXPECT_TRUE(s->HoldClip().IsNull());
  // The fallback set's name is kept even when it lacks the clip.
  const uint32_t civilian = CrcStringConst("civilian");
  ASSERT_NE(FindAnimSet(civilian), nullptr);
  EXPECT_FALSE(s->SetHoldClip(CrcStringConst("no_such_clip"), civilian));
  EXPECT_EQ(s->SceneSetHash(), civilian);
  const AnimSet* set = FindAnimSet(civilian);
  ASSERT_GT(set->track_count, 0);
  const uint32_t civilianClip = set->tracks[0].id;
  ASSERT_TRUE(s->FindClip(civilianClip).IsNull() || s->FindClip(civilianClip).track == &set->tracks[0]);
  EXPECT_TRUE(s->SetHoldClip(civilianClip, civilian));
  EXPECT_EQ(s->HoldClip().track, &set->tracks[0]);
}

}  // namespace
