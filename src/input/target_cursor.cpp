// The target cursor: the aim cone of fire sectors and vehicle weapons. The
// targeting HUD states open it at the controlled unit; the stick turns the
// aim, the squad camera follows it, and a spiral trail traces where the
// cone's rim meets the world.
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "input/input_action_gates.h"
#include "input/order_cursors.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/side_relations.h"
#include "world/core.h"

namespace {
// One trail point stands for 3 ms and turns the phase by 0.09 rad, so a full round of the rim
// takes about 70 points, or 0.21 s.
constexpr float kSamplePeriod = 0.003f;
constexpr float kPhaseStep = 0.09f;
constexpr float kRimDistance = 100.0f;
// Bounds the work after a long frame: 0.1 s of trail time makes at most about 34 points, each with
// its own clip against the world.
constexpr float kLongestTrailStep = 0.1f;

// The world matrix the cursor steers by; false without a camera.
bool CameraMatrix(Matrix44* out) {
  const Matrix44* view = CursorSteeringMatrix();
  if (view == nullptr) return false;
  // One non-finite element refuses the whole matrix and leaves `out` untouched. A NaN that got
  // into yaw would stay there, because Turn adds to the old value.
  for (float v : view->m)
    if (!std::isfinite(v)) return false;
  *out = *view;
  return true;
}

// Yaw runs from +x towards +z and pitch is the height above the horizontal plane, the inverse of
// BuildTransform. The direction (0, 0, 1) gives yaw pi/2 and pitch 0. The vector need not have
// unit length.
void YawPitchOf(const Vector3& f, float* yaw, float* pitch) {
  *yaw = std::atan2(f.z, f.x);
  *pitch = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
}

}  // namespace

CTargetCursor::CTargetCursor() {
  fire_cone = FireCone();
  trail.ResetAll();
  Reset();
}

CTargetCursor& CTargetCursor::Get() {
  static CTargetCursor cursor;
  return cursor;
}

// The identity matrix, zero angles and the cone's +x direction agree with one another, since row 0
// of the transform is the aim. A cosine of 1 is a cone without width.
void CTargetCursor::Reset() {
  TraceCall("CTargetCursor::Reset");
  transform = Matrix44{};
  transform.m[0] = transform.m[5] = transform.m[10] = transform.m[15] = 1.0f;
  mode = kModeNone;
  active = 0;
  state = kCursorOff;
  brightness = yaw = pitch = 0.0f;
  origin = anchor = anchor_offset = Vector3{0.0f, 0.0f, 0.0f};
  trail_clock = trail_phase = 0.0f;
  zoomed = 0;
  hidden = 0;
  rebuild_display = 0;
  fire_cone.origin = Vector3{0.0f, 0.0f, 0.0f};
  fire_cone.direction = Vector3{1.0f, 0.0f, 0.0f};
  fire_cone.shooter_position = Vector3{0.0f, 0.0f, 0.0f};
  fire_cone.cos_half_angle = 1.0f;
  trail.ResetAll();
}

// While the cursor is off or active the offset is taken afresh, so the origin comes out as the
// camera's eye: point + (eye - point). Parked or held, or without a camera, the last offset is
// kept and the origin moves with the point alone. The transform and the cone follow only at the
// next BuildTransform and UpdateFireCone.
void CTargetCursor::PlaceAt(const Vector3& point) {
  if (!vec3::IsFinite(point)) return;
  anchor = point;
  Matrix44 camera;
  if ((state == kCursorOff || state == kCursorActive) && CameraMatrix(&camera))
    anchor_offset = MatrixEye(camera) - point;
  origin = point + anchor_offset;
}

