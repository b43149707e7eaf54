/*
 * Drives the close view over the shoulder of the controlled soldier. Stick input and the system's
 * aim point move only the goals of yaw and pitch; Update eases the current angles toward them and
 * Place builds the matrix from those angles and the thorax node. Alternate look is the exception
 * and writes angles and goals together. The soldier is checked against the controlled one on each
 * update, and a mismatch or a missing node switches the camera off.
 */
#include "cinematics/shoulder_camera.h"

#include <algorithm>
#include <cmath>

#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/follow_camera.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_settings.h"
#include "input/order_cursors.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
constexpr uint32_t kThoraxNode = CrcStringConst("sld1_ct_thorA");
constexpr uint32_t kSceneryFilter = 15;

// An axis of the look stick with its dead band: at most 0.5 is no
// deflection, beyond it the rest is stretched to the full range.
float LookBand(float a, bool* deflected) {
  // The flag is set but never cleared here, so one flag can gather both axes of the stick.
  if (std::fabs(a) <= 0.5f) return 0.0f;
  *deflected = true;
  // An input of 0.75 gives (0.75 - 0.5) * 2 = 0.5, and -1 gives -1, so the value grows from zero
  // at the edge of the band without a jump.
  return (std::fabs(a) - 0.5f) * 2.0f * (a > 0.0f ? 1.0f : -1.0f);
}

// The soldier the player controls (null without one).
CHuman* ControlledSoldier() {
  CCore* core = HUDControlledCore();
  return core != nullptr ? core->GetHuman() : nullptr;
}
}  // namespace

const VornObject* CameraThoraxNode(uint32_t soldier_id) {
  CGameObject* soldier = CameraObject(soldier_id);
  return soldier != nullptr ? soldier->FindInSubtree(kThoraxNode) : nullptr;
}

bool CShoulderCamera::OnReset() {
  ResetBase();
  flags = static_cast<uint8_t>(flags & ~(kActive | kZoomed));
  soldier_id = 0;
  yaw = yaw_goal = pitch = pitch_goal = 0.0f;
  return true;
}

void CShoulderCamera::Deactivate() {
  SetFlag(kActive, false);
  soldier_id = 0;
}

const VornObject* CShoulderCamera::Node() const { return CameraThoraxNode(soldier_id); }

void CShoulderCamera::Activate(const Vector3& direction) {
  soldier_id = CameraObjectId(ControlledSoldier());
  // Node looks the soldier up by the id just stored, so the id has to be set before this test.
  if (Node() == nullptr) {
    Deactivate();
    return;
  }
  yaw_goal = std::atan2(direction.z, direction.x);
  pitch_goal = std::atan2(direction.y, FlatLength(direction));
  // The angles start at their goals, so the view opens on the direction without a swing.
  yaw = yaw_goal;
  pitch = pitch_goal;
  Place();
  SetFlag(kActive, true);
}

void CShoulderCamera::SetHeading(float heading) {
  yaw = yaw_goal = heading;
  pitch = pitch_goal = 0.0f;
  Place();
}

