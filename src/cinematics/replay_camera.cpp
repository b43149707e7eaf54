/*
 * Runs a free-flying debug camera from pad input and switches it in and out of camera slot 5.
 * While fly control is on, an input context calls FlyFrame, which gathers the pad's values into
 * channels and passes them to Fly; Fly turns them into yaw, pitch and a new position in the world
 * matrix. One file-wide pointer names the camera being flown, so at most one flies at a time.
 * StartFly and StopFly must stay paired, because they also push and remove the input context and
 * set and clear the HUD's cinematic layout.
 */
#include "cinematics/replay_camera.h"

#include <algorithm>
#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "input/controller_input.h"
#include "input/debug_input_contexts.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"

namespace {

// This is 1/32767, so a full stick reading becomes 1.0.
constexpr float kPadScale = 3.051851e-05f;
CReplayCamera* g_fly_camera = nullptr;

float Channel(const int32_t* channels, size_t count, size_t n) {
  return n < count ? static_cast<float>(channels[n]) : 0.0f;
}

}  // namespace

float ReplayBandValue(float scaled) {
  // Subtracting the band below makes the result grow from 0 at its edge instead of jumping.
  // Written as a negated test, it also returns 0 for a NaN.
  if (!(std::fabs(scaled) > CReplayCamera::kBand)) return 0.0f;
  return (scaled - (scaled < 0.0f ? -CReplayCamera::kBand : CReplayCamera::kBand)) * 2.0f;
}

void CReplayCamera::SetMatrix(const Matrix44& matrix) {
  world = matrix;
  // Fly rebuilds the rotation from yaw and pitch alone, so they must match the new matrix or the
  // view would snap back to the old heading. Any roll in the matrix is lost at the first Fly.
  YawPitchBetween(MatrixRow(world, 0), Vector3{0.0f, 0.0f, 0.0f}, &yaw, &pitch);
}

bool CReplayCamera::OnReset() {
  world = *Mat4Identity();
  SetFlag(kActive, true);
  SetFlag(kZoomed, false);
  SetFlag(kShakeEnabled, false);
  roll = 0.0f;
  shake_scale = 0.0f;
  zoom = 1.0f;
  yaw = 0.0f;
  pitch = 0.0f;
  fly_flags = static_cast<uint8_t>(fly_flags & ~kHoldVertical);
  return true;
}

// The input context is a member and the file-wide pointer may name this object, so both must be
// let go before it dies.
CReplayCamera::~CReplayCamera() { StopFly(); }

void CReplayCamera::StartFly() {
  if (g_fly_camera == this) return;
  // The other camera has to stop first: its StopFly clears the HUD layout bit and the pointer that
  // are set below.
  if (g_fly_camera != nullptr) g_fly_camera->StopFly();
  g_fly_camera = this;
  // Keeps a vertical input already held at the start from moving the camera until it is let go.
  fly_flags = static_cast<uint8_t>(fly_flags | kHoldVertical);
  fly_context.Init(CrcStringConst("DEBUG_COMMON"), nullptr, &CReplayCamera::FlyFrame, nullptr);
  PushDebugInputContext(&fly_context);
  CHUDController::Get().flag_word |= CHUDController::kCinematicLayout;
  LOG_INFO("cinematics", "replay camera: fly control on");
}

void CReplayCamera::StopFly() {
  if (g_fly_camera != this) return;
  CHUDController::Get().flag_word &= ~CHUDController::kCinematicLayout;
  RemoveDebugInputContext(&fly_context);
  g_fly_camera = nullptr;
  LOG_INFO("cinematics", "replay camera: fly control off");
}

void CReplayCamera::FlyFrame(CInputContext*, uint32_t milliseconds) {
  // The callback receives no camera, so it finds the flown one through the file-wide pointer.
  CReplayCamera* camera = FlyCamera();
  if (camera == nullptr) return;
  CInputSystem& input = CInputSystem::Get();
  const InputDeviceRecord* pad = input.DeviceTable()[CInputSystem::kActiveControllerSlot];
  // The record's analog values: the eight analog buttons (the triggers
  // last, on the stick scale), then the four stick axes.
  int32_t channels[kChannels] = {};
  // A missing pad, missing data or a short record reads as 0, which Fly treats as no input.
  const auto read = [pad](uint32_t n) {
    return pad != nullptr && pad->analog.data != nullptr && n < pad->analog.count ? pad->analog.data[n] : 0;
  };
  channels[kSideChannel] = read(8);
  channels[kForwardChannel] = read(9);
  channels[kTurnChannel] = read(10);
  channels[kPitchChannel] = read(11);
  channels[kDownChannel] = read(6);
  channels[kUpChannel] = read(7);
  camera->Fly(milliseconds, channels, kChannels);
}

CReplayCamera* CReplayCamera::FlyCamera() { return g_fly_camera; }

