// The soldier pose graph, pose changes, locomotion planning and the clock
// of the animation update, on a "soldier" set that holds every clip the
// graph names (still clips; the moving ones travel): the cells and names,
// the walks between poses, the radio clips by side, the turn variants, the
// start and stop directions, the short and long paths and the bad data.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ai/ai_soldier.h"
#include "anim_test_sets.h"
#include "characters/character_services.h"
#include "characters/soldier.h"
#include "characters/soldier_pose_data.h"
#include "core/serial/bit_buffer.h"
#include "rules/side_relations.h"

namespace {

using namespace soldier_graph;

constexpr float kPiF = 3.1415927f;

// Clip text for every clip the graph names: still clips of 1.0, except the
// moving ones whose root (bone 1, "hips") travels forward.
std::string GraphClips(const std::set<std::string>& leaveOut = {}) {
  std::set<std::string> names;
  const soldier_pose_data::ClipList* lists[] = {
      &soldier_pose_data::kTransitionsList,     &soldier_pose_data::kAlternatesList,
      &soldier_pose_data::kLocomotionStartList, &soldier_pose_data::kLocomotionStopList,
      &soldier_pose_data::kLocomotionCycleList, &soldier_pose_data::kAdjustStepList,
      &soldier_pose_data::kWeaponActionList,    &soldier_pose_data::kHitIdleList,
      &soldier_pose_data::kAimHeadPoseList,     &soldier_pose_data::kAimWeaponPoseList,
      &soldier_pose_data::kIndexedActionList,   &soldier_pose_data::kSignMovingList,
      &soldier_pose_data::kHitMovingList};
  for (const auto* list : lists) {
    for (int32_t i = 0; i < list->count; ++i) names.insert(list->entries[i].name);
  }
  std::string text;
  for (const std::string& name : names) {
    if (leaveOut.count(name) != 0) continue;
    text += "clip " + name + " 1.0 2\n";
    if (name.find("_trav_half") != std::string::npos) text += "move hips z 0 0.7\n";
    if (name.find("toWlk") != std::string::npos || name.find("toRun") != std::string::npos)
      text += "move hips z 0 0.5\n";
    if (name.find("wlkRt_to") == 0 + 5 || name.find("wlkLf_to") == 5) text += "move hips z 0 0.4\n";
    const size_t adj = name.find("_adj_");
    if (adj != std::string::npos) {
      const int size = name.back() - '0';
      text += "move hips z 0 " + std::to_string(0.1 * size) + "\n";
    }
  }
  return text;
}

class SoldierGraphTest : public AnimStoreFixture {
 protected:
  void Build(const std::set<std::string>& leaveOut = {}) {
    set_ = AddSet(MakeTestSet("soldier", GraphClips(leaveOut)));
    ASSERT_NE(set_, nullptr);
    ASSERT_TRUE(CSoldier::InitAnimationTables(set_));
  }
  void SetUp() override {
    AnimStoreFixture::SetUp();
    soldier->SetPose(0);
  }
  void TearDown() override {
    soldier->Release();
    AnimStoreFixture::TearDown();
  }
  // The queue as clip names.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const CAnimCommand* c = soldier->QueueHead(); c != nullptr; c = c->next) {
      const char* n = ClipName(c->clip->id);
      out.push_back(n != nullptr ? n : "?");
    }
    return out;
  }
  static uint32_t Id(ClipHandle h) { return h.IsNull() ? 0u : h.track->id; }

  AnimSet* set_ = nullptr;
  CSoldier* soldier = new CSoldier;
};

