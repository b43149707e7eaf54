// The replay camera: the replay input's slot-5 toggle and the fly step over
// a physics world with a floor.
#include "cinematics/replay_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"
#include "hud/hud_controller.h"
#include "input/controller_input.h"
#include "input/debug_input_contexts.h"
#include "input/input_action_handlers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"

namespace {

class ReplayCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
    cameras_.ResetControllers();
    cameras_.Init();
    kept_tuning_ = g_CameraTuning;
  }
  void TearDown() override {
    g_CameraTuning = kept_tuning_;
    camera().StopFly();
    cameras_.ResetControllers();
    cameras_.Init();
    physics_.ShutdownLevel();
    for (CPhysicsBody* body : bodies_) body->RemoveReference();
  }
  // A floor whose top lies at y = 0.
  void Floor() {
    Matrix44 m = *Mat4Identity();
    m.m[13] = -1.0f;
    CPhysicsBody* body = MakeFixedBoxBody({500.0f, 1.0f, 500.0f}, m, 1);
    physics_.GetWorld()->AddEntity(body, true);
    bodies_.push_back(body);
  }
  CReplayCamera& camera() { return cameras_.replay; }
  // The camera at `eye` looking along +x, level.
  void Place(const Vector3& eye) {
    Matrix44 m = *Mat4Identity();
    SetMatrixRow(m, 3, eye, 1.0f);
    camera().SetMatrix(m);
  }
  // One fly step of `ms` with a single channel set.
  void FlyWith(size_t channel, int32_t value, uint32_t ms = 100) {
    std::vector<int32_t> channels(CReplayCamera::kChannels, 0);
    channels[channel] = value;
    camera().Fly(ms, channels.data(), channels.size());
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  CCameraSystem& cameras_ = CCameraSystem::Get();
  std::vector<CPhysicsBody*> bodies_;
  CameraTuning kept_tuning_;
};

TEST_F(ReplayCameraTest, TheToggleTwiceReturnsToTheViewShownWithSlotFiveEmpty) {
  const int32_t shown = cameras_.ActiveController();
  ASSERT_NE(shown, CCameraSystem::kReplay);
  EXPECT_FALSE(InputActionReplayCamera(0, 0, 0, 0, false, 0.0f));  // not consumed
  EXPECT_EQ(cameras_.GetSlotController(5), CCameraSystem::kReplay);
  EXPECT_EQ(cameras_.ActiveController(), CCameraSystem::kReplay);
  EXPECT_FALSE(InputActionReplayCamera(0, 0, 0, 0, false, 0.0f));
  EXPECT_EQ(cameras_.GetSlotController(5), 0);
  EXPECT_EQ(cameras_.ActiveController(), shown);
}

TEST_F(ReplayCameraTest, SetMatrixTakesTheHeadingAndPitchOfTheForwardRow) {
  Matrix44 m = *Mat4Identity();
  OrientationFromYawPitch(0.7f, -0.3f, &m);
  camera().SetMatrix(m);
  EXPECT_NEAR(camera().yaw, 0.7f, 1e-5f);
  EXPECT_NEAR(camera().pitch, -0.3f, 1e-5f);
  // Its update keeps the view where it is.
  camera().Update(0.5f);
  EXPECT_EQ(std::memcmp(&camera().world, &m, sizeof m), 0);
}

