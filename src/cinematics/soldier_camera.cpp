/*
 * Follows a soldier from behind with smoothed motion and keeps the eye out of scenery. Once a
 * frame PrepareFrame finds the target point and its velocity, and Place casts the rays that give
 * the requested distance and side steer. Update then splits the frame into short substeps that
 * ease zoom, lift and target point and move the rig toward the request; the rig's matrix becomes
 * the view. SetHeading and SnapToSoldier bypass the easing. Leftover time, side steer, frame time
 * average and the last placement are file globals that all soldier cameras share.
 */
#include "cinematics/soldier_camera.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <typeinfo>

#include "ai/core_registry.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "core/time/clock.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_settings.h"
#include "hud/hud_services.h"
#include "net/net_session.h"
#include "physics/physics_queries.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {
const uint32_t kThoraxBone = CrcStringConst("sld1_ct_thorA");
// How far from its body a placed bone can be.
constexpr float kPlacedBoneReach = 4.0f;
// Shared by all soldier cameras.
float g_leftover = 0.0f;
// Set once a soldier has been lost, so the first soldier ever followed does not receive a saved
// yaw that was never stored.
bool g_restore_yaw_mark = false;
// The side steer of the last placement made without zoom; zoomed placements reuse it.
float g_unzoomed_side_steer = 0.0f;
float g_latest_side_steer = 0.0f;
float g_frame_time_average = 0.03f;

// The last placement: what Place was given and everything else it read,
// and what it gave. A placement asked with all of them bit for bit the same
// is the same placement, rays and all.
struct PlacementMemo {
  // False until a placement has been stored, so the default values can never pass for a real
  // match.
  bool kept = false;
  SoldierPlacement given;
  float height_offset = 0.0f;
  bool zoomed = false;
  float unzoomed_side_steer = 0.0f;
  // The rays depend on the physics world as well as on the camera, so a changed count makes the
  // stored result stale.
  uint64_t world_changes = 0;
  CameraTuning tuning;
  SoldierPlacement placed;
  float latest_side_steer_after = 0.0f;
  float unzoomed_side_steer_after = 0.0f;
};
PlacementMemo g_placement_memo;

template <class T>
bool SameBits(const T& a, const T& b) {
  // Comparing bytes is stricter than comparing values: 0 and -0 differ, and so might padding. A
  // false mismatch only costs a fresh placement.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

float CameraClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float CameraFraction(float rate, float s) {
  // Capped at 1 so that easing cannot overshoot on a long step. A rate of 5 over 0.01 s closes 5%
  // of the gap.
  const float f = rate * s;
  return f < 1.0f ? f : 1.0f;
}
Vector3 Up(float h) { return Vector3{0.0f, h, 0.0f}; }
}  // namespace

uint32_t CameraObjectId(const CGameObject* object) {
  // An object without an id is treated like null: it yields 0, and CameraObject turns 0 back into
  // null.
  if (object == nullptr || CSerializable::GetIdWord(object) == CSerializable::kNoIdWord) return 0;
  return CSerializable::GetId(object);
}

CGameObject* CameraObject(uint32_t id) {
  if (id == 0) return nullptr;
  CSerializable* found = CSerializable::FindById(id);
  if (found == nullptr) return nullptr;
  // The cast's answer depends only on the object's dynamic type and on where
  // the found base lies in it (both read from the object's table without a
  // search), so the answer for the last pair is kept as a byte offset and
  // the search runs again only when either differs.
  struct LastCast {
    const std::type_info* type = nullptr;
    std::ptrdiff_t base_offset = 0;
    bool is_object = false;
    std::ptrdiff_t offset = 0;
  };
  // Each thread has its own entry, so the cache needs no lock.
  static thread_local LastCast last;
  const std::type_info* type = &typeid(*found);
  // Casting to void gives the address of the complete object, so the difference tells where the
  // found base sits inside it.
  const std::ptrdiff_t base_offset =
      reinterpret_cast<const char*>(found) - static_cast<const char*>(dynamic_cast<const void*>(found));
  if (type != last.type || base_offset != last.base_offset) {
    CGameObject* object = dynamic_cast<CGameObject*>(found);
    // A failed cast is stored too, as is_object false, so repeated lookups of another kind of
    // object also skip the search.
    last = {type, base_offset, object != nullptr,
            object != nullptr ? reinterpret_cast<char*>(object) - reinterpret_cast<char*>(found) : 0};
    return object;
  }
  return last.is_object ? reinterpret_cast<CGameObject*>(reinterpret_cast<char*>(found) + last.offset) : nullptr;
}

bool CameraFramingHeld() {
  // Either source is enough. While held, the rig eases even with follow at 0, and PrepareFrame
  // sets the pitch to the tuned bias.
  return (CHUDController::Get().flag_word & 0x1000u) != 0 || CScriptManager::Get().cinematicLock != 0;
}

float& CSoldierCamera::Leftover() { return g_leftover; }
// OnReset does not call this: resetting one camera leaves the state shared with the others alone.
void CSoldierCamera::ResetSharedState() {
  g_leftover = 0.0f;
  g_restore_yaw_mark = false;
  g_unzoomed_side_steer = 0.0f;
  g_latest_side_steer = 0.0f;
  g_frame_time_average = 0.03f;
  g_placement_memo = PlacementMemo();
}