TEST_F(SoldierGraphTest, TheBuildFillsTheCellsTheNamesAndTheTables) {
  Build();
  EXPECT_TRUE(CSoldier::SoldierResourcesFlag());
  EXPECT_EQ(Counts().own_cells, 139);
  EXPECT_EQ(CSoldier::FindPoseByName(CrcStringConst("IDLE_WND")), 41);
  EXPECT_EQ(CSoldier::FindPoseByName(CrcStringConst("IDLE_STD")), 0);
  EXPECT_EQ(CSoldier::FindPoseByName(CrcStringConst("IDLE_NOTHING")), -1);
  const struct {
    int32_t from, to, variant;
    bool alternate;
    const char* clip;
  } cells[] = {
      {22, 9, 0, false, "sld1_rec_S_toOC_Lf"},      {22, 10, 0, false, "sld1_rec_S_toOC_Rt"},
      {9, 22, 0, true, "sld1_OC_Lf_60_toRec_S_Rt"}, {22, 9, 0, true, "sld1_rec_S_toOC_Lf_60"},
      {33, 32, 0, false, "sld1_knlRadio_toListen"}, {32, 33, 0, false, "sld1_knlRadio_toListen"},
      {35, 34, 0, false, "sld1_stdRadio_toListen"}, {34, 35, 0, false, "sld1_stdRadio_toListen"},
      {2, 0, 0, false, "sld1_knl_toStd_N"},         {2, 0, 1, false, "sld1_knl_toStd_N"},
      {0, 2, 0, false, "sld1_std_toKnl_N"},         {0, 2, 1, false, "sld1_std_toKnl_N"},
      {41, 41, 0, false, "sld1_wf45_idle"},         {0, 0, 2, false, "sld1_std_toStd_W"},
  };
  for (const auto& c : cells) {
    const ClipHandle h = c.alternate ? Alternate(c.from, c.to) : Cell(c.from, c.to, c.variant);
    EXPECT_EQ(Id(h), CrcString(0, c.clip)) << c.from << "," << c.to << " " << c.clip;
  }
  // Out of range: the null handle, never a read outside the tables.
  EXPECT_TRUE(Cell(42, 0, 0).IsNull());
  EXPECT_TRUE(Cell(0, -1, 0).IsNull());
  EXPECT_TRUE(Cell(0, 0, 6).IsNull());
  EXPECT_TRUE(StartClip(0, 16, 1, 0).IsNull());
  EXPECT_EQ(Hub(-1), -1);
  EXPECT_EQ(Hub(12), 1);
  EXPECT_EQ(Hub(0), -1);
  EXPECT_EQ(Id(StartClip(2, 0, 3, 1)), CrcStringConst("sld1_knl_toWlkLf_E"));
  EXPECT_EQ(Id(AdjustStep(1, 2, 4)), CrcStringConst("sld1_knl_adj_E5"));
  // Release and build again: fresh blocks, never a freed one.
  CSoldier::ReleaseAnimationTables();
  EXPECT_FALSE(CSoldier::SoldierResourcesFlag());
  EXPECT_TRUE(Cell(22, 9, 0).IsNull());
  EXPECT_FALSE(CellOwnsBlock(22, 9));
  ASSERT_TRUE(CSoldier::InitAnimationTables(set_));
  EXPECT_EQ(Id(Cell(22, 9, 0)), CrcStringConst("sld1_rec_S_toOC_Lf"));
  EXPECT_TRUE(CellOwnsBlock(22, 9));
  EXPECT_FALSE(CellOwnsBlock(5, 30));
  // The level teardown's release frees them as well, and a second release
  // finds nothing left.
  ReleaseAnimationTables();
  EXPECT_FALSE(CSoldier::SoldierResourcesFlag());
  EXPECT_FALSE(CellOwnsBlock(22, 9));
  ReleaseAnimationTables();
  EXPECT_TRUE(Cell(22, 9, 0).IsNull());
}