void CTargetCursor::BuildTransform() {
  const float cp = std::cos(pitch);
  const Vector4 d{std::cos(yaw) * cp, std::sin(pitch), std::sin(yaw) * cp, 0.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const Vector4 at{origin.x, origin.y, origin.z, 1.0f};
  MatrixFromDirection(&transform, &d, &up, &at);
}

// The tangent of the cone's half angle, which is the rim's radius at distance 1.
float CTargetCursor::GetConeTangent() const {
  switch (mode) {
    case kModeSmoke:
      return zoomed ? 0.06f : 0.35f;
    case kModeVehicleGun:
      return 0.18f;
    default: {
      // The rule holds the cosine of the half angle: 0.8 gives sqrt(1 / 0.64 - 1) = 0.75. A value
      // outside (0, 1], or a NaN, gives a cone without width.
      const float k = CSideRelations::Get().rules.firing_sectordot;
      if (!(k > 0.0f && k <= 1.0f)) return 0.0f;
      return std::sqrt(1.0f / (k * k) - 1.0f);
    }
  }
}

// Reads the transform, so BuildTransform has to run first. The cosine is recovered from the
// tangent: 0.75 gives 1 / sqrt(1.5625) = 0.8. Without a controlled soldier the last shooter
// position stays.
void CTargetCursor::UpdateFireCone() {
  fire_cone.origin = MatrixRow(transform, 3);
  fire_cone.direction = MatrixRow(transform, 0);
  const float t = GetConeTangent();
  CAIActor* actor = ControlledActor();
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  if (soldier != nullptr) fire_cone.shooter_position = soldier->GetPosition();
  fire_cone.cos_half_angle = 1.0f / std::sqrt(1.0f + t * t);
}

void CTargetCursor::Turn(float x, float y, float dt) {
  const float sx = CursorStickDeadZone(x), sy = CursorStickDeadZone(y);
  if (!std::isfinite(dt)) dt = 0.0f;
  // A held cursor ignores the stick, but its matrix and cone are still rebuilt below, as the
  // origin may have moved.
  if (state != kCursorHeld && (sx != 0.0f || sy != 0.0f)) {
    // The first push of the stick wakes a parked cursor. If the camera has meanwhile turned away
    // from the aim by more than about 37 degrees (13 when zoomed), the aim starts again from the
    // camera's direction, and the trail is cleared so that it does not join the two aims.
    if (state == kCursorParked) {
      Matrix44 camera;
      if (CameraMatrix(&camera)) {
        const Vector3 f = MatrixRow(camera, 0);
        if (Dot3(f, MatrixRow(transform, 0)) < (zoomed ? 0.975f : 0.8f)) {
          YawPitchOf(f, &yaw, &pitch);
          trail.Clear();
        }
      }
      state = kCursorActive;
    }
    // Full stick turns 1 radian a second, or a quarter of that while the soldier camera is zoomed.
    const float m = CCameraSystem::Get().soldier.IsZoomed() ? 0.25f : 1.0f;
    if (sx != 0.0f) {
      yaw = yaw + 1.0f * m * sx * dt;
      // Wraps yaw into one turn from 0: -0.5 has the floor -1 and becomes about 5.78.
      yaw = yaw - std::floor(yaw / kTwoPi) * kTwoPi;
    }
    if (sy != 0.0f) pitch = std::clamp(pitch + 1.0f * m * sy * dt, -0.4f, 0.7f);
  }
  BuildTransform();
  UpdateFireCone();
}

void CTargetCursor::TurnByRealClock(float x, float y) {
  Turn(x, y, CClock::GetRealClock().GetLastStepSeconds());
}

// Takes over the camera's direction without waking a parked cursor; a held one keeps its angles.
void CTargetCursor::AimAlongCamera() {
  Matrix44 camera;
  if (state != kCursorHeld && CameraMatrix(&camera)) YawPitchOf(MatrixRow(camera, 0), &yaw, &pitch);
  BuildTransform();
  UpdateFireCone();
}

void CTargetCursor::SetActive(bool on) {
  // A blocked HUD refuses the opening and `active` keeps its value, so a caller has to check it
  // afterwards.
  if (on && CHUDController::Get().blocked) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  if ((active != 0) == on) return;
  active = on ? 1 : 0;
  if (on) {
    // Opening clears the mode, so the cone built here has the default width; the caller sets its
    // mode afterwards and updates the cone again.
    mode = kModeNone;
    state = kCursorActive;
    BuildTransform();
    UpdateFireCone();
    trail.Clear();
  } else {
    state = kCursorOff;
  }
}

// Brightness is left alone, so Update can fade the trail out after the cursor has closed.
void CTargetCursor::Close() {
  if (active == 0) return;
  active = 0;
  state = kCursorOff;
}

void CTargetCursor::SetZoomed(bool on) {
  if ((zoomed != 0) == on) return;
  zoomed = on ? 1 : 0;
  // Zoom can change the cone's width (smoke: 0.35 to 0.06), so a new line begins instead of a
  // stroke between the two rims.
  trail.first_append = 1;
}

Vector3 CTargetCursor::GetAimPoint() const {
  return fire_cone.origin + fire_cone.direction * HUDSettings.TargetDist;
}

void CTargetCursor::Update(float dt) {
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  if (active != 0 && CHUDController::Get().blocked) {
    Close();
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  Matrix44 camera;
  if (state == kCursorActive && CameraMatrix(&camera)) {
    Vector3 a, c;
    const Vector3 aim = MatrixRow(transform, 0), forward = MatrixRow(camera, 0);
    // Steers the camera after the aim. Both directions are flattened, so pitch does not disturb
    // the sideways turn, whose strength grows with the angle: 0 when aligned, 0.5 * 30 = 15 at 60
    // degrees. The perpendicular of the camera's forward gives the side, positive towards growing
    // yaw.
    if (FlatUnitVector(aim, &a) && FlatUnitVector(forward, &c)) {
      const float dot = Dot3(a, c);
      const float side = Dot3(a, Vector3{-c.z, 0.0f, c.x}) > 0.0f ? 1.0f : -1.0f;
      CCameraSystem::Get().soldier.ApplyLookInput(side * (1.0f - dot) * 30.0f, (aim.y - forward.y) * 10.0f,
                                                  dt);
    }
  }
  float target = 0.0f;
  // Full brightness while active, a quarter while parked or held, and 0 once closed.
  if (active != 0 && state != kCursorOff) target = state == kCursorActive ? 1.0f : 0.25f;
  const float step = 4.0f * dt;
  // Brightness moves by 4 a second, so a full fade takes 0.25 s; the last step lands on the target
  // instead of swinging around it.
  if (std::fabs(target - brightness) <= step)
    brightness = target;
  else
    brightness += target > brightness ? step : -step;
  if (trail.brightness != brightness) {
    trail.brightness = std::clamp(brightness, 0.0f, 1.0f);
    trail.UpdateLength();
  }
  if (brightness < 0.0001f) return;
  const Vector3 row0 = MatrixRow(transform, 0), row1 = MatrixRow(transform, 1),
                row2 = MatrixRow(transform, 2);
  const Vector3 row3 = MatrixRow(transform, 3);
  const Vector3 near = row3 + row0 * 0.1f;
  trail_clock += std::min(dt, kLongestTrailStep);
  // The clock ends at or below 0 and the remainder carries over, which keeps the rate even across
  // frames: 16 ms makes 6 points and leaves -2 ms, so the next 16 ms makes 5.
  while (trail_clock > 0.0f) {
    trail_phase += kPhaseStep;
    const float t = GetConeTangent();
    // Rows 1 and 2 span the plane across the aim, so the phase walks a circle of radius t * 100 at
    // distance 100: 18 for the vehicle gun.
    const Vector3 rim =
        row3 + (row0 + (row1 * std::cos(trail_phase) + row2 * std::sin(trail_phase)) * t) * kRimDistance;
    trail.merge = 2.0f;
    uint32_t colour = kTrailColour;
    Vector3 point;
    ClipTrailSegment(near, rim, kTrailColour, kTrailColour, &point, &colour);
    trail.AddPoint(point, colour);
    trail_clock -= kSamplePeriod;
  }
}

// Update does not look at `hidden`, so points go on being added while the trail is not drawn.
void CTargetCursor::SetHidden(bool on) {
  if ((hidden != 0) == on) return;
  hidden = on ? 1 : 0;
  rebuild_display = 1;
}

// Hidden with the HUD's side elements, the trail is not drawn; shown again,
// it starts a new line rather than joining the point it was hidden at.
void CTargetCursor::DrawTrail() {
  if (rebuild_display != 0) {
    trail.first_append = 1;
    rebuild_display = 0;
  }
  if (hidden != 0) return;
  DrawLineTracer(trail);
}

// ---- The targeting HUD states ----

namespace {
// Places the cursor for the state: the vehicle states above the controlled
// vehicle, the fire sector at the controlled soldier. False when there is
// nothing to place it at.
bool PlaceForState(uint32_t mode) {
  CAIActor* actor = ControlledActor();
  if (actor == nullptr) return false;
  CTargetCursor& cursor = CTargetCursor::Get();
  if (mode == CTargetCursor::kModeFireSector) {
    CAIActor* soldier = actor->AsSoldier();
    if (soldier == nullptr) return false;
    cursor.PlaceAt(soldier->GetEyePoint(false));
    return true;
  }
  CAIActor* vehicle = actor->AsVehicle();
  // A controlled actor that is no vehicle leaves the cursor where it is and still counts as
  // placed.
  if (vehicle == nullptr) return true;
  cursor.PlaceAt(vehicle->GetPosition() + Vector3{0.0f, 3.0f, 0.0f});
  return true;
}

// Changes only the valid bit of the mode flags; the other bits belong to other settings.
void SetLookAt(const Vector3& point, bool on) {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.aim_point = point;
  if (on)
    cameras.mode_flags |= CCameraSystem::kAimPointValid;
  else
    cameras.mode_flags &= static_cast<uint8_t>(~CCameraSystem::kAimPointValid);
}
}  // namespace

void EnterTargetingState(uint32_t mode) {
  CAIActor* actor = ControlledActor();
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // The fire sector needs a soldier; without one the HUD goes to the vehicle's or the team's
  // inactive state. The other modes need only a controlled actor.
  if (mode == CTargetCursor::kModeFireSector) {
    if (actor == nullptr || actor->AsSoldier() == nullptr) {
      if (actor != nullptr && actor->AsVehicle() != nullptr)
        machine.SetVehicleInactive();
      else
        machine.SetTeamInactive();
      return;
    }
  } else if (actor == nullptr) {
    return;
  }
  CTargetCursor& cursor = CTargetCursor::Get();
  // Placing comes first, because BuildTransform copies the origin into the matrix.
  PlaceForState(mode);
  Matrix44 camera;
  if (CameraMatrix(&camera)) YawPitchOf(MatrixRow(camera, 0), &cursor.yaw, &cursor.pitch);
  cursor.BuildTransform();
  cursor.UpdateFireCone();
  cursor.SetActive(true);
  if (cursor.active == 0) return;
  // Shows the trail at once instead of fading it in. The mode is set after SetActive, which clears
  // it on opening, and the cone is then updated again for the mode's width.
  cursor.brightness = 1.0f;
  cursor.mode = mode;
  cursor.UpdateFireCone();
}

void UpdateTargetingState(uint32_t mode) {
  CTargetCursor& cursor = CTargetCursor::Get();
  if (ControlledActor() == nullptr && mode != CTargetCursor::kModeFireSector) return;
  PlaceForState(mode);
  if (cursor.state == kCursorActive) {
    Vector3 base = cursor.origin;
    CAIActor* actor = ControlledActor();
    if (mode != CTargetCursor::kModeFireSector && actor != nullptr && actor->AsVehicle() != nullptr)
      base = actor->AsVehicle()->GetPosition();
    // The camera looks at a point 10000 units along the aim, so the base hardly affects the
    // direction. For a vehicle the base is its own position, not the raised cursor.
    SetLookAt(base + cursor.fire_cone.direction * 10000.0f, true);
  } else {
    SetLookAt(Vector3{0.0f, 0.0f, 0.0f}, false);
  }
}

void ExitTargetingState() {
  CTargetCursor::Get().Close();
  SetLookAt(Vector3{0.0f, 0.0f, 0.0f}, false);
}
