// The soldier's motion in the program's own path: on the sample level
// "outpost" the console spawns the figure, the first soldier set up builds
// the pose graph once, and the real frame (world pass, mover step, figure
// update, UpdateAnimation) kneels it, turns it and walks it along a path;
// the tables go with the level and the next level builds them again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_command.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "platform/graphics/gl/golden_image.h"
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
  // Every soldier kneeling still takes the command (a patroller mid-step on
  // his beat does not).
  int soldiers = 0;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    if (!h->IsType(kTypeCSoldier)) continue;
    const auto* soldier = static_cast<const CSoldier*>(h);
    soldiers += (!soldier->IsMoving() && soldier->Pose() == 2) ? 1 : 0;
  }
  EXPECT_GE(soldiers, 1);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Walk 6 0"));
  EXPECT_TRUE(s->IsMoving());
  std::vector<float> xs;
  for (int i = 0; i < 300; ++i) {
    Frame();
    xs.push_back(s->Position().x);
  }
  // Each soldier that took the command started once and stopped (the
  // patroller's own walk stops too).
  EXPECT_EQ(Count("soldier walk start: pose 2, kind 0, direction 2"), soldiers);
  EXPECT_GE(Count("half-cycles planned"), soldiers);
  EXPECT_GE(Count("soldier walk stop: pose 2"), soldiers);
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

// The throws' release points are the wrists' positions at their clips'
// "Grenade_Toss" events, made when the first soldier builds the graph: the
// left toss releases from the left hand, the others from the right, and each
// agrees with the wrist's matrix at the event's time.
TEST_F(SoldierMotionSampleTest, TheGrenadeReleasePointsAreTheWristsAtTheTossEvents) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  CSoldier* s = Figure();
  ASSERT_NE(s, nullptr);
  // The left toss, by hand: the cog lowered to 0.55, the shoulder at
  // (0.2, 1.05, 0), the upper arm bent by 0.8 - 3.4 f and the forearm by
  // -1.2 + 1.2 f about x at f = 0.45.
  Vector3 left;
  s->GetGrenadeReleasePoint(&left, 2, false);
  EXPECT_NEAR(left.x, 0.2f, 0.01f);
  EXPECT_NEAR(left.y, 1.05f - 0.3f * std::cos(0.73f) - 0.27f * std::cos(1.39f), 0.02f);
  EXPECT_NEAR(std::fabs(left.z), 0.3f * std::sin(0.73f) + 0.27f * std::sin(1.39f), 0.02f);
  for (int32_t i = 0; i < soldier_graph::kGrenadeThrows; ++i) {
    SCOPED_TRACE(i);
    Vector3 a, b;
    s->GetGrenadeReleasePoint(&a, i, false);
    s->GetGrenadeReleasePoint(&b, i, true);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_TRUE(i == 2 ? a.x > 0.1f : a.x < -0.1f) << a.x;
    EXPECT_GT(a.y, 0.5f);
    EXPECT_LT(a.y, 2.0f);
    // The same point from the wrist's matrix at the event (the root bone
    // rests at the origin).
    const ClipHandle clip = s->FindClip(soldier_graph::GrenadeThrowClip(i));
    ASSERT_FALSE(clip.IsNull());
    const float t = AnimTrack::FindEventTime(clip.track, CrcStringConst("Grenade_Toss"));
    ASSERT_GT(t, 0.0f);
    Matrix44 m;
    s->GetBoneMatrixAtTime(&m, clip, soldier_graph::GrenadeThrowBone(i), t);
    EXPECT_NEAR(m.m[12], a.x, 1e-4f);
    EXPECT_NEAR(m.m[13], a.y, 1e-4f);
    EXPECT_NEAR(m.m[14], a.z, 1e-4f);
  }
  // Out of range, a clip without the event, a negative time.
  Vector3 none{1.0f, 1.0f, 1.0f};
  s->GetGrenadeReleasePoint(&none, 4, false);
  EXPECT_EQ(none.x + none.y + none.z, 0.0f);
  Vector3 idle{1.0f, 1.0f, 1.0f};
  s->GetBonePositionAtEvent(&idle, s->FindClip(CrcStringConst("sld1_knl_idle0")),
                            CrcStringConst("sld1_ct_rt_wrist_eff"), Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(idle.x + idle.y + idle.z, 0.0f);
  Matrix44 m;
  s->GetBoneMatrixAtTime(&m, s->FindClip(CrcStringConst("sld1_knl_tossRt")),
                         CrcStringConst("sld1_ct_rt_wrist_eff"), -0.5f);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[k], (k % 5 == 0) ? 1.0f : 0.0f) << k;
  // A throw asked for by the back command's action: the weapon clip of the
  // right toss queued while kneeling.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Pose 2"));
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_TRUE(s->PlayWeaponClip(3, nullptr));
  Vector3 back, right;
  s->GetGrenadeReleasePoint(&back, -1, false);
  s->GetGrenadeReleasePoint(&right, 3, false);
  EXPECT_EQ(back.x, right.x);
  EXPECT_EQ(back.y, right.y);
  ReturnToShell();
  // The points go with the tables.
  EXPECT_EQ(soldier_graph::GrenadeReleasePoint(3, 0).y, 0.0f);
  Quit();
}

