// The prop camera over a real physics world: its prop body, the crack
// growth on the lens and the water drops' spawning, merging and drawing
// rings.
#include "cinematics/prop_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cinematics/box_rest.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/math/fractal_noise.h"
#include "core/math/matrix_ops.h"
#include "core/time/game_random.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

namespace {

Matrix44 At(float x, float y, float z) {
  Matrix44 m = *Mat4Identity();
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

class PropCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
    cameras_.ResetControllers();
    cameras_.Init();
    LensDrops().Reset();
    saved_state_ = Draws().GetState();
  }
  void TearDown() override {
    cameras_.ResetControllers();
    cameras_.Init();
    physics_.ShutdownLevel();
    for (CPhysicsBody* body : bodies_) body->RemoveReference();
    Draws().SetState(saved_state_);
  }
  static CRandom& Draws() { return CGameRandom::Get().Generator(CGameRandom::kCamera); }
  // A fixed slab whose top lies at `top`, under or over the origin.
  void Slab(float centre_y, float half_height) {
    CPhysicsBody* body = MakeFixedBoxBody({50.0f, half_height, 50.0f}, At(0.0f, centre_y, 0.0f), 1);
    physics_.GetWorld()->AddEntity(body, true);
    bodies_.push_back(body);
  }
  // The kill cam's hand-over: slot 3 = 12, reselect, activate.
  void HandOver(const Matrix44& view) {
    cameras_.SetSlot(CCameraSystem::kProp, 3);
    cameras_.SelectActiveCamera();
    prop().Activate(view);
  }
  CPropCamera& prop() { return cameras_.prop; }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  CCameraSystem& cameras_ = CCameraSystem::Get();
  std::vector<CPhysicsBody*> bodies_;
  uint32_t saved_state_ = 0;
};

TEST_F(PropCameraTest, WithoutTheTemplateThePropIsAOneMetreBoxAtTheStartView) {
  HandOver(At(3.0f, 12.0f, -4.0f));
  CPhysicsBody* body = prop().Body();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsInWorld());
  EXPECT_TRUE(prop().HasListener());
  EXPECT_TRUE(prop().IsActive());
  EXPECT_EQ(body->GetCollisionFilterInfo() & 0xFFFFu, CPropCamera::kPropLayer);
  EXPECT_NEAR(body->Mass(), CPropCamera::kBoxMass, 1e-3f);
  const Matrix44 placed = body->GetTransformMatrix();
  EXPECT_FLOAT_EQ(placed.m[12], 3.0f);
  EXPECT_FLOAT_EQ(placed.m[13], 12.0f);
  EXPECT_FLOAT_EQ(placed.m[14], -4.0f);
  // A level-layer ray from above meets the box's top face half a metre over
  // its centre; sight and weapon rays pass through it, so the prop never
  // hides a soldier or stops a shot.
  const Vector4 from{3.0f, 20.0f, -4.0f, 0.0f}, to{3.0f, 0.0f, -4.0f, 0.0f};
  const Vector4 above_top{3.0f, 12.6f, -4.0f, 0.0f}, below_top{3.0f, 12.4f, -4.0f, 0.0f};
  EXPECT_TRUE(physics_.IsLineBlocked(&from, &to, collision_layer::kLevelMesh, 0));
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &above_top, collision_layer::kLevelMesh, 0));
  EXPECT_TRUE(physics_.IsLineBlocked(&from, &below_top, collision_layer::kLevelMesh, 0));
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &to, collision_layer::kSightRay, 0));
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &to, collision_layer::kWeaponRay, 0));
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &to, collision_layer::kProjectile, 0));
  EXPECT_EQ(cameras_.ActiveController(), CCameraSystem::kProp);
}

