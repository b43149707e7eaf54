// The fly-to camera over a world of boxes: how a change of view is
// classified, the fixed sub-steps over the shared leftover, the flight's
// hand-over to the blend camera and its end, the turn-then-cut flight, and
// the unit held by id.
#include <gtest/gtest.h>

#include <cmath>

#include "cinematics/camera_box_world.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/fly_to_camera.h"

namespace {

class FlyToCameraTest : public CameraBoxWorldTest {
 protected:
  void SetUp() override {
    CameraBoxWorldTest::SetUp();
    CFlyToCamera::ResetSharedState();
  }
  void TearDown() override {
    CFlyToCamera::ResetSharedState();
    CameraBoxWorldTest::TearDown();
  }
  // A view at `eye` looking along the heading (radians), level.
  static Matrix44 View(const Vector3& eye, float heading) {
    Matrix44 m = *Mat4Identity();
    OrientationFromYawPitch(heading, 0.0f, &m);
    SetMatrixRow(m, 3, eye, 1.0f);
    return m;
  }
  static int32_t Classify(const Matrix44& from, const Matrix44& to) {
    const CameraTuning& t = g_CameraTuning;
    return CFlyToCamera::ClassifyTransition(from, to, t.transition_near_distance, t.transition_mid_distance,
                                            t.transition_far_distance);
  }
  // The destination: the second fixed camera, shown from slot 0.
  CCamera& Destination(const Vector3& eye, float heading) {
    CCameraSystem& system = CCameraSystem::Get();
    system.script_fixed.SetMatrix(View(eye, heading));
    system.SetSlot(CCameraSystem::kScriptFixed, 0);
    return system.script_fixed;
  }
  // The fly-to and blend cameras' frame.
  static void Frame(float dt) {
    CCameraSystem& system = CCameraSystem::Get();
    system.fly_to.Update(dt);
    system.blend.Update(dt);
  }
};

constexpr float kHalfTurn = 3.14159265f;
constexpr float kQuarterTurn = 1.5707963f;

TEST_F(FlyToCameraTest, TransitionsAreClassifiedByDistanceHeadingAndFacing) {
  const Matrix44 from = View({0.0f, 1.5f, 0.0f}, 0.0f);
  struct Row {
    Vector3 eye;
    float heading;
    bool wall_between;
    int32_t mode;
  };
  const Row rows[] = {
      {{0.5f, 1.5f, 0.3f}, kHalfTurn, false, CFlyToCamera::kModeFly},            // within 1 m
      {{40.0f, 1.5f, 0.0f}, 0.0f, false, CFlyToCamera::kModeCut},                // far ahead
      {{-40.0f, 1.5f, 0.0f}, 0.0f, false, CFlyToCamera::kModeTurnThenCut},       // far behind
      {{25.0f, 1.5f, 0.0f}, 0.0f, false, CFlyToCamera::kModeFly},                // mid, ahead
      {{0.0f, 1.5f, 25.0f}, 0.0f, false, CFlyToCamera::kModeTurnThenFly},        // mid, aside
      {{0.0f, 1.5f, 10.0f}, 0.0f, false, CFlyToCamera::kModeFlyWithoutUnit},     // aside, alike, clear
      {{0.0f, 1.5f, 10.0f}, 0.0f, true, CFlyToCamera::kModeTurnThenFly},         // the same, blocked
      {{0.0f, 1.5f, 10.0f}, kHalfTurn, false, CFlyToCamera::kModeTurnThenFly},   // aside, opposed
      {{0.0f, 1.5f, -10.0f}, 0.0f, false, CFlyToCamera::kModeFlyWithoutUnit},    // other side, alike
      {{-10.0f, 1.5f, 0.1f}, kQuarterTurn, false, CFlyToCamera::kModeFreeFlight},  // behind, turned
      {{-10.0f, 1.5f, 0.1f}, -kQuarterTurn, false, CFlyToCamera::kModeFreeFlight}, // behind, turned back
  };
  for (const Row& row : rows) {
    CPhysicsBody* wall = row.wall_between ? Box(0.0f, 1.5f, 5.0f, 3.0f, 3.0f, 0.2f) : nullptr;
    EXPECT_EQ(Classify(from, View(row.eye, row.heading)), row.mode)
        << row.eye.x << " " << row.eye.z << " " << row.heading << " " << row.wall_between;
    if (wall != nullptr) RemoveBox(wall);
  }
}

TEST_F(FlyToCameraTest, FramesRunFixedSubStepsOverTheSharedLeftover) {
  CCameraSystem& system = CCameraSystem::Get();
  CFlyToCamera& fly = system.fly_to;
  CCamera& to = Destination({8.0f, 1.5f, 0.0f}, 0.0f);
  CFixedCamera from;
  from.SetMatrix(View({0.0f, 1.5f, 0.0f}, 0.0f));
  from.zoom = 3.0f;
  fly.Start(&to, from, 0, 2, CFlyToCamera::kModeFly);
  ASSERT_EQ(fly.state, CFlyToCamera::kFlying);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kFlyTo);
  EXPECT_FLOAT_EQ(fly.zoom, 3.0f);
  // 0.035 s: three sub-steps of 0.01 and one of 0.005, nothing carried.
  fly.Update(0.035f);
  const float expected = 1.0f + 2.0f * 0.93f * 0.93f * 0.93f * (1.0f - 7.0f * 0.005f);
  EXPECT_NEAR(fly.zoom, expected, 1e-4f);
  EXPECT_NEAR(CFlyToCamera::Leftover(), 0.0f, 1e-6f);
  // 0.0005 s: no sub-step, the time carried into the next frame.
  const Matrix44 before = fly.world;
  const float zoom_before = fly.zoom;
  fly.Update(0.0005f);
  EXPECT_FLOAT_EQ(CFlyToCamera::Leftover(), 0.0005f);
  EXPECT_EQ(fly.zoom, zoom_before);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fly.world.m[i], before.m[i]) << i;
  fly.Update(0.0006f);
  EXPECT_NEAR(CFlyToCamera::Leftover(), 0.0f, 1e-6f);
  EXPECT_LT(fly.zoom, zoom_before);
}

