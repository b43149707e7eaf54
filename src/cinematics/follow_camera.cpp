/*
 * Keeps a camera behind a target and eases it into place. Look input and the aim point mostly move
 * goal values, and Update then draws the current yaw, pitch and distance toward those goals and
 * rebuilds the matrix from them. The pivot is one file-wide value rather than a member, so
 * RefreshPivot has to run for this camera before UpdateDistance or BuildMatrix reads it. The
 * target is known only by id, and an id that no longer resolves makes Update and the look input do
 * nothing.
 */
#include "cinematics/follow_camera.h"

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "cinematics/soldier_camera.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_settings.h"
#include "world/game_object.h"

namespace {
Vector3 g_pivot{0.0f, 0.0f, 0.0f};
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Share of a gap to close in this step, capped at 1 so that a long step lands on the goal instead
// of passing it. A rate of 5 closes half the gap in 0.1 s; over 0.3 s the product is 1.5 and
// counts as 1.
float Fraction(float rate, float s) {
  const float f = rate * s;
  return f < 1.0f ? f : 1.0f;
}
}  // namespace

Vector3& CFollowCamera::Pivot() { return g_pivot; }

CFollowCamera::CFollowCamera() { OnReset(); }

bool CFollowCamera::OnReset() {
  smoothed = {0.0f, 0.0f, 0.0f};
  target_id = 0;
  yaw = yaw_goal = pitch = pitch_goal = 0.0f;
  distance = distance_goal = 3.0f;
  yaw_rate = 0.0f;
  return true;
}

CGameObject* CFollowCamera::Target() const { return CameraObject(target_id); }

void CFollowCamera::ForgetObject(uint32_t id) {
  // Id 0 stands for no target, so it is never matched.
  if (id != 0 && target_id == id) target_id = 0;
}

bool CFollowCamera::IsYawSettled() const {
  return std::fabs(CameraAngleDifference(yaw_goal, yaw)) <= kCameraDegree;
}

void CFollowCamera::RefreshPivot() {
  const CameraTuning& t = g_CameraTuning;
  const Vector3 start = smoothed + Vector3{0.0f, t.follow_pivot_height + t.follow_overhead_clearance, 0.0f};
  const Vector3 end = smoothed + Vector3{0.0f, t.follow_overhead_probe_start, 0.0f};
  Vector3 point;
  // Without a hit the clearance added to the start is taken off again below, leaving the pivot
  // exactly follow_pivot_height above the smoothed position. With a hit the pivot hangs the
  // clearance below the point that was struck.
  g_pivot = CameraRayHit(start, end, &point, nullptr) ? point : start;
  g_pivot.y = g_pivot.y - t.follow_overhead_clearance;
}

void CFollowCamera::BuildMatrix() {
  OrientationFromYawPitch(yaw, pitch, &world);
  const Vector3 forward = MatrixRow(world, 0);
  // Row 0 is the viewing direction and row 3 the position, so the eye lies the current distance
  // behind the pivot, looking through it.
  SetMatrixRow(world, 3, g_pivot - forward * distance, 1.0f);
}