// ---- rig ----------------------------------------------------------------

CSoldierRig::CSoldierRig() { matrix = *Mat4Identity(); }

void CSoldierRig::Move(float s) {
  if (follow == 0 && !CameraFramingHeld()) {
    // Without follow the eye sits on the goal, and the velocity is cleared so that easing later
    // starts from rest.
    SetMatrixRow(matrix, 3, goal, 1.0f);
    velocity = {0.0f, 0.0f, 0.0f};
    return;
  }
  const CameraTuning& t = g_CameraTuning;
  Vector3 goal_velocity{0.0f, 0.0f, 0.0f};
  if (s != 0.0f) goal_velocity = (goal - previous_goal) * (1.0f / s);
  // A goal speed above 100 is taken as a cut, not as motion. A jump of 2 units in a 0.01 s step
  // would read as 200 and throw the rig past its goal.
  if (Length3(goal_velocity) > 100.0f) goal_velocity = {0.0f, 0.0f, 0.0f};
  // The first term closes the remaining gap; the goal's own velocity is added so that the rig can
  // keep pace with a steadily moving goal instead of trailing it.
  const Vector3 wanted = (goal - Eye()) * t.rig_position_gain + goal_velocity;
  StepRigVelocity(&velocity, wanted, s);
  SetMatrixRow(matrix, 3, Eye() + velocity * s, 1.0f);
  previous_goal = goal;
}

void CSoldierRig::Turn(float s) {
  const float d = Length3(Eye() - look_target);
  // With the eye on the look target there is no direction to take, so the previous goals stay.
  if (d > 1e-6f) YawPitchBetween(look_target, Eye(), &yaw.goal, &pitch.goal);
  // A distance of zero or less becomes a tiny positive one; a negative distance would reverse the
  // bias in the division below.
  if (yaw_bias_distance < 1e-6f) yaw_bias_distance = 1e-6f;
  if (pitch_bias_distance < 1e-6f) pitch_bias_distance = 1e-6f;
  // The bias applies in full up to its distance and then shrinks with range: with a bias distance
  // of 2 and the target 4 away, half of it is added. This keeps the sideways shift at the target
  // about constant.
  yaw.goal = yaw.goal + yaw_bias * (d <= yaw_bias_distance ? 1.0f : yaw_bias_distance / d);
  pitch.goal = pitch.goal + pitch_bias * (d <= pitch_bias_distance ? 1.0f : pitch_bias_distance / d);
  if (follow == 0 && !CameraFramingHeld()) {
    yaw.Snap();
    pitch.Snap();
  } else {
    yaw.Update(s);
    pitch.Update(s);
  }
  OrientationFromYawPitch(yaw.current, pitch.current, &matrix);
}

void CSoldierRig::Snap() {
  // With the previous goal equal to the goal, the next Move sees a goal at rest and not a leap
  // from the old place.
  previous_goal = goal;
  SetMatrixRow(matrix, 3, goal, 1.0f);
  velocity = {0.0f, 0.0f, 0.0f};
  yaw.Snap();
  pitch.Snap();
  OrientationFromYawPitch(yaw.current, pitch.current, &matrix);
}

void CSoldierRig::ResetFromMatrix(const Matrix44& m) {
  goal = MatrixEye(m);
  previous_goal = goal;
  // Only the eye and the forward row are taken over, so a roll in the matrix is not kept by the
  // rig.
  YawPitchOfVector(MatrixRow(m, 0), &yaw.goal, &pitch.goal);
  Snap();
}

// ---- sway ---------------------------------------------------------------

void CameraSway::Update(float v, const Vector3& a, const Vector3& b, float s) {
  const uint32_t net = CNetSession::Get().mode;
  // In session modes 3, 4 and 6, and on steps too short to matter, the sway keeps its last state
  // and output.
  if (net == 6 || net == 3 || net == 4 || s < 0.0001f) return;
  // The input is capped at 10 and mostly replaced on each call: from 0, an input of 20 gives 10 *
  // 0.8 = 8.
  smoothed_input = (v < 10.0f ? v : 10.0f) * 0.8f + smoothed_input * 0.2f;
  const CameraTuning& t = g_CameraTuning;
  if (smoothed_input > t.sway_threshold) {
    // State 1 fades the sway in while the input is above the threshold, state 2 fades it out
    // afterwards, and state 0 is rest. Rising again during the fade returns to state 1 with the
    // weight reached so far.
    if (state != 1) {
      state = 1;
      output = 0.0f;
    }
  } else if (state == 1) {
    state = 2;
  } else if (state == 0) {
    smoothed_input = 0.0f;
    weight = 0.0f;
    output = 0.0f;
    return;
  }
  g_frame_time_average =
      CameraClamp(CClock::GetGameClock().GetLastStepSeconds() * 0.1f + g_frame_time_average * 0.9f, 0.01f, 0.2f);
  if (g_frame_time_average < 1.0f / 15.0f) {
    weight = weight + (state == 2 ? -1.0f : 1.0f) * t.sway_weight_rate * s;
  } else {
    // When frames average 1/15 s or longer the sway is withdrawn at 2 per second, even in state 1.
    weight = weight - 2.0f * s;
  }
  if (weight > 1.0f) weight = 1.0f;
  if (weight <= 0.0f) {
    weight = 0.0f;
    state = 0;
    output = 0.0f;
  } else {
    // Step passes the predicted point as a and the lagging one as b, so the output is the height
    // the lag has lost. At full weight, adding it to the smoothed point gives back the predicted
    // height.
    output = (a.y - b.y) * weight;
  }
}