TEST_F(SoldierGraphTest, PoseChangesWalkTheGraphAndEndInTheIdleLoop) {
  Build();
  const struct {
    int32_t from, to;
    std::vector<std::string> clips;
    float firstBlendIn;
  } cases[] = {
      {1, 2, {"sld1_std_toKnl_N", "sld1_knl_idle0"}, 2.0f},
      {4,
       12,
       {"sld1_knlSightShiftLf_toKnlSight", "sld1_knl_toStd_N", "sld1_stdSight_idle0",
        "sld1_stdSight_toStdSightOC_LF", "sld1_stdSightOC_LF_idle0"},
       0.0f},
      {0, 0, {"sld1_std_idle0"}, 0.0f},
      {2, 0, {"sld1_knl_toStd_N", "sld1_std_idle0"}, 0.0f},
      {32, 0, {"sld1_knlRadio_toKnl", "sld1_knl_toStd_N", "sld1_std_idle0"}, 1.0f},
  };
  for (const auto& c : cases) {
    soldier->ClearAnimationQueue();
    soldier->ChangePose(c.from, c.to, 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(Names(), c.clips) << c.from << " -> " << c.to;
    ASSERT_NE(soldier->QueueHead(), nullptr);
    EXPECT_FLOAT_EQ(soldier->QueueHead()->blend_in, c.firstBlendIn) << c.from << " -> " << c.to;
    EXPECT_EQ(soldier->QueueTail()->kind, anim_kind::kIdle);
    EXPECT_EQ(soldier->QueueTail()->id, c.to);
  }
  // The same pose on a queue that already ends in its idle: nothing queued.
  soldier->ClearAnimationQueue();
  soldier->ChangePose(2, 2, 0, 0, 0.0f, 0.0f);
  const int32_t length = soldier->QueueLength();
  soldier->ChangePose(2, 2, 0, 0, 0.0f, 0.0f);
  EXPECT_EQ(soldier->QueueLength(), length);
  // Poses and variants out of range are refused and queue nothing.
  soldier->ClearAnimationQueue();
  EXPECT_FALSE(soldier->ChangePose(42, 0, 0, 0, 0.0f, 0.0f));
  EXPECT_FALSE(soldier->ChangePose(0, -2, 0, 0, 0.0f, 0.0f));
  EXPECT_FALSE(soldier->ChangePose(0, 0, 7, 0, 0.0f, 0.0f));
  EXPECT_EQ(soldier->QueueLength(), 0);
  // Pose -1 stands for the soldier's own pose.
  soldier->SetPose(2);
  soldier->ChangePose(-1, -1, 0, 0, 0.0f, 0.0f);
  EXPECT_EQ(Names(), std::vector<std::string>{"sld1_knl_idle0"});
}

TEST_F(SoldierGraphTest, TheRadioClipsFollowTheSidesRulesSet) {
  Build();
  CAISoldier ai;
  CSideRelations& relations = CSideRelations::Get();
  const int8_t kept3 = relations.rules_sets[3];
  const int8_t kept4 = relations.rules_sets[4];
  relations.rules_sets[3] = kRulesOpposingForce;
  relations.rules_sets[4] = kRulesPlayerArmy;
  const struct {
    bool withAI;
    uint16_t side;
    float weight;
    const char* clip;
    float mix;
  } cases[] = {
      {true, 3, 0.0f, "sld1_std_toStdCell", 0.0f},    // the opposing force: the cell phone alone
      {true, 40, 0.0f, "sld1_std_toStdCell", 0.0f},   // a side out of range counts as the opposing force
      {true, 4, 0.0f, "sld1_std_toStdRadio", 0.0f},   // the player's army keeps its weight
      {false, 0, 0.5f, "sld1_std_toStdRadio", 0.5f},  // a weight between mixes in the alternate
      {false, 0, 1.0f, "sld1_std_toStdCell", 0.0f},
  };
  for (const auto& c : cases) {
    ai.side = c.side;
    soldier->SetAISoldier(c.withAI ? &ai : nullptr);
    soldier->SetAlternateWeight(c.weight);
    soldier->ClearAnimationQueue();
    soldier->ChangePose(0, 34, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(soldier->QueueHead(), nullptr);
    EXPECT_EQ(soldier->QueueHead()->clip->id, CrcString(0, c.clip)) << c.side << " " << c.weight;
    EXPECT_FLOAT_EQ(soldier->QueueHead()->mix, c.mix);
  }
  soldier->SetAISoldier(nullptr);
  relations.rules_sets[3] = kept3;
  relations.rules_sets[4] = kept4;
}

TEST_F(SoldierGraphTest, TurnsPickTheirVariantsByTheSideOfTheTarget) {
  Build();
  // heading - target: the W side (heading + pi/2) is below 0.
  const struct {
    float target;
    const char* clip;
    const char* mixClip;
    float mix;
  } cases[] = {
      {kPiF / 2.0f, "sld1_std_toStd_W", "sld1_std_turn", 0.0f},                // d = -pi/2
      {3.0f * kPiF / 4.0f, "sld1_std_toStd_S_CCW", "sld1_std_toStd_W", 0.5f},  // d = -3pi/4
      {-kPiF / 4.0f, "sld1_std_turn", "sld1_std_toStd_E", 0.5f},               // d = pi/4
      {0.5235988f, "sld1_std_toStd_W", "sld1_std_turn", 0.6666667f},           // 30 degrees to the W side
      {-0.5235988f, "sld1_std_turn", "sld1_std_toStd_E", 0.3333333f},          // 30 degrees to the E side
  };
  for (const auto& c : cases) {
    soldier->SetHeading(0.0f);
    soldier->ClearAnimationQueue();
    soldier->ChangePose(0, 0, 0, 0, 0.0f, 0.0f);
    soldier->SetTargetHeading(c.target);
    soldier->AdvanceAnimationQueue();
    const CAnimCommand* front = soldier->QueueHead();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->clip->id, CrcString(0, c.clip)) << c.target;
    if (c.mix > 0.0f) {
      ASSERT_NE(front->mix_clip, nullptr);
      EXPECT_EQ(front->mix_clip->id, CrcString(0, c.mixClip)) << c.target;
    }
    EXPECT_NEAR(front->mix, c.mix, 1e-5f) << c.target;
    EXPECT_EQ(soldier->QueueTail()->clip->id, CrcStringConst("sld1_std_idle0"));
  }
  // Within 0.05 of the target nothing is queued and the target is dropped.
  soldier->SetHeading(0.0f);
  soldier->ClearAnimationQueue();
  soldier->ChangePose(0, 0, 0, 0, 0.0f, 0.0f);
  soldier->SetTargetHeading(0.04f);
  soldier->AdvanceAnimationQueue();
  EXPECT_EQ(soldier->QueueLength(), 1);
  EXPECT_FALSE(soldier->HasTargetHeading());
}

TEST_F(SoldierGraphTest, ShortPathsStepLongPathsStartWithTheTurnsDirection) {
  Build();
  // 1.5 in walk kind: repositioning steps; 2.0: start, cycles and stop.
  soldier->SetIdlePose();
  SoldierPathPoint near{0.0f, 0.0f, 1.5f};
  ASSERT_TRUE(soldier->SetPath(&near, 1, 0, -1, Vector3{0, 0, 1}, false));
  EXPECT_EQ(soldier->MoveMode(), 1);
  soldier->UpdateLocomotion(0.0f);
  ASSERT_NE(soldier->QueueHead()->next, nullptr);
  EXPECT_EQ(soldier->QueueHead()->next->kind, anim_kind::kStep);
  EXPECT_EQ(soldier->QueueHead()->next->clip->id, CrcStringConst("sld1_std_adj_N5"));
  soldier->SetIdlePose();
  EXPECT_FALSE(soldier->IsMoving());

  // Start directions (heading 0; E is heading - pi/2).
  const struct {
    float degrees;  // toward the node; below 0 the E side
    const char* clip;
    float amount;
  } starts[] = {
      {-100.0f, "sld1_std_toWlkRt_E", 100.0f / 90.0f},
      {100.0f, "sld1_std_toWlkRt_W", 100.0f / 90.0f},
      {-150.0f, "sld1_std_toWlkRt_S_CW", 150.0f / 180.0f},
      {-11.459156f, "sld1_std_toWlkRt_N_turn5", 2.2918312f},
      {0.0f, "sld1_std_toWlkRt_N_turn5", 0.0f},
  };
  for (const auto& c : starts) {
    soldier->SetHeading(0.0f);
    soldier->SetIdlePose();
    const float a = c.degrees * 0.017453292f;
    SoldierPathPoint far{3.0f * std::sin(a), 0.0f, 3.0f * std::cos(a)};
    ASSERT_TRUE(soldier->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false)) << c.degrees;
    EXPECT_EQ(soldier->MoveMode(), 0);
    soldier->UpdateLocomotion(0.0f);
    const CAnimCommand* start = soldier->QueueTail();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->kind, anim_kind::kMoveStart) << c.degrees;
    EXPECT_EQ(start->clip->id, CrcString(0, c.clip)) << c.degrees;
    EXPECT_NEAR(start->turn_scale, c.amount, 1e-4f) << c.degrees;
    // A request while moving is refused.
    soldier->PopAnimationCommand();
    EXPECT_FALSE(soldier->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false));
    EXPECT_FALSE(soldier->PlayIndexedAction(0));
    soldier->StopMoving();
  }
}