void CFollowCamera::SetTargetAndAngles(CGameObject* target, float yawAngle, float pitchAngle) {
  const CameraTuning& t = g_CameraTuning;
  target_id = CameraObjectId(target);
  if (target_id == 0) return;
  RefreshPivot();
  // Current values and goals are set together, so the view starts in place with nothing left to
  // ease.
  yaw = yaw_goal = WrapAngle(yawAngle);
  pitch = pitch_goal = Clamp(pitchAngle, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
  distance = distance_goal = t.follow_default_distance;
  BuildMatrix();
}

void CFollowCamera::SetTargetFrom(CGameObject* target, const Vector3& point) {
  target_id = CameraObjectId(target);
  if (target_id == 0) return;
  // The smoothed position has to be set before SetTargetAndAngles, which computes the pivot from
  // it; otherwise the view would start at the old position and drift over.
  smoothed = CameraObjectPosition(target);
  const Vector3 d = smoothed - point;
  // The yaw runs from the point toward the target, so the camera starts on the point's side of the
  // target.
  SetTargetAndAngles(target, std::atan2(d.z, d.x), g_CameraTuning.follow_initial_pitch);
}

void StepZoomTowardSetting(CCamera& camera, float dt) {
  const float camera_zoom = HUDSettings.CameraZoom;
  const float zoom_target = camera.IsZoomed() ? camera_zoom : 1.0f;
  const float most = camera_zoom * dt * 4.0f;
  const float dz = zoom_target - camera.zoom;
  // Within one step of the target the zoom lands on it exactly, so it cannot swing around it. With
  // CameraZoom 2 and a step of 0.05 s the most is 0.4: 1.0, 1.4, 1.8, then 2.0.
  camera.zoom = std::fabs(dz) <= most ? zoom_target : camera.zoom + (dz > 0.0f ? most : -most);
}

void CFollowCamera::Update(float dt) {
  CGameObject* target = Target();
  if (!IsActive() || target == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  // The pivot is taken from the smoothed position as the previous update left it; the position
  // itself moves on further down.
  RefreshPivot();
  StepZoomTowardSetting(*this, dt);
  CCameraSystem& system = CCameraSystem::Get();
  if (system.mode_flags & CCameraSystem::kAimPointValid) {
    const Vector3 d = system.aim_point - g_pivot;
    const float flat = FlatLength(d);
    // When the aim point is almost straight above or below the pivot, its yaw would jump at the
    // slightest movement, so the steering is skipped there.
    if (flat > t.follow_aim_minimum_horizontal_distance) {
      const float yaw_limit = t.follow_look_yaw_speed * dt;
      // The turn is proportional to the remaining angle but held to the look speed, so the aim
      // point cannot turn the view faster than the stick can.
      const float yaw_move =
          Clamp(CameraAngleDifference(std::atan2(d.z, d.x), yaw_goal) * t.follow_aim_yaw_gain * dt,
                -yaw_limit, yaw_limit);
      yaw_goal = WrapAngle(yaw_goal + yaw_move);
      const float pitch_limit = t.follow_look_pitch_speed * dt;
      const float pitch_move =
          Clamp(CameraAngleDifference(std::atan2(d.y, flat), pitch_goal) * t.follow_aim_pitch_gain * dt,
                -pitch_limit, pitch_limit);
      pitch_goal = Clamp(pitch_goal + pitch_move, t.follow_pitch_minimum, t.follow_pitch_maximum);
    }
  }
  yaw_goal = WrapAngle(yaw_goal + yaw_rate * dt);
  smoothed = smoothed + (CameraObjectPosition(target) - smoothed) * Fraction(t.follow_position_lag_rate, dt);
  // Angle gaps go through CameraAngleDifference because a plain subtraction across the wrap would
  // read a small turn as nearly a full one.
  yaw = WrapAngle(yaw + CameraAngleDifference(yaw_goal, yaw) * Fraction(t.follow_yaw_follow_rate, dt));
  pitch =
      WrapAngle(pitch + CameraAngleDifference(pitch_goal, pitch) * Fraction(t.follow_pitch_follow_rate, dt));
  // The distance probes use the yaw and pitch just eased, and the matrix needs the final distance,
  // so these two calls come last and in this order.
  UpdateDistance(dt);
  BuildMatrix();
}

void CFollowCamera::UpdateDistance(float dt) {
  const CameraTuning& t = g_CameraTuning;
  const float margin = 0.5f;
  const Vector3 back = DirectionFromYawPitch(yaw, pitch) * -1.0f;
  float centre = 0.0f;
  const float r0 =
      ProbeFreeDistance(g_pivot, back, t.follow_default_distance, margin, t.follow_probe_ray_count,
                        t.follow_probe_fan_angle, t.follow_probe_fan_falloff, &centre);
  // Two single rays, tilted below and above the view line, find scenery that the main fan could
  // miss.
  const Vector3 lower = DirectionFromYawPitch(yaw, pitch - t.follow_probe_pitch_offset) * -1.0f;
  const Vector3 upper = DirectionFromYawPitch(yaw, pitch + t.follow_probe_pitch_offset) * -1.0f;
  const float r1 = ProbeFreeDistance(g_pivot, lower, t.follow_default_distance, margin, 1,
                                     t.follow_probe_fan_angle, t.follow_probe_fan_falloff, nullptr);
  const float r2 = ProbeFreeDistance(g_pivot, upper, t.follow_default_distance, margin, 1,
                                     t.follow_probe_fan_angle, t.follow_probe_fan_falloff, nullptr);
  float maximum = centre + 0.45f;
  // Raising the maximum to the minimum keeps the range valid for the clamps that follow.
  if (maximum < t.follow_minimum_distance) maximum = t.follow_minimum_distance;
  allowed_maximum = maximum;
  float wanted = r0 < r1 ? r0 : r1;
  if (r2 < wanted) wanted = r2;
  wanted = Clamp(wanted, t.follow_minimum_distance, maximum);
  // If the camera was still moving out when scenery came close, the goal first drops to the
  // current distance, so pulling in starts at once. With distance 4, goal 5 and wanted 3, the goal
  // restarts from 4 and not from 5.
  if (distance > wanted && distance_goal > distance) distance_goal = distance;
  const float most = t.follow_distance_goal_speed * dt;
  const float d = wanted - distance_goal;
  distance_goal = std::fabs(d) <= most ? wanted : distance_goal + (d > 0.0f ? most : -most);
  distance_goal = Clamp(distance_goal, t.follow_minimum_distance, maximum);
  const float rate =
      distance_goal > distance ? t.follow_distance_push_out_rate : t.follow_distance_pull_in_rate;
  // The eased distance is clamped as well, so a slow pull-in cannot leave the eye beyond the
  // maximum found in this update.
  distance =
      Clamp(distance + (distance_goal - distance) * Fraction(rate, dt), t.follow_minimum_distance, maximum);
}

void CFollowCamera::ApplyLookInput(float x, float y, float dt) {
  if (!IsActive() || Target() == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  const float zoom_rot = HUDSettings.ZoomRotSpeed;
  if (CCameraSystem::Get().mode_flags & CCameraSystem::kAlternateLook) {
    if (IsZoomed()) x = x * zoom_rot;
    // Alternate look turns the view directly and takes no account of the step time. The goals are
    // copied afterwards, or the next Update would ease the view back to the old ones.
    yaw = WrapAngle(yaw + x * 0.4f);
    pitch = Clamp(pitch - y * 0.4f, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
    yaw_goal = yaw;
    pitch_goal = pitch;
    return;
  }
  x = AnalogStickComponent(x, y);
  auto band = [](float a) {
    // Dead band: the inner half of the stick gives nothing and the outer half is stretched to the
    // full range, so the turn starts from zero. 0.5 gives 0, 0.75 gives 0.5 and -1 gives -1.
    return std::fabs(a) <= 0.5f ? 0.0f : (std::fabs(a) - 0.5f) * 2.0f * (a > 0.0f ? 1.0f : -1.0f);
  };
  x = band(x);
  y = band(y);
  if (IsZoomed()) {
    x = x * zoom_rot;
    y = y * zoom_rot;
  }
  yaw_goal = WrapAngle(yaw_goal + x * t.follow_look_yaw_speed * dt);
  pitch_goal =
      Clamp(pitch_goal - y * t.follow_look_pitch_speed * dt, t.follow_pitch_minimum, t.follow_pitch_maximum);
}

// Pass 4 writes and pass 5 reads, so both must keep the same fields in the same order. The target
// id and yaw_rate are not carried.
void CFollowCamera::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteMatrix(world.m);
    stream.WriteBits(IsActive() ? 1 : 0, 1);
    stream.WriteFloat(yaw_goal);
    stream.WriteFloat(pitch_goal);
    stream.WriteFloat(distance_goal);
    stream.WriteVector3(&smoothed.x);
    return;
  }
  if (pass != 5) return;
  stream.ReadMatrix(world.m);
  SetFlag(kActive, stream.ReadBits(1) != 0);
  yaw_goal = stream.ReadFloat();
  pitch_goal = stream.ReadFloat();
  distance_goal = stream.ReadFloat();
  stream.ReadVector3(&smoothed.x);
  // Only the goals travel, so the current values are set to them and the view does not ease in
  // from an old angle.
  yaw = yaw_goal;
  pitch = pitch_goal;
  distance = distance_goal;
}

// Covers the floats that Serialize carries. A NaN fails both comparisons in Clamp and comes out
// unchanged, so it would stay in the goals from one update to the next.
bool CFollowCamera::SharedValuesFinite() const {
  const float values[] = {yaw_goal, pitch_goal, distance_goal, smoothed.x, smoothed.y, smoothed.z};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  for (float value : world.m)
    if (!std::isfinite(value)) return false;
  return true;
}
