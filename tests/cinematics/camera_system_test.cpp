// The camera system's slots, snapshot share and per-frame publish, the
// tuning record, the shared geometry, the camera node, blend and shake, as
// tables of the edge cases.
#include "cinematics/camera_system.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_shake.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "render/vorn_camera.h"

namespace {

class CameraSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCameraSystem& system = CCameraSystem::Get();
    system.ResetControllers();
    system.Init();
    CCameraShake::Get().Init();
  }
  void TearDown() override { SetUp(); }
  CCameraSystem& system_ = CCameraSystem::Get();
};

TEST_F(CameraSystemTest, TheHighestFilledSlotIsShown) {
  EXPECT_EQ(system_.active_slot, 0);
  EXPECT_EQ(system_.ActiveController(), 0);
  EXPECT_EQ(&system_.Shown(), &system_.default_fixed);
  system_.SetSlot(1, 0);
  system_.SetSlot(6, 2);
  system_.SetSlot(8, 5);
  EXPECT_EQ(system_.ActiveController(), 8);
  EXPECT_EQ(system_.active_slot, 5);
  system_.slots[5] = 0;
  system_.SelectActiveCamera();
  EXPECT_EQ(system_.ActiveController(), 6);
  // An empty slot above never hides a filled one below.
  system_.slots[2] = 0;
  system_.SelectActiveCamera();
  EXPECT_EQ(system_.ActiveController(), 1);
  // -1 copies the shown controller into the slot.
  system_.SetSlot(-1, 4);
  EXPECT_EQ(system_.slots[4], 1);
  EXPECT_EQ(system_.GetSlotController(-1), 1);
  EXPECT_EQ(system_.GetCamera(-1), &system_.soldier);
  EXPECT_EQ(system_.IndexOf(&system_.prop), 12);
  EXPECT_EQ(system_.IndexOf(nullptr), 0);
}

