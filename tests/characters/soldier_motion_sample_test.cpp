// The soldier's motion in the program's own path: on the sample level
// "outpost" the console spawns the figure, the first soldier set up builds
// the pose graph once, and the real frame (world pass, mover step, figure
// update, UpdateAnimation) kneels it, turns it and walks it along a path;
// the tables go with the level and the next level builds them again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "world/world_services.h"

namespace {

class SoldierMotionSampleTest : public SampleLevelLogTest {
 protected:
  int Count(const std::string& text) const { return static_cast<int>(Logged(text)); }
  CSoldier* Figure() const {
    const auto& characters = CWorldRegistry::Get().characters;
    return characters.empty() ? nullptr : static_cast<CSoldier*>(characters.back());
  }
  // A hash of the figure's place, heading, queue and bones (the soldier's
  // animation checksum and its bones).
  static uint64_t Hash(const CSoldier* s, uint64_t h) {
    auto mix = [&h](const void* data, size_t n) {
      const auto* b = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    };
    const Vector3& p = s->Position();
    const float values[4] = {p.x, p.y, p.z, s->Heading()};
    mix(values, sizeof values);
    const uint32_t queue = s->GetAnimationChecksum();
    mix(&queue, 4);
    // The finger and toe bones rest when the camera is far: they are left
    // out, as the soldier checksum leaves them out.
    for (int32_t i = 0; i < s->BoneCount(); ++i) {
      if (soldier_graph::IsDetailBone(i)) continue;
      mix(&s->BonePositions()[i], sizeof(Vector3));
      mix(&s->BoneRotations()[i], sizeof(Quaternion));
    }
    return h;
  }
  // Enters the level, spawns the figure and scripts a kneel, a turn and a
  // walk of 6 along x over `frames` frames; the hash of every frame.
  uint64_t ScriptedRun(int frames, std::vector<Vector3>* positions, std::vector<uint64_t>* hashes = nullptr) {
    EnterGame("outpost");
    EXPECT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
    CSoldier* s = Figure();
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return 0;
    // The same place every run (the camera's look-at point may differ).
    const Vector3 at{-14.0f, 0.5f, -1.0f};
    s->SetHeading(0.0f);
    s->SetPositionAndHeading(at);
    s->SnapToGround(at);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < frames; ++i) {
      if (i == 1) {
        EXPECT_TRUE(ExecuteConsoleCommand("Char.Pose 2"));
      }
      if (i == 60) {
        EXPECT_TRUE(ExecuteConsoleCommand("Char.Face 30"));
      }
      if (i == 150) {
        EXPECT_TRUE(ExecuteConsoleCommand("Char.Walk 6 0"));
      }
      Frame();
      h = Hash(s, h);
      if (hashes != nullptr) hashes->push_back(Hash(s, 0));
      if (positions != nullptr) positions->push_back(s->Position());
    }
    return h;
  }
};

