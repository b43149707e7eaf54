// The debug chase camera chasing a game object that stands in for the
// vehicle, and its spin without one.
#include "cinematics/debug_chase_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

namespace {

// Drives the debug chase camera of the one shared CCameraSystem frame by frame and checks where
// its eye and forward row end up. SetUp resets the controllers and places a game object as the
// vehicle. A test then enables the camera on that object or on null, sets sticks or factors
// directly, and steps it with Run. Because the camera system and the id switch outlive a test,
// TearDown turns the camera off before releasing the vehicle and puts the id switch back last.
class DebugChaseCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ids_were_on_ = CSerializable::IdsOn();
    // Ids go on before the vehicle is created, since the camera holds it by id and the tests
    // expect that id to be non-zero.
    CSerializable::SetIdsOn(true);
    cameras_.ResetControllers();
    cameras_.Init();
    vehicle_ = new CGameObject(0x5EED0900u);
    MoveVehicle(10.0f, 0.0f, 5.0f);
  }
  void TearDown() override {
    DisableDebugChaseCamera();
    cameras_.ResetControllers();
    cameras_.Init();
    vehicle_->Release();
    CSerializable::SetIdsOn(ids_were_on_);
  }
  // The vehicle at (x, y, z) facing +x.
  void MoveVehicle(float x, float y, float z) {
    // Indices 0, 5, 10 and 15 are the diagonal, so this writes an identity whose row 0, the
    // forward row, is +x.
    for (int i = 0; i < 16; ++i) vehicle_->Local().m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    vehicle_->Local().m[12] = x;
    vehicle_->Local().m[13] = y;
    vehicle_->Local().m[14] = z;
    vehicle_->UpdateWorldMatrix(true);
  }
  CDebugChaseCamera& chase() { return cameras_.debug_chase; }
  // At the default step ten frames make one second, which is how the tests turn rates per second
  // into expected values.
  void Run(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) chase().Update(dt);
  }

  CCameraSystem& cameras_ = CCameraSystem::Get();
  CGameObject* vehicle_ = nullptr;
  bool ids_were_on_ = false;
};

TEST_F(DebugChaseCameraTest, SwitchingOnShowsItFromTheTopSlotAndOffHandsTheViewBack) {
  const int32_t shown = cameras_.ActiveController();
  EnableDebugChaseCamera(vehicle_);
  EXPECT_EQ(cameras_.GetSlotController(6), CCameraSystem::kDebugChase);
  EXPECT_EQ(cameras_.ActiveController(), CCameraSystem::kDebugChase);
  EXPECT_NE(chase().vehicle_id, 0u);
  DisableDebugChaseCamera();
  EXPECT_EQ(chase().on, 0);
  EXPECT_EQ(cameras_.ActiveController(), shown);
  // Off, it does not move.
  const Matrix44 before = chase().world;
  Run(5);
  // A byte compare allows no drift at all, unlike a float tolerance.
  EXPECT_EQ(std::memcmp(&before, &chase().world, sizeof before), 0);
}