TEST_F(CameraSystemTest, TheSlotShareWritesTheBaseViewAndReadsNoControllerAsEmpty) {
  const int32_t written[7] = {1, 3, 6, 12, 7, 8, 10};
  for (int i = 0; i < 7; ++i) system_.slots[i] = written[i];
  CBitBuffer buffer(4096);
  ASSERT_TRUE(system_.Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  // The slot share is the last 28 bits.
  buffer.SetPosition(end - 28);
  const uint32_t expected[7] = {1, 0, 0, 0, 7, 8, 10};
  for (uint32_t value : expected) EXPECT_EQ(buffer.ReadBits(4), value);
  buffer.SetPosition(0);
  for (int32_t& slot : system_.slots) slot = 0;
  ASSERT_TRUE(system_.Serialize(buffer, 5));
  const int32_t read[7] = {1, 0, 0, 0, 7, 8, 10};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(system_.slots[i], read[i]) << i;
  EXPECT_EQ(system_.ActiveController(), 10);

  // A slot field of 13 to 15 names no controller: an empty slot.
  buffer.SetPosition(end - 28);
  for (int i = 0; i < 7; ++i) buffer.WriteBits(i == 0 ? 1u : 15u, 4);
  buffer.SetPosition(0);
  ASSERT_TRUE(system_.Serialize(buffer, 5));
  EXPECT_EQ(system_.slots[0], 1);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(system_.slots[i], 0) << i;
  EXPECT_EQ(system_.ActiveController(), 1);
}

TEST_F(CameraSystemTest, ALoadLetsGoOfTheBoneTheBoneCameraRodeButKeepsTheScriptFrame) {
  CBitBuffer buffer(4096);
  ASSERT_TRUE(system_.Serialize(buffer, 4));
  Matrix44 bone = *Mat4Identity();
  system_.bone.Attach(&bone, 1000.0f, 1000.0f, true, *Mat4Identity());
  buffer.SetPosition(0);
  ASSERT_TRUE(system_.Serialize(buffer, 5));
  EXPECT_EQ(system_.bone.source, nullptr);
  // Even a refused share lets it go.
  system_.bone.Attach(&bone, 1000.0f, 1000.0f, true, *Mat4Identity());
  CBitBuffer empty(4);
  EXPECT_FALSE(system_.Serialize(empty, 5));
  EXPECT_EQ(system_.bone.source, nullptr);
  // The script view's frame is the system's own.
  system_.SetScriptCamera({0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 1.0f, 0.0f, 0.0f);
  buffer.SetPosition(0);
  ASSERT_TRUE(system_.Serialize(buffer, 5));
  EXPECT_EQ(system_.bone.source, &system_.script_frame);
}

TEST_F(CameraSystemTest, TheBoneCamerasShareComesBackAndANonNumberRefusesItNamingTheCamera) {
  Matrix44 riding = *Mat4Identity();
  Matrix44 view = *Mat4Identity();
  view.m[12] = 3.0f;
  view.m[13] = 1.5f;
  view.m[14] = -7.25f;
  system_.bone.Attach(&riding, 1000.0f, 1000.0f, true, view);
  system_.bone.SetFlag(CCamera::kActive, true);
  system_.bone.SetZoomBlend(2.0f, 1.0f, 0.5f);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(system_.Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  // The bone camera's 546 bits lie before the 28 bits of the slots: its
  // matrix, the active bit, the zoom goal and the flip bit.
  ASSERT_EQ(CBoneCamera::kShareBits, 546u);
  const uint32_t bone_start = end - 28 - CBoneCamera::kShareBits;
  buffer.SetPosition(bone_start + 12 * 32);
  EXPECT_EQ(buffer.ReadFloat(), 3.0f);
  buffer.SetPosition(bone_start + 16 * 32);
  EXPECT_EQ(buffer.ReadBits(1), 1u);
  EXPECT_EQ(buffer.ReadFloat(), 2.0f);
  EXPECT_EQ(buffer.ReadBits(1), 1u);

  system_.bone.OnReset();
  system_.bone.SetFlag(CCamera::kActive, false);
  system_.bone.SetMatrix(*Mat4Identity());
  buffer.SetPosition(0);
  ASSERT_TRUE(system_.Serialize(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), end);
  EXPECT_TRUE(system_.bone.IsActive());
  EXPECT_EQ(system_.bone.Eye().z, -7.25f);
  EXPECT_EQ(system_.bone.zoom_goal, 2.0f);
  EXPECT_EQ(system_.bone.zoom, 2.0f);
  EXPECT_EQ(system_.bone.bone_flags, CBoneCamera::kFlip);
  EXPECT_EQ(system_.bone.source, nullptr);
  // Without its source the camera holds the view it was saved with.
  system_.bone.Update(0.033f);
  EXPECT_EQ(system_.bone.Eye().x, 3.0f);

  // A zoom goal that is not a number refuses the share, naming the camera.
  buffer.SetPosition(bone_start + 16 * 32 + 1);
  buffer.WriteBits(0xFFFFFFFFu, 32);
  buffer.SetPosition(0);
  std::string log;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { log += text + "\n"; });
  EXPECT_FALSE(system_.Serialize(buffer, 5));
  SetLogSink(nullptr);
  EXPECT_NE(log.find("the bone camera's state holds a value that is not a number"), std::string::npos) << log;
  EXPECT_TRUE(system_.bone.SharedValuesFinite());
}

TEST_F(CameraSystemTest, AShortShareFailsTheRead) {
  CBitBuffer full(4096);
  ASSERT_TRUE(system_.Serialize(full, 4));
  const uint32_t bits = full.GetPosition();
  const uint32_t bytes = (bits + 7) / 8;
  for (uint32_t cut : {0u, 12u, 160u, bytes - 4u}) {
    std::vector<uint8_t> copy(full.Data(), full.Data() + cut);
    copy.push_back(0);
    CBitBuffer shorter(copy.data(), cut, false);
    EXPECT_FALSE(system_.Serialize(shorter, 5)) << cut;
  }
  // The whole share reads.
  CBitBuffer whole(const_cast<uint8_t*>(full.Data()), bytes, false);
  EXPECT_TRUE(system_.Serialize(whole, 5));
  // A value that is not a number refuses it (the soldier camera's first
  // float begins at bit 1: all ones is a NaN).
  std::vector<uint8_t> bad(full.Data(), full.Data() + bytes);
  for (int i = 0; i < 5; ++i) bad[i] = 0xFF;
  CBitBuffer malformed(bad.data(), bytes, false);
  EXPECT_FALSE(system_.Serialize(malformed, 5));
  EXPECT_EQ(system_.ActiveController(), 0);
  // The refused values are not kept: the soldier camera's rig holds none,
  // and the whole share reads again.
  EXPECT_TRUE(system_.soldier.SharedValuesFinite());
  CBitBuffer again(const_cast<uint8_t*>(full.Data()), bytes, false);
  EXPECT_TRUE(system_.Serialize(again, 5));
}

TEST_F(CameraSystemTest, TuningDefaultsAreBuiltIn) {
  const CameraTuning t;
  EXPECT_EQ(std::bit_cast<uint32_t>(t.shoulder_aim_yaw_gain), 0x40800006u);
  EXPECT_EQ(std::bit_cast<uint32_t>(t.follow_aim_yaw_gain), 0x4000000Du);
  // 123 values: 122 of 32 bits, then the byte.
  EXPECT_EQ(offsetof(CameraTuning, replay_distance_scaled_speed), 122u * 4u);
  struct Row {
    float value;
    float expected;
  };
  const Row rows[] = {{t.soldier_eye_height, 0.6f},
                      {t.default_distance, 2.0f},
                      {t.pitch_bias, 0.2f},
                      {t.soldier_pitch_bias, -0.2f},
                      {t.free_look_pitch_minimum, -0.8f},
                      {t.free_look_pitch_maximum, 0.54f},
                      {t.follow_default_distance, 8.5f},
                      {t.shake_scale, 0.1f},
                      {t.pause_spin_rate, 0.25f},
                      {t.replay_speed_divisor, 2.25f}};
  for (const Row& row : rows) EXPECT_EQ(row.value, row.expected);
  EXPECT_EQ(t.probe_ray_count, 4);
  EXPECT_EQ(t.follow_probe_ray_count, 2);
  EXPECT_EQ(t.pause_spin_threshold, 10);
}

TEST(CameraGeometryTest, WrapAngleLeavesPiAndWrapsBeyond) {
  struct Row {
    float in;
    float out;
  };
  const Row rows[] = {
      {kPi, kPi}, {-kPi, -kPi}, {3.0f * kPi / 2.0f, -kPi / 2.0f}, {4.0f, 4.0f - kTwoPi}, {0.5f, 0.5f}};
  for (const Row& row : rows) EXPECT_NEAR(WrapAngle(row.in), row.out, 1e-6f) << row.in;
  EXPECT_EQ(WrapAngle(kPi), kPi);
  EXPECT_EQ(WrapAngle(-kPi), -kPi);
}

TEST(CameraGeometryTest, VectorHelpers) {
  Vector3 v{3.0f, 4.0f, 0.0f};
  ClampVectorLength(&v, 0.0f);
  EXPECT_EQ(v.x, 0.0f);
  v = {3.0f, 4.0f, 0.0f};
  ClampVectorLength(&v, 2.5f);
  EXPECT_NEAR(Length3(v), 2.5f, 1e-5f);
  Vector3 flat;
  EXPECT_FALSE(FlatUnitVector({0.0f, 5.0f, 0.0f}, &flat));
  EXPECT_TRUE(FlatUnitVector({0.0f, 5.0f, 2.0f}, &flat));
  EXPECT_FLOAT_EQ(flat.z, 1.0f);
  Vector3 side;
  SideVector({0.0f, 1.0f, 0.0f}, &side);
  EXPECT_EQ(side.x, 1.0f);
  float pair[2] = {0.0f, 0.0f};
  Vec2Normalize(pair);
  EXPECT_EQ(pair[0], 0.0f);
  float yaw = 0.0f, pitch = 0.0f;
  YawPitchOfVector(DirectionFromYawPitch(0.7f, -0.3f), &yaw, &pitch);
  EXPECT_NEAR(yaw, 0.7f, 1e-5f);
  EXPECT_NEAR(pitch, -0.3f, 1e-5f);
  const uint32_t words[] = {0xF0F0F0F0u, 0x0F0F0F0Fu, 0x12345678u};
  EXPECT_EQ(XorWords(words, 8), 0xFFFFFFFFu);
  EXPECT_EQ(XorWords(words, 3), 0u);
}

TEST(CameraGeometryTest, BlendEndpointsAndMidpoint) {
  Matrix44 from = *Mat4Identity();
  Matrix44 to = *Mat4Identity();
  OrientationFromYawPitch(0.4f, 0.1f, &from);
  to = from;
  SetMatrixRow(from, 3, {0.0f, 0.0f, 0.0f}, 1.0f);
  SetMatrixRow(to, 3, {4.0f, 2.0f, -6.0f}, 1.0f);
  Matrix44 out;
  BlendCameraMatrices(&out, to, from, 0.0f);
  EXPECT_EQ(out.m[12], 0.0f);
  BlendCameraMatrices(&out, to, from, 1.0f);
  EXPECT_EQ(out.m[12], 4.0f);
  BlendCameraMatrices(&out, to, from, 0.5f);
  EXPECT_NEAR(out.m[12], 2.0f, 1e-5f);
  EXPECT_NEAR(out.m[13], 1.0f, 1e-5f);
  EXPECT_NEAR(out.m[14], -3.0f, 1e-5f);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(out.m[i], from.m[i], 1e-4f) << i;
  // Half way between two headings looks half way.
  Matrix44 turned = from;
  OrientationFromYawPitch(1.4f, 0.1f, &turned);
  BlendCameraMatrices(&out, turned, from, 0.5f);
  EXPECT_NEAR(HeadingOf(out), 0.9f, 1e-3f);
}

// A camera node over a 640 x 480 screen that keeps its matrices.
class TestNode final : public VornCamera {
 public:
  TestNode() : VornCamera(640, 480) {}
  const Matrix44* GetViewMatrix() const override { return &view; }
  const Matrix44* GetProjectionMatrix() const override { return &projection; }
  void SetViewMatrix(const Matrix44& m) override { view = m; }
  void SetProjectionMatrix(const Matrix44& m) override { projection = m; }
  Matrix44 view{};
  Matrix44 projection{};
};

TEST(CameraNodeTest, ProjectionScalesViewportAndPlanes) {
  TestNode node;
  EXPECT_FLOAT_EQ(node.view_centre[0], 320.0f);
  EXPECT_FLOAT_EQ(node.view_centre[1], 240.0f);
  EXPECT_FLOAT_EQ(node.view_half_size[0], 319.99f);
  EXPECT_FLOAT_EQ(node.view_half_size[1], 239.99f);
  node.SetProjection(80.0f * kCameraDegree, 0.1f, 1000.0f, 1.0f);
  EXPECT_NEAR(node.x_scale, 1.1917536f, 1e-6f);
  EXPECT_NEAR(node.y_scale, 1.5890048f, 1e-6f);
  EXPECT_NEAR(node.depth_scale, 1.0001f, 1e-6f);
  EXPECT_EQ(node.projection.At(0, 3), 1.0f);
  EXPECT_EQ(node.projection.At(2, 0), node.x_scale);
  EXPECT_EQ(node.projection.At(3, 3), 0.0f);
  // Doubling the zoom doubles both scales.
  node.SetZoom(2.0f);
  EXPECT_NEAR(node.x_scale, 2.0f * 1.1917536f, 1e-5f);
  EXPECT_NEAR(node.y_scale, 2.0f * 1.5890048f, 1e-5f);
  // Wholly outside changes nothing; partly outside is clipped.
  EXPECT_FALSE(node.SetViewport(700, 500, 800, 600));
  EXPECT_FLOAT_EQ(node.view_centre[0], 320.0f);
  EXPECT_TRUE(node.SetViewport(-100, 100, 200, 900));
  EXPECT_EQ(node.viewport[0], 0);
  EXPECT_EQ(node.viewport[3], 479);
  // A field of view near or at 0 keeps unit planes.
  for (float fov : {1e-4f, 0.0f, -1.0f}) {
    node.SetProjection(fov, 0.1f, 1000.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(node.x_scale)) << fov;
    for (const Plane& plane : node.frustum) {
      const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
      EXPECT_NEAR(length, 1.0f, 1e-3f) << fov;
    }
  }
}

TEST_F(CameraSystemTest, TheScriptViewRidesAFrameLookingFromTheEyeToThePoint) {
  system_.SetScriptCamera({0.0f, 2.0f, 0.0f}, {10.0f, 2.0f, 0.0f}, 1000.0f, 2.0f, 0.0f);
  EXPECT_EQ(system_.slots[4], CCameraSystem::kBone);
  EXPECT_EQ(system_.ActiveController(), CCameraSystem::kBone);
  EXPECT_EQ(system_.bone.source, &system_.script_frame);
  EXPECT_EQ(system_.bone.limit, 50.0f);
  EXPECT_EQ(system_.bone.bone_flags, 0);
  EXPECT_EQ(system_.bone.zoom, 2.0f);
  system_.bone.Update(0.033f);
  const Vector3 forward = MatrixRow(system_.bone.world, 0);
  const Vector3 up = MatrixRow(system_.bone.world, 1);
  const Vector3 side = MatrixRow(system_.bone.world, 2);
  EXPECT_FLOAT_EQ(forward.x, 1.0f);
  EXPECT_FLOAT_EQ(up.y, 1.0f);
  EXPECT_FLOAT_EQ(side.z, 1.0f);
  EXPECT_EQ(system_.bone.Eye().y, 2.0f);
  EXPECT_EQ(system_.bone.world.m[15], 1.0f);
  // A zoom over a second: from the factor it has at the rate that gets there.
  system_.SetScriptCamera({0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 10.0f}, 1.0f, 4.0f, 1.0f);
  EXPECT_EQ(system_.bone.zoom, 2.0f);
  EXPECT_EQ(system_.bone.zoom_rate, 2.0f);
  EXPECT_EQ(system_.bone.rate, 1.0f);
  EXPECT_EQ(system_.bone.ease_time, 0.0f);
  system_.bone.Update(0.5f);
  EXPECT_FLOAT_EQ(system_.bone.zoom, 3.0f);
  // Easing at rate 1: part of the way toward the new frame, not there.
  EXPECT_GT(system_.bone.Eye().y, 1.99f);
  EXPECT_LT(MatrixRow(system_.bone.world, 0).z, 0.99f);
  // No zoom given: the zoom goal stays.
  system_.SetScriptCamera({0.0f, 2.0f, 0.0f}, {0.0f, 2.0f, 10.0f}, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(system_.bone.zoom_goal, 4.0f);
}

TEST_F(CameraSystemTest, BlendReachesItsTargetAndLeavesTheSlots) {
  system_.script_fixed.world.m[12] = 10.0f;
  system_.slots[0] = 1;
  system_.slots[2] = 6;
  system_.SelectActiveCamera();
  system_.blend.Start(&system_.default_fixed, &system_.script_fixed, 0.5f, true);
  int steps = 0;
  while (system_.blend.progress < 1.0f && steps < 100) {
    system_.blend.Update(0.033f);
    ++steps;
  }
  EXPECT_EQ(steps, 16);
  EXPECT_EQ(system_.slots[2], 0);
  EXPECT_EQ(system_.ActiveController(), 1);
  EXPECT_EQ(system_.blend.world.m[12], 10.0f);
  // A blend time of 0 switches and leaves at once; a null camera resets.
  system_.slots[2] = 6;
  system_.SelectActiveCamera();
  system_.blend.Start(&system_.default_fixed, &system_.script_fixed, 0.0f, true);
  EXPECT_EQ(system_.slots[2], 0);
  EXPECT_EQ(system_.blend.progress, 1.0f);
  system_.blend.Start(nullptr, &system_.script_fixed, 1.0f, false);
  EXPECT_EQ(system_.blend.to, nullptr);
  // Starting from itself half way continues from the mixed view.
  system_.blend.Start(&system_.default_fixed, &system_.script_fixed, 1.0f, false);
  system_.blend.Update(0.5f);
  const float halfway = system_.blend.world.m[12];
  EXPECT_NEAR(halfway, 5.0f, 1e-4f);
  system_.blend.Start(&system_.blend, &system_.default_fixed, 1.0f, false);
  EXPECT_EQ(system_.blend.from, &system_.blend.snapshot);
  EXPECT_NEAR(system_.blend.world.m[12], halfway, 1e-4f);
}

TEST_F(CameraSystemTest, ShakeRaiseDecaysInOneSecondAndSparesUnshakenCameras) {
  CCameraShake& shake = CCameraShake::Get();
  shake.Raise(1.0f);
  EXPECT_FLOAT_EQ(shake.intensity, 0.1f);
  for (int i = 0; i < 30; ++i) shake.Tick(1.0f / 30.0f);
  EXPECT_NEAR(shake.intensity, 0.0f, 1e-6f);
  shake.Tick(1.0f / 30.0f);
  EXPECT_EQ(shake.intensity, 0.0f);
  // A long frame draws one target and leaves the timer at 0 or above.
  shake.timer = 0.0f;
  shake.Tick(5.0f);
  EXPECT_GE(shake.timer, 0.0f);
  CFixedCamera camera;
  camera.world.m[12] = 1.0f;
  camera.SetFlag(CCamera::kShakeEnabled, false);
  shake.intensity = 0.1f;
  shake.offset = {0.5f, 0.5f, 0.5f};
  Matrix44 out;
  shake.Apply(camera, &out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], camera.world.m[i]);
  // Shake scale 0 jolts the rotation but not the position.
  camera.SetFlag(CCamera::kShakeEnabled, true);
  camera.shake_scale = 0.0f;
  shake.active = 1;
  shake.Apply(camera, &out);
  EXPECT_EQ(out.m[12], 1.0f);
  bool turned = false;
  for (int i = 0; i < 12; ++i) turned = turned || out.m[i] != camera.world.m[i];
  EXPECT_TRUE(turned);
  // A step of 0 leaves the shake inactive: no jolt, the offset still.
  shake.Tick(0.0f);
  camera.shake_scale = 1.0f;
  shake.Apply(camera, &out);
  EXPECT_FLOAT_EQ(out.m[12], 1.0f + shake.offset.x);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], camera.world.m[i]);
}