TEST_F(SoldierMotionSampleTest, TheFigureKneelsTurnsAndWalksItsPathFrameByFrame) {
  StartUp();
  EnterGame("outpost");
  // The level's soldiers built the tables once, from the sample set.
  EXPECT_EQ(Count("soldier pose graph built: 139 own cells"), 1);
  EXPECT_TRUE(CSoldier::SoldierResourcesFlag());
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  EXPECT_EQ(Count("soldier pose graph built"), 1);
  CSoldier* s = Figure();
  ASSERT_NE(s, nullptr);
  Frame();
  // Kneel: the transition, then the kneeling idle.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Pose 2"));
  Frame();
  ASSERT_NE(s->QueueHead(), nullptr);
  EXPECT_EQ(s->QueueHead()->clip->id, CrcStringConst("sld1_std_toKnl_N"));
  EXPECT_TRUE(Count("queued kind 1, pose 2: sld1_std_toKnl_N") >= 1);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(s->QueueHead()->clip->id, CrcStringConst("sld1_knl_idle0"));
  EXPECT_EQ(s->Pose(), 2);
  // The kneeling bones are the clip's (the root lowered).
  EXPECT_NEAR(s->BonePositions()[1].y, 1.0f - 0.45f, 1e-3f);

  // Walk 6 to the W side (+x): start, half-cycles, stop, kneeling idle.
  const Vector3 start = s->Position();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 6 0"));
  EXPECT_TRUE(s->IsMoving());
  std::vector<float> xs;
  for (int i = 0; i < 300; ++i) {
    Frame();
    xs.push_back(s->Position().x);
  }
  // Every soldier of the level took the command; each started and stopped
  // once.
  int soldiers = 0;
  for (CHuman* h : CWorldRegistry::Get().characters) soldiers += h->IsType(kTypeCSoldier) ? 1 : 0;
  EXPECT_EQ(Count("soldier walk start: pose 2, kind 0, direction 2"), soldiers);
  EXPECT_GE(Count("half-cycles planned"), soldiers);
  EXPECT_EQ(Count("soldier walk stop: pose 2"), soldiers);
  // The figure moved along the path, never back, and stands at its end.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1] - 1e-4f) << i;
  EXPECT_GT(xs[30], start.x + 0.2f);
  EXPECT_NEAR(s->Position().x, start.x + 6.0f, 0.05f);
  EXPECT_NEAR(s->Position().z, start.z, 0.05f);
  EXPECT_FALSE(s->IsMoving());
  EXPECT_EQ(s->PathCount(), 0);
  EXPECT_EQ(s->QueueHead()->kind, anim_kind::kIdle);
  EXPECT_EQ(s->QueueHead()->clip->id, CrcStringConst("sld1_knl_idle0"));
  EXPECT_NEAR(s->Heading(), 1.5707964f, 0.02f);
  ReturnToShell();
  Quit();
}

TEST_F(SoldierMotionSampleTest, TheScriptedKneelTurnAndWalkIsTheSameEveryRun) {
  StartUp();
  std::vector<Vector3> first;
  std::vector<Vector3> second;
  std::vector<uint64_t> ha, hb;
  const uint64_t a = ScriptedRun(600, &first, &ha);
  ReturnToShell();
  const uint64_t b = ScriptedRun(600, &second, &hb);
  ReturnToShell();
  EXPECT_EQ(a, b);
  for (size_t i = 0; i < ha.size() && i < hb.size(); ++i) {
    if (ha[i] != hb[i]) {
      ADD_FAILURE() << "frame " << i << " differs: " << first[i].x << "," << first[i].z << " vs "
                    << second[i].x << "," << second[i].z;
      break;
    }
  }
  // The run turned the figure and walked it.
  ASSERT_EQ(first.size(), 600u);
  EXPECT_GT(first.back().x - first.front().x, 4.0f);
  Quit();
}

TEST_F(SoldierMotionSampleTest, TheTablesGoWithTheLevelMidWalkAndTheNextLevelBuildsThemAgain) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    EnterGame("outpost");
    ASSERT_TRUE(CSoldier::SoldierResourcesFlag());
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 0 5"));
    for (int i = 0; i < 40; ++i) Frame();
    ASSERT_NE(Figure(), nullptr);
    EXPECT_TRUE(Figure()->IsMoving());
    EXPECT_GT(Figure()->PathCount(), 0);
    ReturnToShell();
    // The path list and the tables died before the heap reset.
    EXPECT_FALSE(CSoldier::SoldierResourcesFlag());
    EXPECT_TRUE(soldier_graph::Cell(0, 0, 0).IsNull());
    EXPECT_EQ(AnimSetCount(), 0);
    EXPECT_TRUE(CWorldRegistry::Get().characters.empty());
  }
  EXPECT_EQ(Count("soldier pose graph built"), 2);
  Quit();
}

}  // namespace