// ---- camera -------------------------------------------------------------

CSoldierCamera::CSoldierCamera() { OnReset(); }

bool CSoldierCamera::OnReset() {
  world = *Mat4Identity();
  flags = static_cast<uint8_t>((flags | kActive | kShakeEnabled) & ~kZoomed);
  look_flags = 0;
  predicted = previous = velocity = smoothed = Vector3{0.0f, 0.0f, 0.0f};
  zoom = 1.0f;
  shake_scale = 1.0f;
  look_at_weight = 1.0f;
  roll = 0.0f;
  soldier_id = 0;
  attached = 0;
  look_at_id = 0;
  yaw = yaw_speed = pitch = pitch_speed = 0.0f;
  distance = 3.0f;
  base_distance = 0.0f;
  follow = 1;
  eye_lift = eye_lift_goal = eye_lift_rate = 0.0f;
  height_offset = 0.0f;
  yaw_goal = 0.0f;
  yaw_input = 0.0f;
  zoom_goal = zoom_rate = 0.0f;
  script_backup_flag = 0;
  script_backup[0] = script_backup[1] = 0.0f;
  pause_spin_rate = 0.0f;
  request = SoldierPlacement();
  return true;
}

bool CSoldierCamera::Clear() {
  // Must come before OnReset, which clears the backup and its flag; after that the overridden
  // tuning could no longer be put back.
  RestoreFraming();
  ResetBase();
  return OnReset();
}

CGameObject* CSoldierCamera::Soldier() const { return CameraObject(soldier_id); }
CGameObject* CSoldierCamera::LookAtObject() const { return CameraObject(look_at_id); }

void CSoldierCamera::ForgetObject(uint32_t id) {
  if (id == 0) return;
  if (soldier_id == id) SetSoldier(nullptr, false);
  if (look_at_id == id) look_at_id = 0;
}

void CSoldierCamera::SetSoldier(CGameObject* soldier, bool attach) {
  const uint32_t id = CameraObjectId(soldier);
  // Setting the same soldier again changes nothing, not even attached, so the lag carries on
  // undisturbed.
  if (id == soldier_id && Soldier() == soldier) return;
  soldier_id = id;
  if (id != 0) {
    attached = attach ? 1 : 0;
    // The history starts at the new target, so the view does not sweep over from the old soldier.
    // GetTargetPoint reads soldier_id and attached, which is why both are set first.
    smoothed = previous = GetTargetPoint();
    velocity = {0.0f, 0.0f, 0.0f};
  } else {
    attached = 0;
  }
}