// The AI's orders name three of the operations otherwise: a move request is
// a path, stopping in the current pose settles the idle, and the wanted pose
// is the pose the soldier takes next.
TEST_F(SoldierMotionSampleTest, TheOrdersOtherNamesAreTheSameOperations) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  CSoldier* s = Figure();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 5; ++i) Frame();
  const Vector3 at = s->Position();
  const SoldierPathPoint path[2] = {{at.x + 2.0f, at.y, at.z}, {at.x + 4.0f, at.y, at.z}};
  ASSERT_TRUE(s->RequestMove(path, 2, 0, 0, Vector3{1.0f, 0.0f, 0.0f}, false));
  EXPECT_TRUE(s->IsMoving());
  EXPECT_EQ(s->PathCount(), 2);
  // Refused as SetPath refuses: a non-finite point.
  const SoldierPathPoint bad[1] = {{NAN, 0.0f, 0.0f}};
  EXPECT_FALSE(s->RequestMove(bad, 1, 0, 0, Vector3{1.0f, 0.0f, 0.0f}, false));
  for (int i = 0; i < 20; ++i) Frame();
  s->DropMovePoint();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FALSE(s->IsMoving());
  // The wanted pose: no change pending, so the current pose takes it.
  s->SetWantedPose(2);
  EXPECT_EQ(s->Pose(), 2);
  s->SetWantedPose(-1);
  EXPECT_EQ(s->Pose(), 2);
  // Stopping in the current pose queues its idle loop.
  s->StopInCurrentPose();
  ASSERT_NE(s->QueueTail(), nullptr);
  EXPECT_EQ(s->QueueTail()->kind, anim_kind::kIdle);
  ReturnToShell();
  Quit();
}

// The aim follows the held weapon's record: standing at the sight without a
// weapon the pitch has no limit to scale by and stays level; with a rifle
// (45 degrees each way) an aim 30 degrees up raises the aim pitch toward
// 30 / 45.
TEST_F(SoldierMotionSampleTest, TheAimTakesItsLimitsFromTheHeldWeaponsRecord) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  CSoldier* s = Figure();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->CurrentWeaponLimits().present);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Pose 1"));
  const float up = 0.5235988f;
  s->SetAimDirection(Vector3{0.0f, std::sin(up), std::cos(up)});
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(s->AimPitch(), 0.0f);
  ASSERT_TRUE(s->GiveWeaponById(1));
  const CSoldier::WeaponLimits limits = s->CurrentWeaponLimits();
  ASSERT_TRUE(limits.present);
  EXPECT_EQ(limits.yaw_limit, 45);
  EXPECT_EQ(limits.pitch_limit, 45);
  s->SetAimDirection(Vector3{0.0f, std::sin(up), std::cos(up)});
  for (int i = 0; i < 90; ++i) {
    s->SetAimDirection(Vector3{0.0f, std::sin(up), std::cos(up)});
    Frame();
  }
  EXPECT_GT(s->AimPitch(), 0.2f);
  EXPECT_LE(s->AimPitch(), 30.0f / 45.0f + 1e-3f);
  ReturnToShell();
  Quit();
}

// The scripted kneel, turn and walk in a process of its own (nothing run
// before it) gives the committed checksums: one line every 60 frames.
class GoldenLogSoldierMotion : public SoldierMotionSampleTest {
 protected:
  void RunAndCompare() {
    StartUp();
    std::vector<uint64_t> hashes;
    ScriptedRun(600, nullptr, &hashes);
    ReturnToShell();
    Quit();
    std::string text;
    char line[64];
    for (size_t i = 59; i < hashes.size(); i += 60) {
      std::snprintf(line, sizeof line, "frame %zu %016llx\n", i + 1,
                    static_cast<unsigned long long>(hashes[i]));
      text += line;
    }
    const ::testing::AssertionResult same = platform::MatchesGoldenLog("soldier_motion_checksums", text);
    if (!same) std::fprintf(stderr, "%s\n", same.message());
    std::_Exit(same && hashes.size() == 600 ? 0 : 1);
  }
};

TEST_F(GoldenLogSoldierMotion, TheScriptedKneelTurnAndWalkGivesTheCommittedChecksumsInAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndCompare(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