TEST_F(FlyToCameraTest, AFlightHandsOverOnceAndEndsOnTheDestination) {
  CCameraSystem& system = CCameraSystem::Get();
  CFlyToCamera& fly = system.fly_to;
  CCamera& to = Destination({8.0f, 1.5f, 0.0f}, 0.0f);
  CGameObject* unit = Object(10.0f, 0.0f, 0.0f);
  CFixedCamera from;
  from.SetMatrix(View({0.0f, 1.5f, 0.3f}, 0.0f));
  from.zoom = 2.5f;
  fly.Start(&to, from, CameraObjectId(unit), 2, Classify(from.world, to.world));
  ASSERT_EQ(fly.state, CFlyToCamera::kFlying);
  ASSERT_EQ(system.slots[2], CCameraSystem::kFlyTo);
  int hand_overs = 0;
  float last_progress = 0.0f;
  bool ended = false;
  for (int frame = 0; frame < 600 && !ended; ++frame) {
    const uint8_t handed = fly.handed_over;
    Frame(0.033f);
    if (fly.handed_over != handed) {
      ++hand_overs;
      EXPECT_EQ(system.slots[2], CCameraSystem::kBlend);
      EXPECT_LT(FlatLength(fly.Eye() - to.Eye()), g_CameraTuning.fly_to_arrival_radius + 0.01f);
      last_progress = system.blend.progress;
    } else if (fly.handed_over != 0 && fly.IsActive()) {
      // A second hand-over would start the blend again from 0.
      EXPECT_GE(system.blend.progress, last_progress);
      last_progress = system.blend.progress;
    }
    ended = !fly.IsActive();
  }
  ASSERT_TRUE(ended) << "the flight never ended, state " << fly.state;
  EXPECT_EQ(hand_overs, 1);
  EXPECT_EQ(fly.state, CFlyToCamera::kIdle);
  EXPECT_EQ(fly.destination, nullptr);
  EXPECT_EQ(system.slots[2], 0);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kScriptFixed);
  EXPECT_NEAR(fly.zoom, 1.0f, 0.01f);
  // Over the flight the view turned to look at the unit.
  EXPECT_GT(MatrixRow(fly.world, 0).x, 0.9f);
}