TEST_F(PropCameraTest, ActivatingAgainRecreatesTheBodyAtTheNewViewAndKeepsSlotThree) {
  HandOver(At(0.0f, 10.0f, 0.0f));
  prop().Activate(At(20.0f, 30.0f, 5.0f));
  ASSERT_NE(prop().Body(), nullptr);
  EXPECT_FLOAT_EQ(prop().Body()->GetTransformMatrix().m[12], 20.0f);
  EXPECT_FLOAT_EQ(prop().Body()->GetTransformMatrix().m[13], 30.0f);
  EXPECT_EQ(cameras_.GetSlotController(3), CCameraSystem::kProp);
  EXPECT_EQ(cameras_.ActiveController(), CCameraSystem::kProp);
  EXPECT_TRUE(prop().IsActive());
  // Deactivating lets the body go and hands the view back.
  prop().Deactivate();
  EXPECT_EQ(prop().Body(), nullptr);
  EXPECT_FALSE(prop().HasListener());
  EXPECT_EQ(cameras_.GetSlotController(3), 0);
  EXPECT_NE(cameras_.ActiveController(), CCameraSystem::kProp);
}

TEST_F(PropCameraTest, TheViewFallsWithThePropAndComesToRestOnTheGround) {
  Slab(-1.0f, 1.0f);  // ground at y = 0
  HandOver(At(0.0f, 6.0f, 0.0f));
  float lowest = 6.0f;
  for (int frame = 0; frame < 180; ++frame) {
    cameras_.Update(1.0f / 30.0f);
    physics_.GetWorld()->StepSubsteps(1.0f / 30.0f, 4);
    prop().FollowBody();
    lowest = std::min(lowest, prop().world.m[13]);
  }
  // The centre of the 1 m box rests half a metre above the ground, on a
  // face: four corners touch the ground and none lies below it.
  EXPECT_NEAR(prop().world.m[13], 0.5f, 0.03f);
  EXPECT_GT(lowest, 0.3f);
  const float h = CPropCamera::kBoxHalfExtent;
  const BoxRest rest = RestOfBox(prop().Body()->GetTransformMatrix(), h, h, h, 0.0f, 0.03f);
  EXPECT_NEAR(rest.lowest, 0.0f, 0.03f);
  EXPECT_EQ(rest.touching, 4);
  EXPECT_EQ(cameras_.Shown().world.m[13], prop().world.m[13]);
}

TEST_F(PropCameraTest, TheCrackOriginComesFromTwoCameraDrawsInTheMiddleThird) {
  Draws().SetState(0);
  uint32_t before[CGameRandom::kLogicGeneratorCount];
  for (int g = 0; g < CGameRandom::kLogicGeneratorCount; ++g) before[g] = CGameRandom::Get().Generator(g + 1).GetState();
  HandOver(At(0.0f, 5.0f, 0.0f));
  // Draws 0.23606797 (height) then 0.27856691 (width) on a 640 x 480 lens.
  EXPECT_NEAR(prop().crack_origin[0], 272.49f, 0.01f);
  EXPECT_NEAR(prop().crack_origin[1], 197.57f, 0.01f);
  // The generators the game's play draws from are left alone.
  for (int g = 0; g < CGameRandom::kLogicGeneratorCount; ++g)
    EXPECT_EQ(CGameRandom::Get().Generator(g + 1).GetState(), before[g]) << g + 1;
}

TEST_F(PropCameraTest, CracksGrowFromTheOriginInSegmentsUntilTwentyReachTheEdge) {
  HandOver(At(0.0f, 5.0f, 0.0f));
  ASSERT_NE(prop().LensFlags() & CPropCamera::kCracksGrowing, 0);
  for (int frame = 0; frame < 400 && (prop().LensFlags() & CPropCamera::kCracksGrowing) != 0; ++frame)
    prop().Update(1.0f / 30.0f);
  EXPECT_EQ(prop().LensFlags() & CPropCamera::kCracksGrowing, 0);
  EXPECT_TRUE(prop().growing_cracks.empty());
  ASSERT_EQ(prop().finished_cracks.size(), static_cast<size_t>(CPropCamera::kMaxCracks));
  for (const LensCrack& crack : prop().finished_cracks) {
    ASSERT_FALSE(crack.segments.empty());
    EXPECT_FLOAT_EQ(crack.segments.front().x0, prop().crack_origin[0]);
    EXPECT_FLOAT_EQ(crack.segments.front().y0, prop().crack_origin[1]);
    for (size_t i = 0; i < crack.segments.size(); ++i) {
      const LensCrackSegment& s = crack.segments[i];
      const float length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
      EXPECT_GE(length, 39.99f);
      EXPECT_LE(length, 80.01f);
      if (i > 0) {
        EXPECT_EQ(s.x0, crack.segments[i - 1].x1);
      }
      // Only the last segment ends off the screen.
      const bool off = s.x1 < 0.0f || s.x1 > 640.0f || s.y1 < 0.0f || s.y1 > 480.0f;
      EXPECT_EQ(off, i + 1 == crack.segments.size()) << i;
    }
  }
}