// Speed grows with height above the ground, so the camera is slow near it and fast high up. With a
// rate of 0.5, 40 units of height give 20, before the limits.
float CReplayCamera::FlySpeed() const {
  const CameraTuning& t = g_CameraTuning;
  if (t.replay_distance_scaled_speed == 0) return kDefaultSpeed;
  const float rate = std::max(t.replay_speed_numerator / std::max(t.replay_speed_divisor, 0.01f), 0.01f);
  // Beyond this distance the speed would hit its maximum anyway, so a longer ray could not change
  // the result.
  const float reach = std::min(t.replay_maximum_speed / rate, 10000.0f);
  const Vector3 eye = Eye();
  Vector3 hit{0.0f, 0.0f, 0.0f};
  // With nothing hit below, the height over a fixed ground level stands in; at or under that level
  // the default speed is used.
  const float distance = CameraRayHit(eye, Vector3{eye.x, eye.y - reach, eye.z}, &hit, nullptr)
                             ? Length3(hit - eye)
                             : eye.y - t.replay_ground_height;
  const float speed = distance > 0.0f ? distance * rate : kDefaultSpeed;
  return std::clamp(speed, t.replay_minimum_speed, t.replay_maximum_speed);
}

void CReplayCamera::Fly(uint32_t milliseconds, const int32_t* channels, size_t count) {
  const float dt = static_cast<float>(milliseconds) * 0.001f;
  const auto banded = [&](size_t n) { return ReplayBandValue(Channel(channels, count, n) * kPadScale); };
  // 1. Fine turning by the raw values.
  yaw += Channel(channels, count, kFineTurnChannel) * kFineTurn;
  pitch -= Channel(channels, count, kFinePitchChannel) * kFineTurn;
  // 2 and 3. Turning and pitching past the band.
  if (const float v = banded(kTurnChannel); v != 0.0f) yaw = WrapAngle(yaw + v * dt * kTurnRate);
  if (const float v = banded(kPitchChannel); v != 0.0f) pitch += v * dt * kTurnRate;
  pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
  // 4 and 5. Moving along the side and forward rows.
  const float speed = FlySpeed();
  Vector3 eye = Eye();
  // The rows still hold the previous call's orientation, since the matrix is rebuilt only at the
  // end; this frame's turn steers the next frame's movement.
  if (const float v = banded(kSideChannel); v != 0.0f) eye = eye + MatrixRow(world, 2) * (speed * v * dt);
  if (const float v = banded(kForwardChannel); v != 0.0f) eye = eye + MatrixRow(world, 0) * (speed * v * dt);
  // 6. Up and down, once both vertical inputs were let go after the start.
  const float down = banded(kDownChannel), up = banded(kUpChannel);
  if ((fly_flags & kHoldVertical) == 0) {
    const Vector3 up_row = MatrixRow(world, 1);
    if (down != 0.0f) eye = eye - up_row * (speed * down * dt);
    if (up != 0.0f) eye = eye + up_row * (speed * up * dt);
  }
  // Cleared after the test above, so vertical movement can begin one call after both inputs were
  // seen at rest.
  if (down == 0.0f && up == 0.0f) fly_flags = static_cast<uint8_t>(fly_flags & ~kHoldVertical);
  // 7. The orientation from yaw and pitch.
  OrientationFromYawPitch(yaw, pitch, &world);
  // The position goes in last, from the copy taken before the matrix was rebuilt.
  SetMatrixRow(world, 3, eye, 1.0f);
}

// Returns whether the replay camera is now on; a controller of 0 in slot 5 means the slot is
// empty. It does not start fly control itself.
bool ToggleReplayCamera() {
  CCameraSystem& cameras = CCameraSystem::Get();
  if (cameras.GetSlotController(5) == 0) {
    cameras.SetSlot(CCameraSystem::kReplay, 5);
    cameras.SelectActiveCamera();
    CRenderer* renderer = GetRenderer();
    const VornCamera* node = renderer != nullptr ? renderer->MainCamera() : nullptr;
    // Starting from the view on screen avoids a jump when the camera takes over.
    cameras.replay.SetMatrix(node != nullptr ? node->world : cameras.current_view);
    const Vector3 eye = cameras.replay.Eye();
    LOG_INFO("cinematics", "replay camera: on at (%.2f, %.2f, %.2f)", static_cast<double>(eye.x),
             static_cast<double>(eye.y), static_cast<double>(eye.z));
    return true;
  }
  // Ends fly control along with the camera, so the pad and the HUD layout do not stay captured by
  // a camera no longer shown.
  cameras.replay.StopFly();
  cameras.SetSlot(0, 5);
  cameras.SelectActiveCamera();
  LOG_INFO("cinematics", "replay camera: off, controller %d shown", cameras.ActiveController());
  return false;
}
