// The static post: its parameters, how it picks its target and aim, the
// shots it may fire, and what it keeps across activations and saves.
#include "script/npc/static_post.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_manager.h"
#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/npc_post_test_support.h"
#include "script/npc/script_fire_requests.h"

namespace {

using Params = std::initializer_list<std::pair<const char*, const char*>>;

TEST_F(NPCPostTest, PostParametersFollowTheirFlagAndKeywordRules) {
  struct Case {
    Params params;
    int32_t fire_mode;
    bool rpg, finite, dont_fire, in_order;
  };
  // The flags are not tests for nonzero: "1" sets UseRPG, FiniteShots and bDontFire, while "2"
  // leaves them off. RandomizePath feeds InOrder inverted, so "0" sets it, and "3" or a missing
  // key does not. FireMode ignores case in both key and value, and an unlisted word gives
  // kUnknownFireMode, not the kFindCover of a missing key.
  const Case cases[] = {
      {{}, CStatic::kFindCover, false, false, false, false},
      {{{"FireMode", "suppress"}}, CStatic::kSuppress, false, false, false, false},
      {{{"firemode", "NOFIRE_TAKECOVER"}}, CStatic::kNoFireTakeCover, false, false, false, false},
      {{{"FireMode", "SNIPE"}}, CStatic::kUnknownFireMode, false, false, false, false},
      {{{"UseRPG", "2"}, {"FiniteShots", "2"}, {"bDontFire", "2"}}, 0, false, false, false, false},
      {{{"UseRPG", "1"}, {"FiniteShots", "1"}, {"bDontFire", "1"}}, 0, true, true, true, false},
      {{{"RandomizePath", "0"}}, 0, false, false, false, true},
      {{{"RandomizePath", "3"}}, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    CStatic* post = ReadBehaviour<CStatic>("post", c.params);
    EXPECT_EQ(post->GetFireMode(), c.fire_mode);
    EXPECT_EQ(post->UsesRPG(), c.rpg);
    EXPECT_EQ(post->FiniteShots(), c.finite);
    EXPECT_EQ(post->DontFire(), c.dont_fire);
    EXPECT_EQ(post->InOrder(), c.in_order);
  }
  // With both delays given, ActivateDelay sets the wait before the post starts (5) and Delay only
  // the wait between repeats (2).
  CStatic* delayed = ReadBehaviour<CStatic>("delayed", {{"ActivateDelay", "5"}, {"Delay", "2"}, {"NumShots", "3"}});
  EXPECT_FLOAT_EQ(delayed->ActivateDelay(), 5.0f);
  EXPECT_FLOAT_EQ(delayed->PostDelay(), 5.0f);
  EXPECT_FLOAT_EQ(delayed->RepeatDelay(), 2.0f);
  EXPECT_EQ(delayed->ShotCount(), 3);
}

TEST_F(NPCPostTest, TheTargetNameSelectsPathPointUnitOrNothing) {
  AddPath("lane", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  AddPath("empty_lane", {});
  AddPoint("window", {5, 0, 5});
  AddSoldier("guard", {0, 0, 0});
  AddSoldier("intruder", {9, 0, 9});
  struct Case {
    const char* target;
    int32_t mode;
  };
  // A path without points counts as no target, just like a name that nothing carries.
  const Case cases[] = {{"lane", CStatic::kTargetPath},
                        {"window", CStatic::kTargetPoint},
                        {"intruder", CStatic::kTargetUnit},
                        {"empty_lane", CStatic::kTargetNone},
                        {"nowhere", CStatic::kTargetNone}};
  for (const Case& c : cases) {
    CStatic* post = ReadBehaviour<CStatic>("post", {{"Unit", "guard"}, {"Target", c.target}});
    // The mode is read after activation, with guard and target already in the level for the name
    // to be looked up.
    post->Activate(true);
    EXPECT_EQ(post->GetTargetMode(), c.mode) << c.target;
    EXPECT_EQ(post->PointCount(), c.mode == CStatic::kTargetPath ? 3 : 0) << c.target;
    // Each case makes a new post for the same guard, so the old one lets him go first.
    post->ReleaseUnit();
  }
}

TEST_F(NPCPostTest, APathInOrderGoesOnWhereItStoppedAfterAReactivation) {
  AddPath("lane", {{1, 0, 4}, {2, 0, 4}, {3, 0, 4}});
  CCore* guard = AddSoldier("guard", {0, 0, 0});
  CStatic* post =
      ReadBehaviour<CStatic>("post", {{"Unit", "guard"}, {"Target", "lane"}, {"RandomizePath", "0"}});
  std::vector<float> aimed;
  // Four activations over three points show both rules: the walk resumes at the next point, and
  // after the third it wraps round to the first.
  for (int activation = 0; activation < 4; ++activation) {
    post->Activate(true);
    Run(0.2f);
    // The points differ only in x, so x alone tells which one was aimed at.
    aimed.push_back(post->LastAim().x);
    Idle(guard);
  }
  EXPECT_EQ(aimed, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(post->Cycles(), 4u);
  // A cycle queues the use of cover at the point given.
  EXPECT_EQ(LastScriptFire().form, 3);
  EXPECT_EQ(LastScriptFire().flags, 0x1Cu);
}

TEST_F(NPCPostTest, FiniteShotsLimitTheCyclesAndEndWithTheOutOfAmmoScript) {
  AddPoint("window", {0, 0, 10});
  struct Case {
    Params params;
    std::vector<int32_t> limits;  // the shot limit of each cycle, in order
  };
  // Without a rocket the three shots go into one cycle with a limit of 3. With one, each cycle
  // fires a single shot, so three shots take three cycles. Zero shots give no cycle at all, and
  // the out-of-ammo script is expected at once.
  const Case cases[] = {
      {{{"FiniteShots", "1"}, {"NumShots", "0"}}, {}},
      {{{"FiniteShots", "1"}, {"NumShots", "3"}}, {3}},
      {{{"FiniteShots", "1"}, {"NumShots", "3"}, {"UseRPG", "1"}, {"Delay", "2"}}, {1, 1, 1}},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string unit = "gunner" + std::to_string(index++);
    CCore* gunner = AddSoldier(unit.c_str(), {0, 0, 0});
    // Each case has its own reload script, named after its gunner, so activations from one case
    // cannot count in another.
    auto* reload = NewBehaviour<CountingBehavior>(("reload" + unit).c_str());
    CStatic* post = ReadBehaviour<CStatic>("post", c.params);
    post->ReadParam("Unit", unit.c_str());
    post->ReadParam("Target", "window");
    post->ReadParam("OutOfAmmo", ("reload" + unit).c_str());
    post->Activate(true);
    std::vector<int32_t> limits;
    uint32_t seen = 0;
    // Twelve steps of a second leave room for three rocket cycles two seconds apart, and for an
    // unwanted fourth to show up.
    for (int i = 0; i < 12; ++i) {
      Run(1.0f);
      // One limit is recorded per step in which the count moved; two cycles within the same second
      // would leave only the later limit.
      if (post->Cycles() != seen) {
        seen = post->Cycles();
        limits.push_back(post->LastShotLimit());
      }
      Idle(gunner);
    }
    // The index has already moved on, so a failure message counts the cases from 1.
    EXPECT_EQ(limits, c.limits) << index;
    // The out-of-ammo script starts once the shots are used up; a post
    // without a rocket keeps its one queued action instead.
    EXPECT_EQ(reload->activations, c.limits.size() == 1 ? 0 : 1) << index;
    // No further cycle waits.
    EXPECT_FALSE(CScriptManager::Get().CancelCallback(post, CStatic::kOnStaticCallback, true)) << index;
    post->ReleaseUnit();
  }
}

TEST_F(NPCPostTest, AnAimAtThePostItselfCastsNoRayAndAPostWithoutAUnitStaysIdle) {
  // The point lies exactly where the sentry stands, so the aim has no direction; normalising a
  // zero length would turn the coordinates into NaN, which the finite checks below would catch.
  AddPoint("own_spot", {4, 0, 4});
  AddSoldier("sentry", {4, 0, 4});
  CStatic* post = ReadBehaviour<CStatic>("post", {{"Unit", "sentry"}, {"Target", "own_spot"}, {"FireMode", "POINTFIRE"}});
  post->Activate(true);
  Run(0.2f);
  ASSERT_EQ(post->Cycles(), 1u);
  const ScriptFireRecord& fired = LastScriptFire();
  EXPECT_EQ(fired.form, 0);
  EXPECT_TRUE(std::isfinite(fired.at.x) && std::isfinite(fired.at.y) && std::isfinite(fired.at.z));
  EXPECT_FLOAT_EQ(fired.at.x, 4.0f);
  EXPECT_FLOAT_EQ(fired.at.z, 4.0f);
  // Only this bit is compared, so the other flags of the shot may change freely.
  EXPECT_EQ(fired.flags & kScriptFirePointGiven, kScriptFirePointGiven);

  CStatic* orphan = ReadBehaviour<CStatic>("orphan", {{"Unit", "nobody"}, {"Target", "own_spot"}});
  orphan->Activate(true);
  Run(1.0f);
  // A count of zero alone would also fit a post still waiting for its turn, so the pending
  // callbacks are checked as well.
  EXPECT_EQ(orphan->Cycles(), 0u);
  EXPECT_EQ(CScriptManager::Get().NextPendingCallbackOf(nullptr, orphan), nullptr);

  // A unit not in the world: its callbacks dropped, nothing scheduled.
  CCore* away = AddSoldier("away", {0, 0, 0});
  // The state is changed before the post activates, since activation is where the unit's presence
  // matters here.
  away->spawn_state = 0;
  CStatic* waiting = ReadBehaviour<CStatic>("waiting", {{"Unit", "away"}, {"Target", "own_spot"}});
  waiting->Activate(true);
  Run(1.0f);
  EXPECT_EQ(waiting->Cycles(), 0u);
  EXPECT_EQ(CScriptManager::Get().NextPendingCallbackOf(nullptr, waiting), nullptr);
}

TEST_F(NPCPostTest, ThePointCursorIsSavedInEightBitsAndTheWalkGoesOnAfterIt) {
  AddPath("lane", {{1, 0, 4}, {2, 0, 4}, {3, 0, 4}});
  AddSoldier("guard", {0, 0, 0});
  CStatic* post = ReadBehaviour<CStatic>("post", {{"Unit", "guard"}, {"Target", "lane"}, {"RandomizePath", "0"}});
  post->Activate(true);
  Run(0.2f);
  ASSERT_EQ(post->PointCursor(), 0);
  uint8_t bytes[64] = {};
  CBitBuffer out(bytes, sizeof bytes, false);
  // Pass 4 writes the values and pass 5 reads them back, so the two calls must stay a pair.
  post->Serialize(out, 4);
  const uint32_t written = out.GetPosition();
  // This post is never activated, so it has not walked the lane itself before the load.
  CStatic* loaded = ReadBehaviour<CStatic>("loaded", {{"Unit", "guard"}, {"Target", "lane"}, {"RandomizePath", "0"}});
  CBitBuffer in(bytes, sizeof bytes, false);
  loaded->Serialize(in, 5);
  // Reading must use exactly as many bits as were written, or whatever follows in the same buffer
  // would be read out of place.
  EXPECT_EQ(in.GetPosition(), written);
  EXPECT_EQ(loaded->PointCursor(), 0);
  EXPECT_EQ(loaded->PathStep(), 1);
}

TEST_F(NPCPostTest, FromLowCoverTheSoldierFirstStepsOntoTheNavigationSpotWhenItIsFarther) {
  // A room whose south edge is a low wall.
  std::vector<uint8_t> bytes;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  // The room is a square of 10 by 10, and only the edge from (0, 0) to (10, 0) is low, at height
  // 0.5.
  ASSERT_TRUE(CompileNavSource("region Room\n  corner 0 0 flags 0x40 height 0.5\n  corner 10 0\n"
                               "  corner 10 10\n  corner 0 10\nend\n",
                               "post", &bytes, &outlines, &error))
      << error;
  CNavWorld::Reset(CNavWorld::Get());
  ASSERT_EQ(CNavWorld::Get()->LoadCellFileFromMemory(bytes.data(), bytes.size()), CNavWorld::kLoaded);
  CNavWorld::BuildLevelData(CNavWorld::Get());
  AddPoint("field", {5, 0, 30});
  // One soldier stands 1 from the low edge, the other in the middle, 5 from each side.
  const Vector3 spots[] = {{5, 0, 1.0f}, {5, 0, 5}};
  int index = 0;
  for (const Vector3& spot : spots) {
    const std::string unit = "low" + std::to_string(index++);
    CCore* soldier = AddSoldier(unit.c_str(), spot);
    CAIActor* actor = soldier->GetAIActor();
    // The expected spot comes from the same region adjustment, not from fixed numbers, and a walk
    // is due only if it lies beyond 0.25 of the body.
    Vector3 expected = actor->GetBodyPosition();
    AIAdjustPositionToRegion(expected, nullptr);
    const bool walks = !AIIsWithinReach(actor->GetBodyPosition(), expected, 0.25f);
    CStatic* post = ReadBehaviour<CStatic>(("post" + unit).c_str(), {{"Unit", unit.c_str()}, {"Target", "field"}, {"FireMode", "LOWCOVER"}});
    post->Activate(true);
    Run(0.2f);
    ASSERT_EQ(post->Cycles(), 1u) << unit;
    CAIAction* path = FindSoldierPathAction(actor);
    EXPECT_EQ(path != nullptr, walks) << unit;
    if (path != nullptr) {
      const Vector3& to = static_cast<CAISoldierPathAction*>(path)->GetRequest().destination;
      EXPECT_FLOAT_EQ(to.x, expected.x) << unit;
      EXPECT_FLOAT_EQ(to.z, expected.z) << unit;
    }
    // The fire from low cover is from the spot.
    const ScriptFireRecord& fired = LastScriptFire();
    EXPECT_EQ(fired.form, 2) << unit;
    // The shot starts at the adjusted spot in both cases, whether or not the soldier had to walk
    // there.
    EXPECT_FLOAT_EQ(fired.from.x, expected.x) << unit;
    EXPECT_FLOAT_EQ(fired.from.z, expected.z) << unit;
    Idle(soldier);
    post->ReleaseUnit();
  }
  // The soldier by the low wall is the one that walks.
  {
    // The loop takes its expectation from the navigation code, so it would also pass if nobody
    // walked. This pins down that the spot by the wall really needs a walk.
    Vector3 near_wall{5, 0, 1.0f};
    AIAdjustPositionToRegion(near_wall, nullptr);
    EXPECT_FALSE(AIIsWithinReach(Vector3{5, 0, 1.0f}, near_wall, 0.25f));
  }
  // The navigation world is shared, so the room is removed before another test runs.
  CNavWorld::Reset(CNavWorld::Get());
}

}  // namespace