TEST_F(ReplayCameraTest, SticksInsideTheBandDoNothingAndPastItMoveAndTurn) {
  Place({0.0f, 5.0f, 0.0f});
  // The band: 16383 / 32767 lies just inside 0.5.
  EXPECT_EQ(ReplayBandValue(0.5f), 0.0f);
  EXPECT_EQ(ReplayBandValue(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(ReplayBandValue(0.75f), 0.5f);
  EXPECT_FLOAT_EQ(ReplayBandValue(-1.0f), -1.0f);
  for (size_t channel : {CReplayCamera::kSideChannel, CReplayCamera::kForwardChannel, CReplayCamera::kTurnChannel,
                         CReplayCamera::kPitchChannel}) {
    FlyWith(channel, 16383);
    EXPECT_FLOAT_EQ(camera().Eye().x, 0.0f) << channel;
    EXPECT_FLOAT_EQ(camera().Eye().z, 0.0f) << channel;
    EXPECT_FLOAT_EQ(camera().yaw, 0.0f) << channel;
    EXPECT_FLOAT_EQ(camera().pitch, 0.0f) << channel;
  }
  // Full forward for 0.1 s at the default 10 m/s: one metre along +x.
  FlyWith(CReplayCamera::kForwardChannel, 32767);
  EXPECT_NEAR(camera().Eye().x, 1.0f, 1e-4f);
  // Full turn for 0.1 s: 0.3 rad.
  FlyWith(CReplayCamera::kTurnChannel, 32767);
  EXPECT_NEAR(camera().yaw, 0.3f, 1e-5f);
  // The fine turn takes the raw value times 0.003, with no time step.
  FlyWith(CReplayCamera::kFineTurnChannel, 10, 0);
  EXPECT_NEAR(camera().yaw, 0.33f, 1e-5f);
}

TEST_F(ReplayCameraTest, ThePitchStopsShortOfStraightUpAndDown) {
  Place({0.0f, 5.0f, 0.0f});
  for (int i = 0; i < 40; ++i) FlyWith(CReplayCamera::kPitchChannel, 32767);
  EXPECT_FLOAT_EQ(camera().pitch, 1.5707964f - 0.01f);
  EXPECT_LT(MatrixRow(camera().world, 0).y, 1.0f);
  for (int i = 0; i < 80; ++i) FlyWith(CReplayCamera::kPitchChannel, -32767);
  EXPECT_FLOAT_EQ(camera().pitch, -(1.5707964f - 0.01f));
}

TEST_F(ReplayCameraTest, VerticalFlyingWaitsUntilBothVerticalInputsAreReleased) {
  Place({0.0f, 5.0f, 0.0f});
  camera().StartFly();
  EXPECT_EQ(CReplayCamera::FlyCamera(), &camera());
  FlyWith(CReplayCamera::kUpChannel, 32767);
  EXPECT_FLOAT_EQ(camera().Eye().y, 5.0f);
  FlyWith(CReplayCamera::kDownChannel, 32767);
  EXPECT_FLOAT_EQ(camera().Eye().y, 5.0f);
  FlyWith(CReplayCamera::kSideChannel, 0);  // both let go
  FlyWith(CReplayCamera::kUpChannel, 32767);
  EXPECT_NEAR(camera().Eye().y, 6.0f, 1e-4f);
  FlyWith(CReplayCamera::kDownChannel, 32767);
  EXPECT_NEAR(camera().Eye().y, 5.0f, 1e-4f);
  camera().StopFly();
  EXPECT_EQ(CReplayCamera::FlyCamera(), nullptr);
}

// The fly control's input context goes on top of the input stack with the
// HUD's cinematic layout; each input frame flies the camera by the active
// pad's left stick; one camera at a time is flown, and the level's end lets
// it go.
TEST_F(ReplayCameraTest, TheFlyControlTakesTheInputStackAndFliesByTheActivePad) {
  CInputSystem& input = CInputSystem::Get();
  input.Init();
  input.SetActiveControllerSlot(0);
  CInputContextStack& stack = input.Stacks().main;
  CHUDController& hud = CHUDController::Get();
  const uint32_t kept_flags = hud.flag_word;
  hud.flag_word &= ~CHUDController::kCinematicLayout;
  Place({0.0f, 5.0f, 0.0f});

  camera().StartFly();
  EXPECT_EQ(stack.Top(), &camera().fly_context);
  EXPECT_TRUE(camera().fly_context.IsActive());
  EXPECT_EQ(DebugInputContextCount(), 1u);
  EXPECT_NE(hud.flag_word & CHUDController::kCinematicLayout, 0u);
  // Starting it again changes nothing.
  camera().StartFly();
  EXPECT_EQ(DebugInputContextCount(), 1u);
  // The left stick full forward for 100 ms at 10 m/s: a metre along +x;
  // the right stick full right turns it 0.3 rad.
  input.Record(0).analog.data[9] = 32767;
  input.Stacks().ProcessFrame(100);
  EXPECT_NEAR(camera().Eye().x, 1.0f, 1e-4f);
  input.Record(0).analog.data[9] = 0;
  input.Record(0).analog.data[10] = 32767;
  input.Stacks().ProcessFrame(100);
  EXPECT_NEAR(camera().yaw, 0.3f, 1e-5f);
  input.Record(0).analog.data[10] = 0;

  // The second replay camera taking the control lets the first go.
  cameras_.second_replay.StartFly();
  EXPECT_EQ(CReplayCamera::FlyCamera(), &cameras_.second_replay);
  EXPECT_FALSE(camera().fly_context.IsOnStack());
  EXPECT_EQ(stack.Top(), &cameras_.second_replay.fly_context);
  EXPECT_EQ(DebugInputContextCount(), 1u);
  cameras_.second_replay.StopFly();
  EXPECT_EQ(CReplayCamera::FlyCamera(), nullptr);
  EXPECT_FALSE(cameras_.second_replay.fly_context.IsOnStack());
  EXPECT_EQ(DebugInputContextCount(), 0u);
  EXPECT_EQ(hud.flag_word & CHUDController::kCinematicLayout, 0u);
  // Stopping a camera not flown does nothing.
  camera().StopFly();
  EXPECT_EQ(DebugInputContextCount(), 0u);

  // The level's end, after the stacks were emptied, lets the control go.
  camera().StartFly();
  input.RemoveAllContexts();
  cameras_.ResetControllers();
  EXPECT_EQ(CReplayCamera::FlyCamera(), nullptr);
  EXPECT_EQ(DebugInputContextCount(), 0u);
  EXPECT_EQ(hud.flag_word & CHUDController::kCinematicLayout, 0u);
  input.SetActiveControllerSlot(-1);
  hud.flag_word = kept_flags;
}

TEST_F(ReplayCameraTest, TheDistanceScaledSpeedComesFromTheGroundBelow) {
  Floor();
  struct Case {
    bool scaled;
    float height;
    float speed;
  } const cases[] = {
      {false, 40.0f, 10.0f},
      // 40 m above the floor: 40 x 6.0 / 2.25.
      {true, 40.0f, 106.666664f},
      // 1 m above: 2.67 m/s.
      {true, 1.0f, 2.6666667f},
      // 100 m up: nothing within 93.75 m below, so the height above the
      // replay ground (0) counts: 266.7, capped at 250.
      {true, 100.0f, 250.0f},
      // Below the replay ground with nothing beneath: the default 10 m/s.
      {true, -200.0f, 10.0f},
  };
  for (const Case& c : cases) {
    g_CameraTuning.replay_distance_scaled_speed = c.scaled ? 1 : 0;
    Place({0.0f, c.height, 0.0f});
    EXPECT_NEAR(camera().FlySpeed(), c.speed, 0.02f) << c.height;
  }
}

}  // namespace