// A wall it cannot pass stops a flight at the wall for good: held there,
// it hands over to the blend, which carries the view into the destination,
// and the flight ends. A flight with its way clear still hands over only
// on arrival.
TEST_F(FlyToCameraTest, AFlightHeldByAWallHandsOverAndEnds) {
  struct Row {
    const char* name;
    bool wall;
    bool with_unit;
    int32_t mode;
  };
  const Row rows[] = {
      {"clear, 25 m, no unit", false, false, CFlyToCamera::kModeFly},
      {"walled, no unit", true, false, CFlyToCamera::kModeFly},
      {"walled, looking at the unit", true, true, CFlyToCamera::kModeFly},
      {"walled, without the unit", true, false, CFlyToCamera::kModeFlyWithoutUnit},
      {"walled, free flight", true, false, CFlyToCamera::kModeFreeFlight},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CCameraSystem& system = CCameraSystem::Get();
    CFlyToCamera& fly = system.fly_to;
    CCamera& to = Destination({25.0f, 1.5f, 0.0f}, 0.0f);
    // A wall across the whole way, 12 m ahead, closed all round.
    CPhysicsBody* wall = row.wall ? Box(12.0f, 1.5f, 0.0f, 0.5f, 20.0f, 40.0f) : nullptr;
    CGameObject* unit = row.with_unit ? Object(26.0f, 0.0f, 0.0f) : nullptr;
    CFixedCamera from;
    from.SetMatrix(View({0.0f, 1.5f, 0.0f}, 0.0f));
    CFlyToCamera::ResetSharedState();
    fly.Start(&to, from, CameraObjectId(unit), 2, row.mode);
    ASSERT_TRUE(fly.IsRunning());
    int hand_overs = 0;
    float eye_at_hand_over = 0.0f;
    int frames = 0;
    for (; frames < 300 && fly.IsActive(); ++frames) {
      const uint8_t handed = fly.handed_over;
      Frame(0.033f);
      if (fly.handed_over != handed) {
        ++hand_overs;
        eye_at_hand_over = fly.Eye().x;
        EXPECT_EQ(system.slots[2], CCameraSystem::kBlend);
      }
    }
    EXPECT_FALSE(fly.IsActive()) << "the flight never ended, state " << fly.state;
    EXPECT_EQ(hand_overs, 1);
    EXPECT_EQ(system.ActiveController(), CCameraSystem::kScriptFixed);
    if (row.wall) {
      // Held on its side of the wall (its face at x = 11.5).
      EXPECT_LT(eye_at_hand_over, 11.5f);
      EXPECT_GT(eye_at_hand_over, 5.0f);
    } else {
      EXPECT_GT(eye_at_hand_over, 25.0f - g_CameraTuning.fly_to_arrival_radius - 0.01f);
    }
    // Three seconds of frames at the most: the held half second and the
    // half-second blend.
    EXPECT_LT(frames, 91);
    if (wall != nullptr) RemoveBox(wall);
  }
}