TEST_F(PropCameraTest, ACrackLeavingTheScreenIsFinishedAndTheFlagClearsWithNoneGrowing) {
  HandOver(At(0.0f, 5.0f, 0.0f));
  prop().growing_cracks.clear();
  prop().finished_cracks.assign(CPropCamera::kMaxCracks - 1, LensCrack{{{0, 0, 1, 1}}, 0});
  // Heading right from 30 px short of the right edge: a 40 px segment turned
  // by at most an eighth of a turn ends past it.
  prop().growing_cracks.push_back(LensCrack{{{590.0f, 240.0f, 610.0f, 240.0f}}, 0});
  prop().GrowCracks();
  EXPECT_TRUE(prop().growing_cracks.empty());
  EXPECT_EQ(prop().finished_cracks.size(), static_cast<size_t>(CPropCamera::kMaxCracks));
  EXPECT_EQ(prop().finished_cracks.back().segments.size(), 2u);
  EXPECT_EQ(prop().finished_cracks.back().alternate, 1);
  EXPECT_EQ(prop().LensFlags() & CPropCamera::kCracksGrowing, 0);
  // A crack without segments never grows.
  LensCrack empty;
  EXPECT_FALSE(prop().GrowCrack(empty));
  EXPECT_TRUE(empty.segments.empty());
}

TEST_F(PropCameraTest, TheLevelTeardownLetsTheBodyAndTheDropsGo) {
  HandOver(At(0.0f, 5.0f, 0.0f));
  LensDrops().count = 3;
  LensDrops().under_cover = false;
  cameras_.ResetControllers();
  EXPECT_EQ(prop().Body(), nullptr);
  EXPECT_FALSE(prop().IsActive());
  EXPECT_EQ(prop().LensFlags(), 0);
  EXPECT_TRUE(prop().finished_cracks.empty() && prop().growing_cracks.empty());
  EXPECT_EQ(LensDrops().count, 0);
  EXPECT_TRUE(LensDrops().under_cover);
}

// ---- Drops --------------------------------------------------------------------------

LensView Looking(float forward_y) {
  LensView view;
  const float flat = std::sqrt(1.0f - forward_y * forward_y);
  view.forward = {flat, forward_y, 0.0f};
  view.up = {-forward_y, flat, 0.0f};
  view.side = {0.0f, 0.0f, 1.0f};
  view.eye = {0.0f, 2.0f, 0.0f};
  return view;
}

// Seconds until the first drop appears (-1: none within `limit`), stepping
// 0.1 s a frame.
float FirstDropTime(const LensView& view, float limit) {
  LensDropTable& table = LensDrops();
  table.Reset();
  table.previous_eye = view.eye;
  for (int frame = 1; frame * 0.1f <= limit; ++frame) {
    StepLensDrops(table, view, 0.1f);
    if (table.count > 0) return static_cast<float>(frame) * 0.1f;
  }
  return -1.0f;
}

