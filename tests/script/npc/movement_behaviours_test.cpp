// The movement behaviours: their parameters and run types, a walk along a
// path point by point and in one go, the run-and-fire clips, the threat
// that is gone before the walker fires, and the saved point index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/serial/bit_buffer.h"
#include "script/npc/move_along_path.h"
#include "script/npc/move_and_fire.h"
#include "script/npc/named_point_moves.h"
#include "script/npc/npc_post_test_support.h"
#include "script/npc/run_types.h"

namespace {

using Params = std::initializer_list<std::pair<const char*, const char*>>;

TEST_F(NPCPostTest, WalkerParametersFollowTheirTables) {
  struct Case {
    Params params;
    int32_t fire_mode, run_type;
    bool reacts;
  };
  const Case cases[] = {
      {{{"FireMode", "NOFIRE"}, {"RunType", "SPRINT"}}, 0, 0, false},
      {{{"FireMode", "suppress"}, {"RunType", "move_rsh_sight"}}, 3, 12, false},
      {{{"RunType", "MOVE_RUN"}, {"Reaction", "2"}}, 0, 1, true},
      // The run-and-fire words belong to the move-and-fire table only.
      {{{"RunType", "FAST_ENGAGE_LEFT"}, {"Reaction", "0"}}, 0, 0, false},
  };
  for (const Case& c : cases) {
    CMoveAlongPath* walker = ReadBehaviour<CMoveAlongPath>("walker", c.params);
    EXPECT_EQ(walker->GetFireMode(), c.fire_mode);
    EXPECT_EQ(walker->RunType(), c.run_type);
    EXPECT_EQ(walker->Reacts(), c.reacts);
  }
  // Only 1 makes the move-and-fire react.
  EXPECT_FALSE(ReadBehaviour<CMoveAndFire>("mover", {{"Reaction", "2"}})->Reacts());
  EXPECT_TRUE(ReadBehaviour<CMoveAndFire>("mover", {{"Reaction", "1"}})->Reacts());
  // Texts are cut to their fields.
  const std::string long_text(120, 'a');
  EXPECT_EQ(std::strlen(ReadBehaviour<CMoveAlongPath>("w", {{"Animation", long_text.c_str()}})->Animation()), 31u);
  EXPECT_EQ(std::strlen(ReadBehaviour<CMoveToPoint>("m", {{"Animation", long_text.c_str()}})->Animation()), 79u);
  EXPECT_STREQ(ReadBehaviour<CMoveToPoint>("m", {})->PrefixAnimation(), "none");
}

TEST_F(NPCPostTest, RunAndFireWordsSetTheClipAndItsPlaysCoverTheDistance) {
  struct Case {
    const char* run_type;
    const char* clip;
    float distance;
    int32_t plays;
  };
  const Case cases[] = {
      {"FAST_ENGAGE_LEFT", "sld_runCoverFire_fast_W", 7.0f, 3},
      {"fast_engage_right", "sld_runCoverFire_fast_E", 3.0f, 1},
      {"SLOW_ENGAGE_LEFT", "sld_runCoverFire_slow_W", 3.0f, 2},
      {"SLOW_ENGAGE_RIGHT", "sld_runCoverFire_slow_E", 3.0f, 2},
  };
  for (const Case& c : cases) {
    CMoveAndFire* mover = ReadBehaviour<CMoveAndFire>("mover", {{"RunType", c.run_type}});
    EXPECT_EQ(mover->Clip(), CrcString(0, c.clip)) << c.run_type;
    EXPECT_TRUE(mover->ClipMove());
    EXPECT_EQ(CountClipPlays(c.distance, mover->ClipStride()), c.plays) << c.run_type;
    // A later ordinary word changes the run type and keeps the clip.
    mover->ReadParam("RunType", "MOVE_RUN");
    EXPECT_EQ(mover->RunType(), 1);
    EXPECT_TRUE(mover->ClipMove());
  }
  EXPECT_EQ(CountClipPlays(0.0f, 3.12725f), 0);

  // On the program's path: a unit 7 away from its point plays the clip three
  // times.
  AddPoint("ditch", {7, 0, 0});
  AddSoldier("runner", {0, 0, 0});
  CMoveAndFire* mover =
      ReadBehaviour<CMoveAndFire>("rush", {{"Unit", "runner"}, {"Locator", "ditch"}, {"RunType", "FAST_ENGAGE_LEFT"}});
  mover->Activate(true);
  Run(0.2f);
  EXPECT_EQ(mover->ClipPlays(), 3);
}

TEST_F(NPCPostTest, AWalkPointByPointWithoutLoopVisitsEachPointThenFinishes) {
  AddPath("beat", {{2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
  CCore* walker_core = AddSoldier("patrol", {0, 0, 0});
  auto* after = NewBehaviour<CountingBehavior>("after_patrol");
  CMoveAlongPath* walker = ReadBehaviour<CMoveAlongPath>(
      "walk", {{"Unit", "patrol"}, {"Path", "beat"}, {"TimeDelay", "2"}, {"Loop", "0"}, {"FinishedScript", "after_patrol"}});
  walker->Activate(true);
  std::vector<int32_t> visited;
  for (int i = 0; i < 3; ++i) {
    Run(0.2f);
    ASSERT_EQ(walker->PointIndex(), i);
    visited.push_back(walker->PointIndex());
    // The unit arrives and becomes idle; the pause at the point follows.
    units_.back()->SetPosition(Vector3{2.0f * static_cast<float>(i + 1), 0, 0});
    Idle(walker_core);
    Run(0.3f);
    EXPECT_FALSE(walker->Finished());
    Run(2.5f);
  }
  EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(walker->Finished());
  EXPECT_EQ(walker->MovesQueued(), 3u);
  Run(1.5f);
  EXPECT_EQ(after->activations, 1);
}

TEST_F(NPCPostTest, AWholePathAndAPathWithoutPointsFinishWithoutLoopingOrReadingPastTheEnd) {
  AddPath("road", {{3, 0, 0}, {6, 0, 0}});
  AddPath("nothing", {});
  AddSoldier("runner", {0, 0, 0});
  AddSoldier("stayer", {9, 0, 9});
  CMoveAlongPath* whole =
      ReadBehaviour<CMoveAlongPath>("whole", {{"Unit", "runner"}, {"Path", "road"}, {"Loop", "1"}});
  CMoveAlongPath* empty =
      ReadBehaviour<CMoveAlongPath>("empty", {{"Unit", "stayer"}, {"Path", "nothing"}, {"Loop", "1"}, {"TimeDelay", "1"}});
  whole->Activate(true);
  empty->Activate(true);
  Run(0.2f);
  EXPECT_EQ(whole->MovesQueued(), 1u);
  EXPECT_FALSE(whole->Finished());
  EXPECT_EQ(empty->MovesQueued(), 0u);
  EXPECT_TRUE(empty->Finished());
  // Within 1.0 of the last point: the whole path is done, loop or not.
  units_[0]->SetPosition(Vector3{6.5f, 0, 0});
  Run(0.3f);
  EXPECT_TRUE(whole->Finished());
}

TEST_F(NPCPostTest, AThreatGoneBeforeTheWalkerFiresIsNotFiredAt) {
  AddPath("beat", {{2, 0, 0}, {4, 0, 0}});
  AddSoldier("patrol", {0, 0, 0});
  CMoveAlongPath* walker =
      ReadBehaviour<CMoveAlongPath>("walk", {{"Unit", "patrol"}, {"Path", "beat"}, {"TimeDelay", "1"}});
  walker->Activate(true);
  Run(0.2f);
  // Called with no trigger firing: no threat core, no fire.
  walker->OnSeeThreat();
  EXPECT_EQ(walker->ShotsQueued(), 0u);
  EXPECT_EQ(LastScriptFire().queued, 0u);
}

TEST_F(NPCPostTest, TheWalkersPointIndexIsSavedInEightBitsAndAStrayIndexStartsOver) {
  AddPath("beat", {{2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
  AddSoldier("patrol", {0, 0, 0});
  CMoveAlongPath* walker =
      ReadBehaviour<CMoveAlongPath>("walk", {{"Unit", "patrol"}, {"Path", "beat"}, {"TimeDelay", "1"}});
  walker->Activate(true);
  Run(0.2f);
  ASSERT_EQ(walker->PointIndex(), 0);
  struct Case {
    uint8_t saved;
    int32_t loaded;
  };
  const Case cases[] = {{0, 0}, {2, 2}, {3, -1}, {255, -1}};
  for (const Case& c : cases) {
    uint8_t bytes[64] = {};
    CBitBuffer out(bytes, sizeof bytes, false);
    walker->Serialize(out, 4);
    // The index is the last byte written.
    const uint32_t end = out.GetPosition();
    CBitBuffer patch(bytes, sizeof bytes, false);
    patch.SetPosition(end - 8);
    patch.WriteBits(c.saved, 8);
    CMoveAlongPath* loaded =
        ReadBehaviour<CMoveAlongPath>("loaded", {{"Unit", "patrol"}, {"Path", "beat"}, {"TimeDelay", "1"}});
    CBitBuffer in(bytes, sizeof bytes, false);
    loaded->Serialize(in, 5);
    EXPECT_EQ(in.GetPosition(), end);
    EXPECT_EQ(loaded->PointIndex(), c.loaded) << int{c.saved};
  }
}

TEST_F(NPCPostTest, MoveToPointStartsItsScriptOnlyWhenItStaysActive) {
  AddPoint("door", {3, 0, 3});
  CCore* porter = AddSoldier("porter", {0, 0, 0});
  // Each step the porter finishes what it was given.
  const auto work = [porter](int steps) {
    for (int i = 0; i < steps; ++i) {
      Step(0.1f);
      Idle(porter);
    }
  };
  auto* next = NewBehaviour<CountingBehavior>("next_job");
  CMoveToPoint* stays = ReadBehaviour<CMoveToPoint>(
      "stays", {{"Unit", "porter"}, {"PointName", "door"}, {"Script", "next_job"}, {"StayActiveOnDestination", "1"}});
  stays->Activate(true);
  work(8);
  EXPECT_EQ(next->activations, 1);
  CMoveToPoint* leaves = ReadBehaviour<CMoveToPoint>(
      "leaves", {{"Unit", "porter"}, {"PointName", "door"}, {"Script", "next_job"}, {"StayActiveOnDestination", "2"}});
  leaves->Activate(true);
  work(8);
  EXPECT_EQ(next->activations, 1);
  // A point name that finds nothing looks no script up.
  CTeleport* lost = ReadBehaviour<CTeleport>("lost", {{"Unit", "porter"}, {"PointName", "nowhere"}, {"Script", "next_job"}});
  lost->Activate(true);
  work(8);
  EXPECT_EQ(lost->ScriptIdToStart(), -1);
  EXPECT_EQ(lost->Teleports(), 0u);
}

}  // namespace