void CShoulderCamera::Place() {
  const VornObject* node = Node();
  if (node == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  OrientationFromYawPitch(yaw, pitch, &world);
  Vector3 p = MatrixEye(node->world);
  // The shoulder point keeps the minimum height above the ground below it.
  const float height = t.shoulder_minimum_height;
  Vector3 ground;
  if (CameraCastRay(p, p - V3(0.0f, height, 0.0f), kSceneryFilter, &ground, nullptr)) p.y = ground.y + height;
  // The point a is raised and shifted along the view's second and third axes only; the first axis,
  // toward b, is the stretch tested for scenery.
  const Vector3 a = p + MatrixRow(world, 1) * t.shoulder_offset[1] + MatrixRow(world, 2) * t.shoulder_offset[2];
  const Vector3 b = a + MatrixRow(world, 0) * t.shoulder_offset[0];
  Vector3 eye = b;
  Vector3 hit;
  // The ray runs 10% past the wanted eye and the hit is scaled back by 1/1.1, which leaves a gap
  // before the scenery. With b 1.0 from a, a hit at 0.55 puts the eye at 0.5, and a hit at the
  // ray's end gives b itself, so the eye does not jump when scenery comes into reach.
  if (CameraCastRay(a, a + (b - a) * 1.1f, kSceneryFilter, &hit, nullptr)) eye = a + (hit - a) * 0.9090909f;
  SetMatrixRow(world, 3, eye, 1.0f);
}

void CShoulderCamera::Update(float dt) {
  if (!IsActive()) return;
  CHuman* soldier = ControlledSoldier();
  if (soldier == nullptr || CameraObjectId(soldier) != soldier_id || Node() == nullptr) {
    Deactivate();
    return;
  }
  const CameraTuning& t = g_CameraTuning;
  StepZoomTowardSetting(*this, dt);
  CCameraSystem& system = CCameraSystem::Get();
  if ((system.mode_flags & CCameraSystem::kAimPointValid) != 0 &&
      (system.mode_flags & CCameraSystem::kAlternateLook) == 0) {
    const Vector3 d = system.aim_point - Eye();
    const float flat = FlatLength(d);
    // With the aim point straight above or below the eye the yaw is undefined, so the goals are
    // left alone.
    if (flat > 0.0001f) {
      const float yaw_limit = t.shoulder_look_yaw_speed * dt;
      // The correction is proportional to the remaining angle but capped at the stick's own
      // turning speed for this step.
      yaw_goal = WrapAngle(yaw_goal + std::clamp(CameraAngleDifference(std::atan2(d.z, d.x), yaw_goal) *
                                                     t.shoulder_aim_yaw_gain * dt,
                                                 -yaw_limit, yaw_limit));
      const float pitch_limit = t.shoulder_look_pitch_speed * dt;
      pitch_goal = std::clamp(pitch_goal + std::clamp(CameraAngleDifference(std::atan2(d.y, flat), pitch_goal) *
                                                          t.shoulder_aim_pitch_gain * dt,
                                                      -pitch_limit, pitch_limit),
                              t.shoulder_pitch_minimum, t.shoulder_pitch_maximum);
    }
  }
  // The fraction is capped at 1, so a long frame lands on the goal and cannot swing past it.
  yaw = WrapAngle(yaw + CameraAngleDifference(yaw_goal, yaw) * std::min(t.shoulder_yaw_follow_rate * dt, 1.0f));
  pitch = WrapAngle(pitch +
                    CameraAngleDifference(pitch_goal, pitch) * std::min(t.shoulder_pitch_follow_rate * dt, 1.0f));
  Place();
}

void CShoulderCamera::ApplyLookInput(float x, float y, float dt) {
  if (!IsActive()) return;
  const CameraTuning& t = g_CameraTuning;
  const uint8_t mode = CCameraSystem::Get().mode_flags;
  if ((mode & CCameraSystem::kAlternateLook) != 0) {
    // While an aim point is valid, alternate look ignores the stick.
    if ((mode & CCameraSystem::kAimPointValid) != 0) return;
    if (IsZoomed()) x = x * HUDSettings.ZoomRotSpeed;
    yaw = WrapAngle(yaw + x * 0.4f);
    pitch = std::clamp(pitch - y * 0.4f, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
    // The goals follow at once, or the next Update would ease the view back to the old ones.
    yaw_goal = yaw;
    pitch_goal = pitch;
    return;
  }
  x = AnalogStickComponent(x, y);
  bool deflected = false;
  x = LookBand(x, &deflected);
  y = LookBand(y, &deflected);
  if (IsZoomed()) {
    x = x * HUDSettings.ZoomRotSpeed;
    y = y * HUDSettings.ZoomRotSpeed;
  }
  yaw_goal = WrapAngle(yaw_goal + x * t.shoulder_look_yaw_speed * dt);
  pitch_goal = std::clamp(pitch_goal - y * t.shoulder_look_pitch_speed * dt, t.shoulder_pitch_minimum,
                          t.shoulder_pitch_maximum);
  // Turning the view takes the cursors out of play until the stick is
  // released; they come back at the controlled unit.
  CCommandCursor& cursor = CCommandCursor::Get();
  CTargetCursor& target = CTargetCursor::Get();
  // Only a cursor in the held state is parked on release, so one that is off stays off.
  if (!deflected) {
    if (cursor.mode == kCursorHeld) cursor.SetModeAtUnit(kCursorParked);
    if (target.active != 0 && target.state == kCursorHeld) target.state = kCursorParked;
  } else {
    if (cursor.mode != kCursorOff) cursor.SetModeAtUnit(kCursorHeld);
    if (target.active != 0) target.state = kCursorHeld;
  }
}