TEST_F(FlyToCameraTest, CutsTurnsAndFreeFlightStartAsTheirModesSay) {
  CCameraSystem& system = CCameraSystem::Get();
  CFlyToCamera& fly = system.fly_to;
  CCamera& to = Destination({-12.0f, 1.5f, 0.0f}, kQuarterTurn);
  CFixedCamera from;
  from.SetMatrix(View({0.0f, 1.5f, 0.0f}, 0.0f));
  // A cut: no flight, the destination shown.
  fly.Start(&to, from, 0, 2, CFlyToCamera::kModeCut);
  EXPECT_FALSE(fly.IsActive());
  EXPECT_EQ(system.slots[2], 0);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kScriptFixed);
  // No destination: idle.
  fly.Start(nullptr, from, 0, 2, CFlyToCamera::kModeFly);
  EXPECT_FALSE(fly.IsRunning());
  // Free flight keeps looking at the point 2 m ahead of the old view.
  fly.Start(&to, from, 0, 2, CFlyToCamera::kModeFreeFlight);
  ASSERT_EQ(fly.state, CFlyToCamera::kFreeFlight);
  for (int frame = 0; frame < 20; ++frame) Frame(0.033f);
  EXPECT_NEAR(fly.rig.look_target.x, 2.0f, 1e-5f);
  EXPECT_NEAR(fly.rig.look_target.z, 0.0f, 1e-5f);
  EXPECT_LT(fly.Eye().x, -0.1f) << "the eye flies toward the destination";
  // Turn then cut: the view turns toward the destination, then the slot
  // empties without a hand-over.
  fly.Start(&to, from, 0, 2, CFlyToCamera::kModeTurnThenCut);
  ASSERT_EQ(fly.state, CFlyToCamera::kTurnThenCut);
  for (int frame = 0; frame < 300 && fly.IsActive(); ++frame) Frame(0.033f);
  EXPECT_FALSE(fly.IsActive());
  EXPECT_EQ(fly.handed_over, 0);
  EXPECT_EQ(system.slots[2], 0);
  EXPECT_EQ(system.ActiveController(), CCameraSystem::kScriptFixed);
}

TEST_F(FlyToCameraTest, TheStartKeepsClearOfSceneryJustBehind) {
  CCameraSystem& system = CCameraSystem::Get();
  CCamera& to = Destination({8.0f, 1.5f, 0.0f}, 0.0f);
  CFixedCamera from;
  from.SetMatrix(View({0.0f, 1.5f, 0.0f}, 0.0f));
  // A wall whose face stands 0.1 behind the old eye.
  Box(-0.6f, 1.5f, 0.0f, 0.5f, 3.0f, 3.0f);
  system.fly_to.Start(&to, from, 0, 2, CFlyToCamera::kModeFly);
  EXPECT_NEAR(system.fly_to.Eye().x, 0.15f, 0.02f);
}

TEST_F(FlyToCameraTest, ForgettingTheUnitLooksAheadInstead) {
  CCameraSystem& system = CCameraSystem::Get();
  CFlyToCamera& fly = system.fly_to;
  CCamera& to = Destination({8.0f, 1.5f, 0.0f}, 0.0f);
  CGameObject* unit = Object(0.0f, 0.0f, 10.0f);
  CFixedCamera from;
  from.SetMatrix(View({0.0f, 1.5f, 0.0f}, 0.0f));
  fly.Start(&to, from, CameraObjectId(unit), 2, CFlyToCamera::kModeFly);
  Frame(0.033f);
  EXPECT_NEAR(fly.rig.look_target.z, 10.0f, 1e-4f);
  system.ForgetObject(CameraObjectId(unit));
  EXPECT_EQ(fly.unit_id, 0u);
  Frame(0.033f);
  // Looking ahead: the destination plus the view's forward row x 1000.
  EXPECT_GT(fly.rig.look_target.x, 500.0f);
}

TEST_F(FlyToCameraTest, WithoutAControlledUnitThePrecisionAndShoulderCamerasStayOff) {
  CCameraSystem& system = CCameraSystem::Get();
  const Matrix44 view = View({3.0f, 2.0f, 1.0f}, 0.5f);
  system.precision.SetMatrix(View({-1.0f, 4.0f, 2.0f}, 1.0f));
  const Matrix44 kept = system.precision.world;
  system.precision.Activate(0.03f, view);
  EXPECT_FALSE(system.precision.IsActive());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(system.precision.world.m[i], kept.m[i]) << i;
  system.shoulder.Activate(MatrixRow(view, 0));
  EXPECT_FALSE(system.shoulder.IsActive());
  EXPECT_EQ(system.shoulder.soldier_id, 0u);
}

}  // namespace
