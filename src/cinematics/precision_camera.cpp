/*
 * Places a close view on the controlled soldier or vehicle and turns it toward the aim point.
 * Activate attaches to the unit and sets the first view; each Update checks that the same unit is
 * still controlled, places the eye and then turns. PlaceEye builds its offsets from the current
 * rotation rows, so a turn shows in the eye position one update later. At most one of the two ids
 * is set, and that choice decides both the anchor and the offsets.
 */
#include "cinematics/precision_camera.h"

#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/shoulder_camera.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
bool HUDBlocksCamera() { return CHUDController::Get().blocked != 0; }
}  // namespace

bool CPrecisionCamera::OnReset() {
  ResetBase();
  SetFlag(kActive, false);
  soldier_id = 0;
  vehicle_id = 0;
  zoom_value = kDefaultZoomValue;
  // Clears only the mirror bit and keeps the other bits.
  side_flags = static_cast<uint8_t>(side_flags & ~kMirrorSide);
  return true;
}

void CPrecisionCamera::Deactivate() {
  soldier_id = 0;
  vehicle_id = 0;
  SetFlag(kActive, false);
  side_flags = static_cast<uint8_t>(side_flags & ~kMirrorSide);
}

void CPrecisionCamera::ForgetObject(uint32_t id) {
  // Without the test for 0, forgetting id 0 would match whichever id is empty and switch the
  // camera off.
  if (id != 0 && (soldier_id == id || vehicle_id == id)) Deactivate();
}

const VornObject* CPrecisionCamera::Anchor() const {
  // A vehicle is its own anchor, while a soldier is followed by the thorax node.
  if (vehicle_id != 0) return CameraObject(vehicle_id);
  return CameraThoraxNode(soldier_id);
}

bool CPrecisionCamera::Attach() {
  soldier_id = 0;
  vehicle_id = 0;
  CCore* core = HUDControlledCore();
  if (core == nullptr) return false;
  if (CHuman* soldier = core->GetHuman()) {
    soldier_id = CameraObjectId(soldier);
    // A soldier without a thorax node cannot carry the eye, so the id is cleared again and the
    // attach fails.
    if (CameraThoraxNode(soldier_id) != nullptr) return true;
    soldier_id = 0;
    return false;
  }
  vehicle_id = CameraObjectId(core->GetVehicle());
  return vehicle_id != 0;
}

void CPrecisionCamera::Activate(float zoom, const Matrix44& start) {
  zoom_value = zoom;
  if (HUDBlocksCamera() || !Attach()) {
    Deactivate();
    LOG_DEBUG("camera", "precision camera: off (no controlled soldier or vehicle to look from)");
    return;
  }
  PlaceEye();
  // Read out now because the next line overwrites the whole matrix, including the position
  // PlaceEye has just stored.
  const Vector3 eye = Eye();
  world = start;
  SetMatrixRow(world, 3, eye, 1.0f);
  SetFlag(kActive, true);
  // The parameter hides the member, hence the explicit this.
  this->zoom = 1.0f;
  LOG_DEBUG("camera", "precision camera: on %s %u, zoom value %.3f, eye (%.2f, %.2f, %.2f)",
            vehicle_id != 0 ? "vehicle" : "soldier", vehicle_id != 0 ? vehicle_id : soldier_id,
            static_cast<double>(zoom_value), static_cast<double>(eye.x), static_cast<double>(eye.y),
            static_cast<double>(eye.z));
}

float CPrecisionCamera::ZoomLimit(float zoom_value) {
  const CameraTuning& t = g_CameraTuning;
  // Both branches meet at the ratio, so the factor does not jump. With a numerator of 0.3 and a
  // maximum of 6 the ratio is 0.05: a value of 0.1 gives 3, and 0.03 gives 6.
  return zoom_value > t.precision_zoom_numerator / t.precision_zoom_maximum ? t.precision_zoom_numerator / zoom_value
                                                                             : t.precision_zoom_maximum;
}

void CPrecisionCamera::SetZoomProgress(float progress) {
  if (!IsActive()) return;
  // Linear between 1 and the limit: with a limit of 6, a progress of 0.5 gives 3.5. Progress is
  // not clamped here.
  zoom = 1.0f + (ZoomLimit(zoom_value) - 1.0f) * progress;
}

void CPrecisionCamera::PlaceEye() {
  const VornObject* anchor = Anchor();
  if (anchor == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  const Vector3 p = MatrixEye(anchor->world);
  SetMatrixRow(world, 3, p, 1.0f);
  const bool in_vehicle = vehicle_id != 0;
  const float* offset = in_vehicle ? t.precision_eye_offset_in_vehicle : t.precision_eye_offset_on_foot;
  const float side = (side_flags & kMirrorSide) ? -offset[2] : offset[2];
  // The eye is placed in two legs, first up and sideways, then along the view, so each can be
  // shortened by scenery separately.
  Vector3 p1 = p + MatrixRow(world, 1) * offset[1] + MatrixRow(world, 2) * side;
  if (!in_vehicle) {
    if (CGameObject* soldier = CameraObject(soldier_id)) {
      // The first leg is tested from the soldier's body, so a wall between the body and the offset
      // point pulls that point back to the soldier's side.
      const Vector3 body = CameraObjectPosition(soldier) + V3(0.0f, t.soldier_body_height, 0.0f);
      Vector3 kept = p1;
      PullBackFromScenery(body, p1, &kept, 0.25f);
      p1 = kept;
    }
  }
  const Vector3 p2 = p1 + MatrixRow(world, 0) * offset[0];
  Vector3 eye = p2;
  // Starts from the corrected point of the first leg, not from the anchor.
  PullBackFromScenery(p1, p2, &eye, 0.75f);
  SetMatrixRow(world, 3, eye, 1.0f);
}

void CPrecisionCamera::Update(float dt) {
  if (!IsActive()) return;
  CCore* core = HUDControlledCore();
  bool lost = HUDBlocksCamera() || core == nullptr;
  // Comparing ids also catches a vehicle that was left or exchanged for another.
  if (!lost && vehicle_id != 0) lost = CameraObjectId(core->GetVehicle()) != vehicle_id;
  if (!lost && vehicle_id == 0) lost = CameraObjectId(core->GetHuman()) != soldier_id;
  if (lost || Anchor() == nullptr) {
    Deactivate();
    return;
  }
  PlaceEye();
  CCameraSystem& system = CCameraSystem::Get();
  // Without an aim point the eye still follows the unit, but the direction stays as it is.
  if ((system.mode_flags & CCameraSystem::kAimPointValid) == 0) return;
  const float gain = g_CameraTuning.precision_turn_gain;
  float yaw = 0.0f, pitch = 0.0f, aim_yaw = 0.0f, aim_pitch = 0.0f;
  YawPitchOfVector(MatrixRow(world, 0), &yaw, &pitch);
  YawPitchOfVector(system.aim_point - Eye(), &aim_yaw, &aim_pitch);
  // Closes a share of the gap each step: a gain of 5 and a step of 0.02 s take a tenth of it.
  yaw = yaw + CameraAngleDifference(aim_yaw, yaw) * gain * dt;
  pitch = pitch + CameraAngleDifference(aim_pitch, pitch) * gain * dt;
  OrientationFromYawPitch(yaw, pitch, &world);
}