TEST_F(PropCameraTest, DropsComeAfterTheFirstOpenSkyCheckByViewAndNeverUnderARoof) {
  struct Case {
    const char* what;
    float forward_y;
    bool roof;
    float earliest, latest;  // -1: none
  } const cases[] = {
      // Looking level the threshold is 7.2 s of each 8 s cycle; the first
      // cycle is spent under cover.
      {"level", 0.0f, false, 15.2f, 15.4f},
      // Straight up the threshold is 0: the frame after the check.
      {"up", 1.0f, false, 8.1f, 8.25f},
      {"level under a roof", 0.0f, true, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    for (CPhysicsBody* body : bodies_) physics_.GetWorld()->RemoveEntity(body);
    if (c.roof) Slab(12.0f, 1.0f);
    const float first = FirstDropTime(Looking(c.forward_y), 30.0f);
    if (c.earliest < 0.0f) {
      EXPECT_EQ(first, -1.0f) << c.what;
      EXPECT_TRUE(LensDrops().under_cover) << c.what;
    } else {
      EXPECT_GE(first, c.earliest) << c.what;
      EXPECT_LE(first, c.latest) << c.what;
    }
  }
}

TEST_F(PropCameraTest, LookingUpOneDropComesEachFrameUpToEight) {
  LensDropTable& table = LensDrops();
  const LensView view = Looking(1.0f);
  table.previous_eye = view.eye;
  // The check at 8 s finds the sky clear; then each frame adds one.
  for (int frame = 0; frame < 81; ++frame) StepLensDrops(table, view, 0.1f);
  ASSERT_FALSE(table.under_cover);
  int32_t spawned = 0;
  for (int frame = 0; frame < 12; ++frame) {
    const int32_t before = table.count;
    StepLensDrops(table, view, 0.1f);
    if (table.count > before) spawned += table.count - before;
    EXPECT_LE(table.count, LensDropTable::kMaxDrops);
    if (before < LensDropTable::kMaxDrops) {
      EXPECT_GE(table.count, 1);
    }
  }
  EXPECT_GE(spawned, 1);
  for (int32_t i = 0; i < table.count; ++i) {
    EXPECT_GE(table.drops[i].radius, 2.0f);
    EXPECT_LE(table.drops[i].radius, 10.0f * std::sqrt(8.0f));
  }
}

TEST_F(PropCameraTest, OverlappingDropsMergeByTheirRadii) {
  struct Case {
    LensDrop first, second;
    float x, radius;
  } const cases[] = {
      // Radius 3 at x 100, radius 4 at x 104: one of radius 5, three quarters
      // of the way from the larger toward the smaller.
      {{100.0f, 50.0f, 0, 0, 3.0f, 1.0f}, {104.0f, 50.0f, 0, 0, 4.0f, 0.0f}, 101.0f, 5.0f},
      {{104.0f, 50.0f, 0, 0, 4.0f, 0.0f}, {100.0f, 50.0f, 0, 0, 3.0f, 1.0f}, 101.0f, 5.0f},
  };
  for (const Case& c : cases) {
    LensDropTable table;
    table.drops[0] = c.first;
    table.drops[1] = c.second;
    table.drops[2] = {300.0f, 300.0f, 0, 0, 5.0f, 1.0f};  // far off: kept
    table.count = 3;
    MergeLensDrops(table, 0);
    ASSERT_EQ(table.count, 2);
    EXPECT_NEAR(table.drops[0].x, c.x, 1e-4f);
    EXPECT_NEAR(table.drops[0].radius, c.radius, 1e-5f);
    EXPECT_NEAR(table.drops[0].strength, 0.75f, 1e-5f);  // the smaller (strength 1) weighs 0.75
    EXPECT_EQ(table.drops[1].x, 300.0f);
  }
  // Drops that only touch do not merge.
  LensDropTable table;
  table.drops[0] = {100.0f, 50.0f, 0, 0, 3.0f, 1.0f};
  table.drops[1] = {107.0f, 50.0f, 0, 0, 4.0f, 1.0f};
  table.count = 2;
  MergeLensDrops(table, 0);
  EXPECT_EQ(table.count, 2);
}

TEST_F(PropCameraTest, DropsLeavingTheScreenOrShrinkingAwayAreRemoved) {
  LensDropTable& table = LensDrops();
  table.drops[0] = {-40.0f, 100.0f, 0, 0, 5.0f, 1.0f};
  table.drops[1] = {300.0f, 200.0f, 0, 0, 6.0f, 1.0f};
  table.drops[2] = {100.0f, 600.0f, 0, 0, 5.0f, 1.0f};
  table.drops[3] = {500.0f, 100.0f, 0, 0, 1.5f, 1.0f};
  table.count = 4;
  const LensView view = Looking(0.0f);
  table.previous_eye = view.eye;
  StepLensDrops(table, view, 0.05f);
  ASSERT_EQ(table.count, 1);
  EXPECT_NEAR(table.drops[0].x, 300.0f, 1.0f);
  // Running downward: gravity alone pulls a drop down the lens.
  EXPECT_GT(table.drops[0].vy, 0.0f);
}

TEST_F(PropCameraTest, NoiseLookupsWrapBothWaysIntoTheTable) {
  const uint8_t* table = LensNoiseTable();
  EXPECT_EQ(table[1], FractalNoise2D6(8, 0));
  EXPECT_EQ(table[kLensNoiseColumns + 2], FractalNoise2D6(16, 8));
  struct Case {
    int32_t row, column, index;
  } const cases[] = {{0, 0, 0},      {-1, -1, 59 * 80 + 79}, {60, 80, 0},
                     {-61, 161, 59 * 80 + 1}, {7, -8, 7 * 80 + 72}};
  for (const Case& c : cases) EXPECT_EQ(LensNoiseAt(c.row, c.column), table[c.index]) << c.row << "," << c.column;
  EXPECT_EQ(LensWholePart(-7.9f), -7);
  EXPECT_EQ(LensWholePart(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(LensWholePart(std::numeric_limits<float>::infinity()), 0);
  EXPECT_GT(LensWholePart(1e30f), 2000000000);
}

TEST_F(PropCameraTest, RingsStepByTheRadiusAndReachTheRimOnTheOuterRing) {
  const struct {
    float radius;
    int32_t steps;
  } steps[] = {{1.0f, 5}, {4.0f, 6}, {5.0f, 8}, {10.0f, 16}, {40.0f, 16}};
  for (const auto& s : steps) EXPECT_EQ(LensRingSteps(s.radius), s.steps) << s.radius;
  // A still drop of strength 0: no noise, no stretch.
  const LensDrop drop{200.0f, 100.0f, 0.0f, 0.0f, 10.0f, 0.0f};
  std::vector<LensRingVertex> inner, outer;
  BuildLensRing(drop, 0, 1280.0f, 960.0f, &inner);
  BuildLensRing(drop, 2, 1280.0f, 960.0f, &outer);
  ASSERT_EQ(inner.size(), 2u * 16u + 2u);
  ASSERT_EQ(outer.size(), inner.size());
  // The inner ring starts at the centre (scaled to the screen), showing the
  // image right behind it.
  EXPECT_FLOAT_EQ(inner[0].x, 400.0f);
  EXPECT_FLOAT_EQ(inner[0].y, 200.0f);
  EXPECT_FLOAT_EQ(inner[0].u, 200.0f / 640.0f);
  // The outer ring's rim lies a radius out and samples eight radii across.
  EXPECT_NEAR(outer[1].x, (200.0f + 10.0f) * 2.0f, 1e-3f);
  EXPECT_NEAR(outer[1].u, (200.0f - 80.0f) / 640.0f, 1e-5f);
  // A fast drop is stretched behind its motion, at most by half.
  const LensDrop running{200.0f, 100.0f, 800.0f, 0.0f, 10.0f, 0.0f};
  std::vector<LensRingVertex> stretched;
  BuildLensRing(running, 2, 640.0f, 480.0f, &stretched);
  float left = 1e9f, right = -1e9f;
  for (size_t i = 1; i < stretched.size(); i += 2) {
    left = std::min(left, stretched[i].x);
    right = std::max(right, stretched[i].x);
  }
  EXPECT_NEAR(right, 210.0f, 1e-3f);
  EXPECT_NEAR(left, 200.0f - 15.0f, 1e-3f);
}

}  // namespace