TEST_F(CameraSystemTest, PauseSpinFromGeneratorState0TurnsAtMinusAQuarter) {
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kCamera);
  const uint32_t kept = random.GetState();
  random.SetState(0);
  system_.SetPauseSpin(true);
  EXPECT_FLOAT_EQ(system_.soldier.pause_spin_rate, -0.25f);
  EXPECT_FLOAT_EQ(system_.follow.yaw_rate, -0.25f);
  system_.SetPauseSpin(true);  // already on: no draw
  system_.SetPauseSpin(false);
  EXPECT_EQ(system_.soldier.pause_spin_rate, 0.0f);
  random.SetState(kept);
}

TEST_F(CameraSystemTest, RigAcceleratesAndBrakes) {
  CCameraRig rig;
  rig.Reset({0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
  rig.goal = {100.0f, 0.0f, 0.0f};
  rig.previous_goal = rig.goal;
  rig.Move(0.01f, true);
  EXPECT_NEAR(Length3(rig.velocity), 0.5f, 1e-5f);  // 50 m/s2
  rig.velocity = {20.0f, 0.0f, 0.0f};
  rig.goal = {-100.0f, 0.0f, 0.0f};
  rig.previous_goal = rig.goal;
  rig.Move(0.01f, true);
  EXPECT_NEAR(rig.velocity.x, 18.0f, 1e-4f);  // 200 m/s2 against the motion
  // A goal that jumps faster than 30 m/s adds no goal velocity.
  CCameraRig still;
  still.Reset({0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
  still.goal = {0.5f, 0.0f, 0.0f};
  still.Move(0.01f, true);
  EXPECT_NEAR(still.velocity.x, 0.5f, 1e-5f);
  // An angle goal of 4 is wrapped before use; a fast goal adds no rate.
  CameraAngleChannel channel;
  channel.goal = 4.0f;
  channel.Update(0.01f);
  EXPECT_NEAR(channel.goal, 4.0f - kTwoPi, 1e-6f);
  EXPECT_LT(channel.rate, 0.0f);
  EXPECT_NEAR(std::fabs(channel.rate), 0.5f, 1e-5f);
}

TEST_F(CameraSystemTest, SwayBuildsAtTwoPerSecondUpToOne) {
  CameraSway sway;
  const Vector3 a{0.0f, 1.0f, 0.0f}, b{0.0f, 0.5f, 0.0f};
  sway.Update(5.0f, a, b, 1.0f / 30.0f);
  EXPECT_EQ(sway.state, 1);
  EXPECT_NEAR(sway.weight, 2.0f / 30.0f, 1e-6f);
  for (int i = 0; i < 20; ++i) sway.Update(5.0f, a, b, 1.0f / 30.0f);
  EXPECT_EQ(sway.weight, 1.0f);
  EXPECT_FLOAT_EQ(sway.output, 0.5f);
  // Slowing down fades it out to idle.
  for (int i = 0; i < 40; ++i) sway.Update(0.0f, a, b, 1.0f / 30.0f);
  EXPECT_EQ(sway.state, 0);
  EXPECT_EQ(sway.weight, 0.0f);
}

TEST_F(CameraSystemTest, TheCloseViewSwitchesOnceAndTheRigLimitsItsSpeed) {
  system_.SetCloseView(false);  // already off: nothing
  EXPECT_EQ(system_.slots[0], 0);
  EXPECT_EQ(system_.slots[2], 0);
  system_.slots[0] = CCameraSystem::kSoldier;
  system_.SelectActiveCamera();
  system_.SetCloseView(true);
  EXPECT_EQ(system_.slots[0], CCameraSystem::kShoulder);
  EXPECT_EQ(system_.slots[2], CCameraSystem::kBlend);
  system_.slots[2] = 0;
  system_.SetCloseView(true);  // already on: nothing
  EXPECT_EQ(system_.slots[2], 0);
  // With the look target on the eye the speed limit is 0.2 m/s plus the
  // distance term.
  CCameraRig rig;
  rig.Reset({0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
  rig.look_target = {0.0f, 0.0f, 0.0f};
  rig.goal = {1.0f, 0.0f, 0.0f};
  Vector3 wanted{10.0f, 0.0f, 0.0f};
  rig.LimitSpeed(&wanted);
  EXPECT_NEAR(wanted.x, 0.2f + 1.0f, 1e-5f);
  Vector3 across{0.0f, 0.0f, 10.0f};
  rig.LimitSpeed(&across);
  EXPECT_NEAR(across.z, 0.2f + 0.5f, 1e-5f);
}

}  // namespace

namespace {

// The level teardown's controller reset also forgets the soldier camera's
// shared sub-step state, so a level's first camera steps do not carry the
// time left over from the level before.
TEST_F(CameraSystemTest, TheTeardownsControllerResetForgetsTheSoldierCamerasLeftover) {
  CSoldierCamera::Leftover() = 0.007f;
  system_.ResetControllers();
  EXPECT_EQ(CSoldierCamera::Leftover(), 0.0f);
}

}  // namespace