TEST_F(DebugChaseCameraTest, TheSticksPassTheDeadZone) {
  const struct {
    float in, out;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {-0.5f, 0.0f}, {0.75f, 0.5f}, {-1.0f, -1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(CDebugChaseCamera::DeadZone(c.in), c.out) << c.in;
  EnableDebugChaseCamera(vehicle_);
  // Raw axes are scaled by 32767 before the dead zone: 24575 gives about 0.74999, then (0.74999 -
  // 0.5) x 2 = 0.49998, while 16000 gives about 0.488 and falls inside the zone, so exactly 0.
  const int32_t axes[6] = {32767, 9999, -32767, 24575, 16000, 0};
  chase().ReadSticks(axes, 6);
  EXPECT_NEAR(chase().stick0, 1.0f, 1e-4f);
  EXPECT_NEAR(chase().stick2, -1.0f, 1e-4f);
  EXPECT_NEAR(chase().stick3, 0.49998f, 1e-3f);
  EXPECT_EQ(chase().stick4, 0.0f);
  EXPECT_EQ(chase().stick5, 0.0f);
}

TEST_F(DebugChaseCameraTest, TheHeightFactorMovesOnlyPastTheBandAtItsRates) {
  EnableDebugChaseCamera(vehicle_);
  const struct {
    float stick, start, after_one_second;
  } cases[] = {
      {0.3f, 0.5f, 0.5f},
      {-0.3f, 0.5f, 0.5f},
      // Full up: 0.7 x 0.714 a second, 0 to 1 in 2 s.
      {1.0f, 0.0f, 0.5f},
      // Full down: 1.3 x 0.714 = 0.93 a second.
      {-1.0f, 1.0f, 1.0f - 1.3f * 0.71428573f},
  };
  for (const auto& c : cases) {
    chase().height_factor = c.start;
    chase().stick3 = c.stick;
    Run(10);
    EXPECT_NEAR(chase().height_factor, c.after_one_second, 1e-4f) << c.stick;
  }
  chase().height_factor = 0.0f;
  chase().stick3 = 1.0f;
  // 2.5 s at full stick is longer than the 2 s the whole range takes, so an exact 1 shows the
  // factor stops at its upper end.
  Run(25);
  EXPECT_FLOAT_EQ(chase().height_factor, 1.0f);
  // The distance factor keeps within 0.5 to 4.
  chase().stick2 = 1.0f;
  Run(30);
  EXPECT_FLOAT_EQ(chase().distance_factor, 4.0f);
  chase().stick2 = -1.0f;
  Run(30);
  EXPECT_FLOAT_EQ(chase().distance_factor, 0.5f);
}

TEST_F(DebugChaseCameraTest, TheEyeSettlesBehindAndAboveTheVehicleByTheHeightFactor) {
  EnableDebugChaseCamera(vehicle_);
  const struct {
    float height_factor, distance_factor, above, behind;
  } cases[] = {{0.0f, 1.0f, 2.5f, 6.0f}, {0.0f, 2.0f, 2.5f, 12.0f}, {1.0f, 1.0f, 27.5f, 1.0f}};
  for (const auto& c : cases) {
    chase().height_factor = c.height_factor;
    chase().distance_factor = c.distance_factor;
    // Twenty seconds let the eye settle; the vehicle stands at y = 0, so eye.y is directly the
    // height above it.
    Run(200);
    const Vector3 eye = chase().Eye();
    EXPECT_NEAR(eye.y, c.above, 1e-3f) << c.height_factor;
    EXPECT_NEAR(std::hypot(eye.x - 10.0f, eye.z - 5.0f), c.behind, 1e-3f) << c.height_factor;
    EXPECT_LT(eye.x, 10.0f);  // behind: the vehicle faces +x
    // It looks toward the point ahead of the vehicle.
    EXPECT_GT(MatrixRow(chase().world, 0).x, 0.0f);
  }
}

TEST_F(DebugChaseCameraTest, AVehicleThatJumpsFarTakesTheEyeAlongAtOnce) {
  EnableDebugChaseCamera(vehicle_);
  Run(100);
  // Sideways jumps: below 55 m the eye glides (it keeps its distance but
  // is left off to the side), beyond it jumps straight behind the vehicle.
  const struct {
    float jump;
    bool straight_behind;
  } cases[] = {{30.0f, false}, {80.0f, true}};
  float z = 5.0f;
  for (const auto& c : cases) {
    // Jumps add up, z going 5, 35, 115, and the long run after each one brings the eye back behind
    // the vehicle before the next.
    z += c.jump;
    MoveVehicle(10.0f, 0.0f, z);
    chase().Update(0.01f);
    const Vector3 eye = chase().Eye();
    EXPECT_NEAR(std::hypot(eye.x - 10.0f, eye.z - z), 6.0f, 1e-3f) << c.jump;
    // Comparing two bools checks both ways: the short jump must leave the eye off to the side, the
    // long one must not.
    EXPECT_EQ(std::fabs(eye.z - z) < 0.01f, c.straight_behind) << c.jump << " eye z " << eye.z;
    Run(200);
  }
}

TEST_F(DebugChaseCameraTest, WithoutAVehicleItSpinsTwentyMetresUpAtOneRadianASecond) {
  EnableDebugChaseCamera(nullptr);
  // The angle is static and carries over between tests, so only its change is measured.
  const float start = CDebugChaseCamera::spin_angle;
  Run(10);
  EXPECT_NEAR(CDebugChaseCamera::spin_angle - start, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(chase().Eye().y, 20.0f);
  EXPECT_FLOAT_EQ(chase().Eye().x, 0.0f);
  // The forward row turned by the spin angle about the vertical.
  const float heading = std::atan2(chase().world.m[2], chase().world.m[0]);
  // atan2 stays within half a turn, so the running angle is wrapped to match; the absolute values
  // leave the direction of spin unchecked.
  EXPECT_NEAR(std::fabs(heading), std::fabs(WrapAngle(CDebugChaseCamera::spin_angle)), 1e-4f);
}

TEST_F(DebugChaseCameraTest, TheCameraSystemForgetsTheChasedVehicle) {
  EnableDebugChaseCamera(vehicle_);
  const uint32_t id = chase().vehicle_id;
  // With an id of 0 the final check would pass without anything being forgotten, so the test stops
  // here.
  ASSERT_NE(id, 0u);
  // An id that doesn't match must leave the chased vehicle alone.
  cameras_.ForgetObject(id + 1);
  EXPECT_EQ(chase().vehicle_id, id);
  cameras_.ForgetObject(id);
  EXPECT_EQ(chase().vehicle_id, 0u);
}

}  // namespace
