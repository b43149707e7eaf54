/*
 * Moves a camera around a vehicle held by id, or turns it in place when there is none. ReadSticks
 * stores the filtered stick values, and Update turns them into height and distance factors,
 * derives a wanted look point and eye from the vehicle's matrix, smooths toward both and writes
 * the view into world. Both return at once while on is 0, so the enable function has to set it.
 * Enabling and disabling also claim and empty priority slot 6.
 */
#include "cinematics/debug_chase_camera.h"

#include <algorithm>
#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "world/game_object.h"

namespace {

constexpr float kAxisScale = 3.051851e-5f;

Vector3 MoveToward(const Vector3& from, const Vector3& to, float fraction) {
  return from + (to - from) * fraction;
}

}  // namespace

float CDebugChaseCamera::spin_angle = 0.0f;

float CDebugChaseCamera::DeadZone(float value) {
  // The negated test also sends NaN to 0. Beyond the zone the remainder is stretched back to full
  // range: 0.75 gives 0.5 and -1 stays -1.
  if (!(std::fabs(value) > kDeadZone)) return 0.0f;
  return (value - (value < 0.0f ? -kDeadZone : kDeadZone)) * 2.0f;
}

bool CDebugChaseCamera::OnReset() {
  world = *Mat4Identity();
  on = 0;
  vehicle_id = 0;
  look_point = eye = previous_vehicle_position = Vector3{0.0f, 0.0f, 0.0f};
  stick2 = stick3 = 0.0f;
  height_factor = 0.0f;
  distance_factor = 1.0f;
  return true;
}

void CDebugChaseCamera::ReadSticks(const int32_t* axes, size_t count) {
  if (on == 0) return;
  const auto entry = [&](size_t n) {
    // An index past count reads as 0, so a short axis list centres the missing sticks.
    return DeadZone(n < count ? static_cast<float>(axes[n]) * kAxisScale : 0.0f);
  };
  stick0 = entry(0);
  stick2 = entry(2);
  stick3 = entry(3);
  stick4 = entry(4);
  stick5 = entry(5);
}

void CDebugChaseCamera::SetVehicle(const CGameObject* vehicle) { vehicle_id = CameraObjectId(vehicle); }

void CDebugChaseCamera::ForgetObject(uint32_t id) {
  if (id != 0 && vehicle_id == id) vehicle_id = 0;
}

void CDebugChaseCamera::Update(float dt) {
  if (on == 0) return;
  const CGameObject* vehicle = CameraObject(vehicle_id);
  // 1. The spin demo.
  if (vehicle == nullptr) {
    spin_angle += dt;
    Mat4FromYaw(&world, spin_angle);
    SetMatrixRow(world, 3, Vector3{0.0f, 20.0f, 0.0f}, 1.0f);
    return;
  }
  // 2 and 3. The factors, past the 0.3 band.
  if (std::fabs(stick3) > kFactorBand)
    height_factor = std::clamp(height_factor + (stick3 - kFactorBand) * dt * kHeightRate, 0.0f, 1.0f);
  if (std::fabs(stick2) > kFactorBand)
    distance_factor = std::clamp(distance_factor + (stick2 - kFactorBand) * dt * kDistanceRate, 0.5f, 4.0f);
  // 4 and 5. The wanted look point and eye.
  const Matrix44& m = vehicle->world;
  const Vector3 r0 = MatrixRow(m, 0), r1 = MatrixRow(m, 1), p = MatrixRow(m, 3);
  const float h = height_factor;
  const float height = h * 25.0f + 2.5f;
  // Negative for every height factor from 0 to 1 (-6 up to -1 before scaling), which puts the eye
  // behind the vehicle along row 0.
  const float distance = distance_factor * (h * 5.0f - 6.0f);
  const float lead = std::clamp(h * 20.0f, 0.0f, 5.0f) + 1.0f;
  const Vector3 wanted_look = p + r0 * lead + r1 * 0.7f;
  const Vector3 wanted_eye = p + r1 * height + r0 * distance;
  // 6. The closing speed.
  float closing = 0.0f;
  // world still holds the previous frame's view here, so this is the speed at which the vehicle
  // moves against the view direction.
  if (dt != 0.0f) closing = std::clamp(-(Dot3(MatrixRow(world, 0), p - previous_vehicle_position) / dt), 0.0f, 1000.0f);
  // 7. Smoothing, or a jump when the goal is far.
  const Vector3 old_look = look_point, old_eye = eye;
  look_point = MoveToward(look_point, wanted_look, std::clamp(dt * 15.0f, 0.0f, 1.0f));
  // A vehicle coming at the camera speeds up the eye: with closing 9 and dt 0.01 it covers 8% of
  // the gap, against 0.8% at closing 0.
  eye = MoveToward(eye, wanted_eye, std::clamp((closing + 1.0f) * dt * 0.79999995f, 0.0f, 1.0f));
  if (Length3(wanted_look - old_look) > kLookJump) look_point = wanted_look;
  if (Length3(wanted_eye - old_eye) > kEyeJump) eye = wanted_eye;
  // 8. The eye at the chase distance on the flat, at the chase height.
  Vector3 flat;
  FlatUnitVector(eye - p, &flat);
  // Only the direction around the vehicle survives from the smoothed eye; distance and height are
  // imposed exactly.
  eye = Vector3{p.x + flat.x * std::fabs(distance), p.y + height, p.z + flat.z * std::fabs(distance)};
  // 9. The matrix.
  SetMatrixRow(world, 3, eye, 1.0f);
  OrientationLookingAlong(look_point, eye, &world);
  previous_vehicle_position = p;
}

void EnableDebugChaseCamera(const CGameObject* vehicle) {
  CCameraSystem& cameras = CCameraSystem::Get();
  // Copied before slot 6 is claimed, while Shown() still gives the previous view.
  cameras.debug_chase.SetMatrix(cameras.Shown().world);
  cameras.SetSlot(CCameraSystem::kDebugChase, 6);
  cameras.SelectActiveCamera();
  cameras.debug_chase.SetVehicle(vehicle);
  cameras.debug_chase.on = 1;
  LOG_INFO("cinematics", "debug chase camera: on, chasing %s", cameras.debug_chase.vehicle_id != 0 ? "a vehicle"
                                                                                                   : "nothing (spin)");
}

void DisableDebugChaseCamera() {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.debug_chase.on = 0;
  cameras.SetSlot(0, 6);
  cameras.SelectActiveCamera();
  LOG_INFO("cinematics", "debug chase camera: off");
}