Vector3 CameraObjectPosition(const CGameObject* object) {
  if (object == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  // A character's own position is current from its placement on, before its
  // first update has placed its node.
  if (object->IsType(kTypeCHuman)) return static_cast<const CHuman*>(object)->Position();
  return object->WorldPosition();
}

float CameraObjectHeading(const CGameObject* object) {
  if (object == nullptr) return 0.0f;
  // A character's heading is read from its local matrix, that of other objects from the world
  // matrix.
  return HeadingOf(object->IsType(kTypeCHuman) ? const_cast<CGameObject*>(object)->Local() : object->world);
}

Vector3 CSoldierCamera::GetTargetPoint() const {
  CGameObject* soldier = Soldier();
  if (soldier == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  const Vector3 position = CameraObjectPosition(soldier);
  if (!attached) return position;
  VornBaseNode* node = soldier->FindByNameHash(kThoraxBone);
  auto* bone = node != nullptr && node->IsType(kTypeVornObject) ? static_cast<VornObject*>(node) : nullptr;
  if (bone == nullptr) return position;
  const CameraTuning& t = g_CameraTuning;
  const Vector3 b{bone->world.m[12], bone->world.m[13], bone->world.m[14]};
  // A bone far from its body has not been placed yet (the character has not
  // updated since it was placed): the body's position stands in.
  if (Length3(b - position) > kPlacedBoneReach) return position;
  const Vector3 raised = b + Up(eye_lift + t.soldier_eye_height);
  const Vector3 start = position + Up(t.soldier_body_height);
  // The ray goes 20% beyond the raised point to leave room above it: from height 1 to a raised
  // point at 2 directly above, it ends at 2.2. If scenery blocks it, as under a low ceiling, the
  // target is a fixed height above the body and not the bone.
  const Vector3 end = raised + (raised - start) * 0.2f;
  if (CameraCastRay(start, end, 15, nullptr, nullptr)) return position + Up(t.fallback_look_height);
  return b;
}

bool CSoldierCamera::IsYawSettled() const {
  return std::fabs(CameraAngleDifference(yaw_goal, yaw)) <= kCameraDegree;
}

Vector3 CSoldierCamera::EyeOffset(const SoldierPlacement& r) const {
  const Vector3 forward = DirectionFromYawPitch(r.yaw, r.pitch);
  // At pitch 0, distance 3 and total height 1.5 the eye is 3 behind the point and 1.5 above it.
  return Up(height_offset + r.height) - forward * r.distance;
}

void CSoldierCamera::SetHeading(float heading) {
  if (Soldier() == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  SoldierPlacement r;
  r.position = GetTargetPoint();
  r.distance = base_distance;
  r.yaw = heading;
  r.pitch = t.soldier_pitch_bias;
  r.height = eye_lift + t.soldier_eye_height;
  Place(r);
  // TakePlacement adds the side steer to the yaw, so the placement is repeated with the yaw turned
  // the other way. For heading 1.0 and steer 0.2 the second yaw is 0.8; if the probes find 0.2
  // again, the view ends at 1.0.
  if (std::fabs(r.side_steer) > kCameraDegree) {
    r.yaw = heading - r.side_steer;
    Place(r);
  }
  TakePlacement(r);
}

void CSoldierCamera::SnapToSoldier() {
  if (Soldier() == nullptr) return;
  const CameraTuning& t = g_CameraTuning;
  SoldierPlacement r;
  r.position = GetTargetPoint();
  r.distance = base_distance;
  r.yaw = yaw;
  r.pitch = pitch;
  r.height = eye_lift + t.soldier_eye_height;
  Place(r);
  TakePlacement(r);
}

void CSoldierCamera::TakePlacement(const SoldierPlacement& r) {
  const CameraTuning& t = g_CameraTuning;
  yaw = r.yaw;
  pitch = r.pitch;
  rig.yaw_bias = r.side_steer;
  rig.pitch_bias = t.pitch_bias;
  rig.goal = r.position + EyeOffset(r);
  // Goal, previous goal and biased angles are all written before Snap, which copies them into the
  // rig without easing.
  rig.previous_goal = rig.goal;
  rig.yaw.goal = yaw + r.side_steer;
  rig.pitch.goal = pitch + t.pitch_bias;
  rig.Snap();
  request = r;
  world = rig.matrix;
}

void CSoldierCamera::SetMatrix(const Matrix44& matrix) {
  // The rig has to take the matrix too, or the next step would carry on from its old eye and
  // angles.
  rig.ResetFromMatrix(matrix);
  world = matrix;
}

void CSoldierCamera::TurnByCursor(float push_x, float push_y, float s) {
  if (look_flags & kLookLocked) return;
  const CameraTuning& t = g_CameraTuning;
  // A long frame turns no further than one of 1/15 s, so a stall does not fling the view round.
  if (s > 1.0f / 15.0f) s = 0.06666667f;
  yaw = yaw + t.cursor_turn_yaw_rate * push_x * s;
  pitch = CameraClamp(pitch + t.cursor_turn_pitch_rate * push_y * s, t.free_look_pitch_minimum,
                t.free_look_pitch_maximum);
}

namespace {
float SecondBand(float v) {
  if (std::fabs(v) <= 0.5f) return 0.0f;
  // An input of 0.75 gives 0.5 and -0.6 gives -0.2; the output starts from zero at the edge of the
  // band.
  return (v - (v > 0.0f ? 0.5f : -0.5f)) * 2.0f;
}
}  // namespace

void CSoldierCamera::ApplyLookInput(float x, float y, float dt) {
  const CameraTuning& t = g_CameraTuning;
  x = AnalogStickComponent(x, y);
  x = SecondBand(x);
  y = SecondBand(y);
  if (IsZoomed()) x = x * HUDSettings.ZoomRotSpeed;
  // Only stored here: Turn uses it in the substeps and Update clears it, so the input has to
  // arrive before the update of the same frame.
  yaw_input = x;
  // The cursors are free while none of them holds the stick; without the
  // cursors that is while the view is not zoomed.
  const bool cursor_free = !IsZoomed();
  const bool has_soldier = Soldier() != nullptr;
  // With a soldier and no zoom the stick's position sets the pitch directly, and a centred stick
  // returns it to the bias. Otherwise the stick changes the pitch at a rate and letting go keeps
  // it.
  if (!has_soldier || !cursor_free) {
    pitch = CameraClamp(pitch - t.look_input_factor * y * dt, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
  } else {
    const float v = -y;
    const float bias = t.soldier_pitch_bias;
    // Each half of the stick is scaled to its own limit. With a bias of -0.2 and a maximum of 0.8,
    // v = 0.5 gives -0.2 + 0.5 * 1.0 = 0.3, and v = 1 gives exactly 0.8.
    pitch = v >= 0.0f ? bias + v * (t.free_look_pitch_maximum - bias)
                      : bias + (t.free_look_pitch_minimum - bias) * (-v);
  }
  if (!has_soldier) {
    yaw = yaw + x * dt * 3.0f;
    // SubStep stops before Step when there is no soldier, so free look has to write the view
    // matrix itself.
    OrientationFromYawPitch(yaw, pitch, &world);
  }
}

void CSoldierCamera::ApplyLookInputAlternate(float x, float y) {
  const CameraTuning& t = g_CameraTuning;
  yaw_input = IsZoomed() ? x * HUDSettings.ZoomRotSpeed : x;
  pitch = CameraClamp(pitch - y * 0.4f, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
}

void CSoldierCamera::SetEyeLiftGoal(float goal, float time) {
  eye_lift_goal = goal;
  if (time > 1e-6f) {
    // The rate is signed and constant: from 0 to 1 in 0.5 s is 2 per second. SubStep applies it
    // and stops at the goal.
    eye_lift_rate = (goal - eye_lift) / time;
  } else {
    eye_lift_rate = 0.0f;
    eye_lift = goal;
  }
}

void CSoldierCamera::OverrideFraming(float look_height, float pitch_bias) {
  CameraTuning& t = g_CameraTuning;
  // Only the first override saves the values. A second one would otherwise store the first
  // override as the original, and RestoreFraming could not get back to the real tuning.
  if (!script_backup_flag) {
    script_backup[0] = t.look_height;
    script_backup[1] = t.pitch_bias;
  }
  // This is the global tuning, so other code that reads it sees the override as well.
  t.look_height = look_height;
  t.pitch_bias = pitch_bias;
  script_backup_flag = 1;
}

void CSoldierCamera::RestoreFraming() {
  if (!script_backup_flag) return;
  g_CameraTuning.look_height = script_backup[0];
  g_CameraTuning.pitch_bias = script_backup[1];
  script_backup_flag = 0;
}

void CSoldierCamera::SetZoomGoal(float goal, float time) {
  // A goal or time of about zero ends the scripted zoom; SubStep then returns to the zoom chosen
  // by the zoom flag.
  if (goal < 1e-6f || time < 1e-6f) {
    zoom_goal = 0.0f;
    zoom_rate = 0.0f;
    return;
  }
  zoom_goal = goal;
  // From zoom 1 to 3 in 2 s the rate is 1 per second.
  zoom_rate = (goal - zoom) / time;
}

void CSoldierCamera::SetLookAt(CGameObject* object, float weight, bool turn_now) {
  look_at_id = CameraObjectId(object);
  look_at_weight = weight;
  if (object != nullptr && (look_flags & kLookLocked) == 0) {
    const Vector3 d = CameraObjectPosition(object) - smoothed;
    yaw = std::atan2(d.z, d.x);
    // Without turn_now only the yaw changes, and the rig swings round in the coming steps.
    if (turn_now) SetHeading(yaw);
  }
}

// ---- per frame ----------------------------------------------------------

void CSoldierCamera::Update(float dt) {
  if (!IsActive()) return;
  PrepareFrame(dt);
  g_leftover = g_leftover + dt;
  // Short fixed steps keep the easing much the same at different frame rates. A frame of 0.0205 s
  // runs two steps of 0.01 and carries 0.0005 over to the next frame, because a rest of 1 ms or
  // less is not stepped.
  while (g_leftover > 0.001f) {
    const float s = g_leftover < 0.01f ? g_leftover : 0.01f;
    g_leftover = g_leftover - s;
    SubStep(s);
  }
  // Cleared so that a frame without new input does not go on turning.
  yaw_input = 0.0f;
}

void CSoldierCamera::PrepareFrame(float dt) {
  CGameObject* soldier = Soldier();
  // The time step is a divisor below, so a frame of almost no length is skipped and the last
  // request stays in force.
  if (soldier == nullptr || dt <= 1e-6f) return;
  const CameraTuning& t = g_CameraTuning;
  if (CGameObject* target = LookAtObject();
      target != nullptr && pause_spin_rate == 0.0f && (look_flags & kLookLocked) == 0) {
    const Vector3 d = CameraObjectPosition(target) - smoothed;
    // Closes a share of the remaining angle: a weight of 2 over 0.016 s turns 3.2% of it. The
    // clamp keeps a large weight from passing the object.
    yaw = yaw + CameraAngleDifference(std::atan2(d.z, d.x), yaw) * CameraClamp(look_at_weight * dt, 0.0f, 1.0f);
  }
  predicted = GetTargetPoint();
  // A target more than 1000 units from the origin is dropped in favour of the object's own
  // position.
  if (Dot3(predicted, predicted) > 1000000.0f) predicted = CameraObjectPosition(soldier);
  velocity = (predicted - previous) * (1.0f / dt);
  // Above 50 units per second the soldier is taken to have been moved in one go: the lagging point
  // jumps along and nothing is extrapolated.
  if (Dot3(velocity, velocity) > 2500.0f) {
    velocity = {0.0f, 0.0f, 0.0f};
    smoothed = predicted;
  }
  previous = predicted;
  if (CameraFramingHeld()) pitch = t.soldier_pitch_bias;
  SoldierPlacement r;
  r.position = smoothed;
  r.distance = base_distance;
  r.yaw = yaw;
  r.pitch = pitch;
  r.height = eye_lift + t.soldier_eye_height;
  Place(r);
  // All substeps of the frame share this request, so the placement rays are not repeated for each
  // of them.
  request = r;
}

void CSoldierCamera::Place(SoldierPlacement& r) {
  const CameraTuning& t = g_CameraTuning;
  PlacementMemo& memo = g_placement_memo;
  const uint64_t world_changes = PhysicsWorldChangeCount();
  const bool zoomed = IsZoomed();
  // The unzoomed steer belongs to the comparison because a zoomed placement takes its result from
  // it. The match does not ask which camera stored the entry, since the result rests only on these
  // values.
  if (memo.kept && SameBits(memo.given, r) && SameBits(memo.height_offset, height_offset) &&
      memo.zoomed == zoomed && SameBits(memo.unzoomed_side_steer, g_unzoomed_side_steer) &&
      memo.world_changes == world_changes && SameBits(memo.tuning, t)) {
    r = memo.placed;
    g_latest_side_steer = memo.latest_side_steer_after;
    g_unzoomed_side_steer = memo.unzoomed_side_steer_after;
    return;
  }
  memo.kept = true;
  // The inputs are recorded before PlaceAnew runs, as it overwrites both the request and the
  // unzoomed steer.
  memo.given = r;
  memo.height_offset = height_offset;
  memo.zoomed = zoomed;
  memo.unzoomed_side_steer = g_unzoomed_side_steer;
  memo.world_changes = world_changes;
  memo.tuning = t;
  PlaceAnew(r);
  memo.placed = r;
  memo.latest_side_steer_after = g_latest_side_steer;
  memo.unzoomed_side_steer_after = g_unzoomed_side_steer;
}

void CSoldierCamera::PlaceAnew(SoldierPlacement& r) {
  const CameraTuning& t = g_CameraTuning;
  const Vector3 look = r.position + Up(r.height);
  const Vector3 offset = EyeOffset(r);
  // From the look point toward the eye.
  const Vector3 back = Unit3(offset - Up(r.height));
  float free = ProbeFreeDistance(look, back, r.distance, t.scenery_margin, t.probe_ray_count,
                                 t.probe_fan_angle, t.probe_falloff, nullptr);
  // The minimum is applied first, then the distance may only shrink. With 3.0 requested and a
  // minimum of 0.5, a free length of 0.2 gives 0.5 and one of 5 leaves 3.0.
  if (free < t.minimum_distance) free = t.minimum_distance;
  if (free <= r.distance) r.distance = free;
  if (IsZoomed()) {
    // While zoomed the steer stays at its last unzoomed value, so scenery at the side does not
    // shift the aim. The probes still run, on a copy, to keep the latest steer up to date.
    r.side_steer = g_unzoomed_side_steer;
    SoldierPlacement copy = r;
    SideProbes(copy);
    g_latest_side_steer = copy.side_steer;
  } else {
    SideProbes(r);
    g_latest_side_steer = r.side_steer;
    g_unzoomed_side_steer = r.side_steer;
  }
}

bool CSoldierCamera::SideProbes(SoldierPlacement& r) const {
  const CameraTuning& t = g_CameraTuning;
  r.side_steer = 0.0f;
  // The eye depends on the distance, so PlaceAnew shortens that before it calls this.
  const Vector3 eye = r.position + EyeOffset(r);
  Vector3 flat;
  FlatUnitVector(DirectionFromYawPitch(r.yaw, r.pitch), &flat);
  const Vector3 reach = flat * t.side_probe_length;
  for (int side = -1; side <= 1; side += 2) {
    Vector3 v = TurnAboutVertical(reach, static_cast<float>(side) * t.side_probe_start_angle);
    for (int32_t k = 0; k < t.side_probe_count; ++k) {
      Vector3 point;
      if (CameraCastRay(eye, eye + v, 11, &point, nullptr)) {
        float d = Length3(point - eye);
        // Raising a short hit to the minimum distance limits how hard one ray can push.
        if (d < t.side_probe_minimum_distance) d = t.side_probe_minimum_distance;
        // Nearer scenery pushes harder: with length 2, a hit at 0.5, distance 3 and gain 0.1 the
        // push is 1.5 * 3 * 0.1 = 0.45. The two sides have opposite signs, so equal walls on both
        // cancel out.
        const float push = (t.side_probe_length - d) * r.distance * t.side_push_gain;
        r.side_steer = side < 0 ? r.side_steer - push : r.side_steer + push;
      }
      v = TurnAboutVertical(v, static_cast<float>(side) * t.side_probe_angle_step);
    }
  }
  return std::fabs(r.side_steer) > 1e-6f;
}

void CSoldierCamera::SubStep(float s) {
  const CameraTuning& t = g_CameraTuning;
  CGameObject* soldier = Soldier();
  const uint32_t now = soldier != nullptr ? soldier_id : 0;
  if (previous_soldier_id == 0 && now != 0 && g_restore_yaw_mark) yaw = saved_yaw;
  if (previous_soldier_id != 0 && now == 0) {
    // The yaw is saved for the next soldier before it is replaced. Yaw and pitch then come from
    // the view as shown, so free look begins where the picture stood.
    saved_yaw = yaw;
    YawPitchOfVector(MatrixRow(world, 0), &yaw, &pitch);
    if (IsZoomed()) CCameraSystem::Get().SwitchZoomOff();
    g_restore_yaw_mark = true;
  }
  previous_soldier_id = now;
  if (zoom_goal <= 1e-6f) {
    const float camera_zoom = HUDSettings.CameraZoom;
    const float target = IsZoomed() ? camera_zoom : 1.0f;
    // Without a scripted goal the zoom changes by at most four times the zoom setting per second:
    // for a setting of 3 and a step of 0.01 s that is 0.12.
    const float most = camera_zoom * s * 4.0f;
    const float d = target - zoom;
    zoom = std::fabs(d) <= most ? target : zoom + (d > 0.0f ? most : -most);
  } else {
    const float step = zoom_rate * s;
    // The last step lands on the goal, so the zoom does not swing about it.
    if (std::fabs(zoom_goal - zoom) < std::fabs(step)) {
      zoom = zoom_goal;
    } else {
      zoom = zoom + step;
    }
  }
  // Zoom goes on without a soldier; lift, lag and rig need one.
  if (soldier == nullptr) return;
  const float lift_step = eye_lift_rate * s;
  if (std::fabs(eye_lift_goal - eye_lift) <= std::fabs(lift_step)) {
    eye_lift = eye_lift_goal;
  } else {
    eye_lift = eye_lift + lift_step;
  }
  // The target moves on at the frame's velocity between samples, which gives the substeps a moving
  // point to follow and not one jump per frame.
  predicted = predicted + velocity * s;
  smoothed = smoothed + (predicted - smoothed) * CameraFraction(t.soldier_lag_rate, s);
  Step(s);
}

void CSoldierCamera::Step(float s) {
  const CameraTuning& t = g_CameraTuning;
  Turn(s);
  // The pitch stays at the requested value for the whole frame. The yaw turned above goes into the
  // next frame's request, while this frame's eye goal keeps the yaw it was placed with.
  pitch = request.pitch;
  rig.yaw_bias =
      rig.yaw_bias + (request.side_steer - rig.yaw_bias) * CameraFraction(t.side_steer_smoothing_rate, s);
  rig.pitch_bias = t.pitch_bias;
  if (distance > request.distance) {
    distance = request.distance;
  } else {
    distance = distance + (request.distance - distance) * t.distance_catch_up_rate * s;
  }
  UpdateShakeScale();
  sway.Update(Length3(velocity), predicted, smoothed, s);
  const float lift = sway.state != 0 ? sway.output : 0.0f;
  // The goal uses the request's distance and angles but the current smoothed point, so it moves in
  // every substep. The lift is added to both eye goal and look target, so swaying raises the view
  // without tilting it.
  rig.goal = smoothed + EyeOffset(request) + Up(lift);
  rig.look_target = smoothed + Up(height_offset + t.look_height + lift);
  roll = sway.state != 0 ? sway.weight * t.sway_roll_factor : 0.0f;
  rig.follow = follow;
  if (s > 1e-6f) {
    // Move comes first because Turn aims from the eye it leaves behind.
    rig.Move(s);
    rig.Turn(s);
  }
  Vector3 eye;
  // The goal was tested for scenery, but the eased path toward it can still cut through a corner,
  // so the actual eye is tested again. The corrected eye is stored in the rig, and the next Move
  // continues from there.
  PullBackFromScenery(request.position + Up(request.height), rig.Eye(), &eye, t.scenery_margin);
  SetMatrixRow(rig.matrix, 3, eye, 1.0f);
  world = rig.matrix;
}

void CSoldierCamera::Turn(float s) {
  const CameraTuning& t = g_CameraTuning;
  if (follow == 0 && !CameraFramingHeld()) {
    yaw = WrapAngle(yaw + yaw_input * 0.75f);
    return;
  }
  const float acceleration = std::fabs(yaw_input) > 1e-6f ? yaw_input * t.yaw_acceleration : 0.0f;
  // Damping sets a top speed of input * acceleration / damping: full input with 20 and 5 settles
  // at 4 per second, and after release the speed dies away.
  yaw_speed = yaw_speed + (acceleration - yaw_speed * t.yaw_damping) * s;
  yaw = yaw + (pause_spin_rate + yaw_speed) * s;
  // While locked, the yaw closes in on its goal at 7 per second, about 7% of the gap in a 0.01 s
  // step.
  if (look_flags & kLookLocked) yaw = yaw + CameraAngleDifference(yaw_goal, yaw) * s * 7.0f;
  yaw = WrapAngle(yaw);
  pitch_speed = pitch_speed + (0.0f - pitch_speed * 40.0f) * s;
  pitch = CameraClamp(pitch + pitch_speed * s, t.free_look_pitch_minimum, t.free_look_pitch_maximum);
}

void CSoldierCamera::UpdateShakeScale() {
  const CameraTuning& t = g_CameraTuning;
  // Keeps the divisor below clear of zero; for a very short base distance the last scale stays.
  if (!(base_distance - 0.3f > 0.01f)) return;
  // The shake weakens as the eye nears its target. With a base of 3.3 and a minimum of 0.3, a
  // distance of 1.8 gives 1.5 * 0.7 / 3 + 0.3 = 0.65, and the full 3.3 gives 1.
  const float scale = (Length3(rig.look_target - rig.Eye()) - 0.3f) * (1.0f - t.minimum_shake_scale) /
                          (base_distance - 0.3f) +
                      0.3f;
  shake_scale = CameraClamp(scale, 0.3f, 1.0f);
}

// ---- snapshot -----------------------------------------------------------

namespace {
// The name hash of the core whose character or vehicle is the object.
uint32_t CoreKeyOf(const CGameObject* object) {
  if (object == nullptr) return 0;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    if (core == nullptr) continue;
    if (static_cast<const CGameObject*>(core->GetHuman()) == object || core->GetVehicle() == object)
      return core->GetNameHash();
  }
  return 0;
}

CGameObject* ObjectOfCoreKey(uint32_t key) {
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    if (core == nullptr || core->GetNameHash() != key) continue;
    // The character is preferred, and the vehicle is returned only for a core without one.
    if (CHuman* human = core->GetHuman()) return human;
    return core->GetVehicle();
  }
  return nullptr;
}
}  // namespace

void CSoldierCamera::Serialize(CBitStream& stream, int pass) {
  // Pass 4 writes and pass 5 reads; other passes do nothing. Both halves must name the same fields
  // in the same order and widths, because the stream holds no field names.
  if (pass == 4) {
    stream.WriteBits(rig.follow, 1);
    stream.WriteVector3(&rig.goal.x);
    stream.WriteVector3(&rig.look_target.x);
    stream.WriteFloat(rig.yaw_bias);
    stream.WriteFloat(rig.yaw_bias_distance);
    stream.WriteFloat(rig.pitch_bias);
    stream.WriteFloat(rig.pitch_bias_distance);
    stream.WriteFloat(rig.yaw.goal);
    stream.WriteFloat(rig.pitch.goal);
    stream.WriteMatrix(world.m);
    stream.WriteFloat(zoom);
    stream.WriteBits(IsActive() ? 1 : 0, 1);
    stream.WriteBits(IsZoomed() ? 1 : 0, 1);
    // The object is stored by its core's name hash and looked up again on reading. One that
    // belongs to no core is written as absent, so the look-at ends.
    const uint32_t key = CoreKeyOf(LookAtObject());
    stream.WriteBits(key != 0 ? 1 : 0, 1);
    if (key != 0) stream.WriteBits(key, 32);
    stream.WriteFloat(look_at_weight);
    stream.WriteFloat(yaw);
    stream.WriteFloat(pitch);
    stream.WriteFloat(distance);
    stream.WriteBits(follow, 1);
    stream.WriteFloat(eye_lift_goal);
    stream.WriteFloat(height_offset);
    stream.WriteFloat(zoom_goal);
    stream.WriteBits(script_backup_flag, 1);
    stream.WriteFloat(script_backup[0]);
    stream.WriteFloat(script_backup[1]);
    return;
  }
  if (pass != 5) return;
  rig.follow = static_cast<uint8_t>(stream.ReadBits(1));
  stream.ReadVector3(&rig.goal.x);
  stream.ReadVector3(&rig.look_target.x);
  rig.yaw_bias = stream.ReadFloat();
  rig.yaw_bias_distance = stream.ReadFloat();
  rig.pitch_bias = stream.ReadFloat();
  rig.pitch_bias_distance = stream.ReadFloat();
  rig.yaw.goal = stream.ReadFloat();
  rig.pitch.goal = stream.ReadFloat();
  // Position, velocity and current angles are not in the stream; Snap derives them, so it has to
  // follow the goals read above. The view matrix is read separately afterwards.
  rig.Snap();
  stream.ReadMatrix(world.m);
  zoom = stream.ReadFloat();
  SetFlag(kActive, stream.ReadBits(1) != 0);
  SetFlag(kZoomed, stream.ReadBits(1) != 0);
  look_at_id = 0;
  if (stream.ReadBits(1) != 0) look_at_id = CameraObjectId(ObjectOfCoreKey(stream.ReadBits(32)));
  look_at_weight = stream.ReadFloat();
  yaw = stream.ReadFloat();
  pitch = stream.ReadFloat();
  distance = stream.ReadFloat();
  follow = static_cast<uint8_t>(stream.ReadBits(1));
  eye_lift_goal = stream.ReadFloat();
  height_offset = stream.ReadFloat();
  zoom_goal = stream.ReadFloat();
  script_backup_flag = static_cast<uint8_t>(stream.ReadBits(1));
  script_backup[0] = stream.ReadFloat();
  script_backup[1] = stream.ReadFloat();
  // Only the goal of the lift is stored, so a lift still under way is restored as completed.
  eye_lift = eye_lift_goal;
}

bool CSoldierCamera::SharedValuesFinite() const {
  // These are the floats that Serialize carries, with the view matrix checked below. One NaN or
  // infinity would persist, because the easing builds each value on the one before.
  const float values[] = {rig.goal.x,
                          rig.goal.y,
                          rig.goal.z,
                          rig.look_target.x,
                          rig.look_target.y,
                          rig.look_target.z,
                          rig.yaw_bias,
                          rig.yaw_bias_distance,
                          rig.pitch_bias,
                          rig.pitch_bias_distance,
                          rig.yaw.goal,
                          rig.pitch.goal,
                          zoom,
                          look_at_weight,
                          yaw,
                          pitch,
                          distance,
                          eye_lift_goal,
                          height_offset,
                          zoom_goal,
                          script_backup[0],
                          script_backup[1]};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  for (float value : world.m)
    if (!std::isfinite(value)) return false;
  return true;
}