TEST_F(SoldierGraphTest, BadPathsAndArgumentsAreRefused) {
  Build();
  soldier->SetIdlePose();
  const float nan = std::nanf("");
  SoldierPathPoint bad{nan, 0.0f, 3.0f};
  SoldierPathPoint good{0.0f, 0.0f, 3.0f};
  EXPECT_FALSE(soldier->SetPath(&bad, 1, 0, -1, Vector3{0, 0, 1}, false));
  EXPECT_FALSE(soldier->SetPath(&good, 1, 16, -1, Vector3{0, 0, 1}, false));
  EXPECT_FALSE(soldier->SetPath(&good, 1, -1, -1, Vector3{0, 0, 1}, false));
  EXPECT_FALSE(soldier->SetPath(&good, 1, 0, 42, Vector3{0, 0, 1}, false));
  EXPECT_FALSE(soldier->SetPath(&good, 1, 0, -1, Vector3{nan, 0, 1}, false));
  EXPECT_FALSE(soldier->SetPath(nullptr, 2, 0, -1, Vector3{0, 0, 1}, false));
  EXPECT_EQ(soldier->PathCount(), 0);
  // Too short to move: the pose and the facing change only.
  SoldierPathPoint here{0.0f, 0.0f, 0.01f};
  EXPECT_FALSE(soldier->SetPath(&here, 1, 0, 2, Vector3{1, 0, 0}, false));
  EXPECT_EQ(soldier->Pose(), 2);
  EXPECT_NEAR(soldier->TargetHeading(), kPiF / 2.0f, 1e-5f);
  // Steps from a pose without a step row (carrying) are refused.
  soldier->ClearAnimationQueue();
  soldier->ChangePose(24, 24, 0, 0, 0.0f, 0.0f);
  SoldierPathPoint step{0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(soldier->SetPath(&step, 1, 0, -1, Vector3{0, 0, 1}, false));
  // Requests out of range.
  float length = 0.0f;
  EXPECT_FALSE(soldier->PlayWeaponClip(43, &length));
  EXPECT_FALSE(soldier->PlayWeaponClip(-1, &length));
  EXPECT_FALSE(soldier->PlayIndexedAction(4));
  EXPECT_FALSE(soldier->PlayActionClip(CrcStringConst("sld1_std_idle0"), 0, 42, -1, false, false, nullptr));
  soldier->SetPose(77);
  EXPECT_EQ(soldier->Pose(), 2);
}

TEST_F(SoldierGraphTest, AWalkWithoutItsCycleOrLargestStepEndsAndNeverHangs) {
  Build({"sld1_wlkRt_trav_half", "sld1_wlkLf_trav_half", "sld1_std_adj_N5"});
  EXPECT_TRUE(Logged("animation set soldier lacks clip sld1_wlkRt_trav_half"));
  EXPECT_TRUE(Logged("animation set soldier lacks clip sld1_std_adj_N5"));
  // The long walk plans no half-cycle (they cover nothing): the stop comes
  // next, stretched at most ten times.
  soldier->SetIdlePose();
  SoldierPathPoint far{0.0f, 0.0f, 8.0f};
  ASSERT_TRUE(soldier->SetPath(&far, 1, 0, -1, Vector3{0, 0, 1}, false));
  soldier->UpdateLocomotion(0.0f);
  soldier->PopAnimationCommand();  // the idle gives way to the start
  ASSERT_EQ(soldier->QueueHead()->kind, anim_kind::kMoveStart);
  soldier->UpdateLocomotion(0.0f);
  ASSERT_NE(soldier->QueueHead()->next, nullptr);
  EXPECT_EQ(soldier->QueueHead()->next->kind, anim_kind::kMoveStop);
  EXPECT_TRUE(soldier->IsStopQueued());
  EXPECT_FLOAT_EQ(soldier->QueueHead()->weight, 10.0f);
  soldier->StopMoving();
  // The short move ends in the steps that exist.
  soldier->ClearAnimationQueue();
  soldier->SetIdlePose();
  SoldierPathPoint near{0.0f, 0.0f, 1.5f};
  ASSERT_TRUE(soldier->SetPath(&near, 1, 0, -1, Vector3{0, 0, 1}, false));
  soldier->UpdateLocomotion(0.0f);
  ASSERT_NE(soldier->QueueHead()->next, nullptr);
  EXPECT_EQ(soldier->QueueHead()->next->clip->id, CrcStringConst("sld1_std_adj_N4"));
}

TEST_F(SoldierGraphTest, TheUpdateCarriesTheOvershootIntoTheNextCommand) {
  Build();
  const TrackRt* idle = Cell(0, 0, 0).track;
  const TrackRt* toKnl = Cell(0, 2, 0).track;
  ASSERT_NE(idle, nullptr);
  ASSERT_FLOAT_EQ(toKnl->length, 1.0f);
  // A transition at 0.98 of 1.0 with dt 0.12: the next command starts at 0.1.
  soldier->ClearAnimationQueue();
  soldier->SetPose(2);
  soldier->ChangePose(0, 2, 0, 0, 0.0f, 0.0f);
  soldier->AdvanceClipTime(0.98f);
  soldier->UpdateAnimation(0.12f);
  EXPECT_EQ(soldier->QueueHead()->clip->id, CrcStringConst("sld1_knl_idle0"));
  EXPECT_NEAR(soldier->QueueHead()->time, 0.1f, 1e-5f);
  // A loop restarts at 0.1 instead.
  soldier->AdvanceClipTime(0.98f);
  soldier->UpdateAnimation(0.12f);
  EXPECT_EQ(soldier->QueueLength(), 1);
  EXPECT_NEAR(soldier->QueueHead()->time, 0.1f, 1e-5f);
  // A command without length ends at once and samples its start.
  TrackRt empty;
  empty.id = 77;
  empty.length = 0.0f;
  soldier->SetPose(0);
  soldier->ClearAnimationQueue();
  soldier->QueueAnimation(anim_kind::kTransition, 0, 0.0f, 0.0f, ClipHandle(&empty), 0.0f, 1.0f, 1.0f, {});
  soldier->QueueAnimation(anim_kind::kIdle, 0, 0.0f, 0.0f, Cell(0, 0, 0), 0.0f, 1.0f, 1.0f, {});
  soldier->UpdateAnimation(0.05f);
  EXPECT_EQ(soldier->QueueHead()->clip, idle);
  EXPECT_NEAR(soldier->QueueHead()->time, 0.05f, 1e-6f);
}

TEST_F(SoldierGraphTest, AWalkAndItsLayersAndAimReadBackFromTheSavedRecord) {
  Build();
  soldier->SetIdlePose();
  SoldierPathPoint far{2.0f, 0.0f, 3.0f};
  ASSERT_TRUE(soldier->SetPath(&far, 1, 1, 3, Vector3{1, 0, 0}, false));
  soldier->UpdateLocomotion(0.0f);
  soldier->PopAnimationCommand();
  soldier->UpdateLocomotion(0.0f);
  soldier->PlayHitReaction();  // while moving: the second layer
  soldier->SetAimDirection(Vector3{0.6f, 0.0f, 0.8f});
  soldier->SetStairsState(1);
  ASSERT_FALSE(soldier->SecondLayer().IsNull());
  CBitBuffer buffer(16384);
  soldier->Serialize(buffer, 4);
  auto* copy = new CSoldier;
  ASSERT_TRUE(buffer.SetPosition(0));
  copy->Serialize(buffer, 5);
  EXPECT_EQ(copy->GetAnimationChecksum(), soldier->GetAnimationChecksum());
  EXPECT_EQ(copy->MoveMode(), 0);
  EXPECT_EQ(copy->MovementKind(), 1);
  EXPECT_TRUE(copy->IsMoving());
  EXPECT_FLOAT_EQ(copy->FinalHeading(), soldier->FinalHeading());
  EXPECT_EQ(copy->PathCount(), 1);
  EXPECT_EQ(copy->SecondLayer().track, soldier->SecondLayer().track);
  EXPECT_FLOAT_EQ(copy->AimDirection().x, 0.6f);
  EXPECT_EQ(copy->StairsState(), 1);
  copy->Release();
}

}  // namespace
