// The grenade cursor: the aim, range and elevation of a grenade throw of the
// player's fire team, and the previewed flight the throw order carries.
#include <algorithm>
#include <cmath>

#include "ai/actions/soldier_fire_action.h"
#include "ai/ai_soldier.h"
#include "ai/leader_record.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "input/order_cursors.h"
#include "input/squad_orders.h"
#include "net/net_object_ids.h"
#include "render/vorn_camera.h"
#include "rules/side_relations.h"
#include "characters/human.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile_preview.h"

namespace {
constexpr float kGrenadeDegToRad = 0.017453292f;
// 1/255, which maps a colour byte of 0 to 255 onto 0 to 1.
constexpr float kColourScale = 0.003921569f;
constexpr float kStickDeadZone = 0.5f;
constexpr float kYawRate = 1.5f;
constexpr float kRangeRate = 3.7878788f;
constexpr float kElevationRate = 15.151515f;
constexpr float kThrowStep = 0.2f;
constexpr uint32_t kYAxis = CrcStringConst("Y_AXIS");
// The AI soldier's flag that marks him at a corner throw.
constexpr uint32_t kCornerThrowFlag = 0x100;

// A HUD colour word (alpha, red, green, blue from the top byte down) as
// four floats red, green, blue, alpha.
void ColourToFloats(uint32_t colour, float out[4]) {
  // For 0xFF804020 the result is about 0.50, 0.25, 0.13 and alpha 1.
  out[0] = static_cast<float>((colour >> 16) & 0xFFu) * kColourScale;
  out[1] = static_cast<float>((colour >> 8) & 0xFFu) * kColourScale;
  out[2] = static_cast<float>(colour & 0xFFu) * kColourScale;
  out[3] = static_cast<float>(colour >> 24) * kColourScale;
}

// The current camera's look axis and its horizontal unit vector.
bool CameraLook(Vector3* look, Vector3* flat) {
  const Matrix44* view = CursorSteeringMatrix();
  if (view == nullptr) return false;
  const Vector3 axis = MatrixRow(*view, 0);
  if (!std::isfinite(axis.x) || !std::isfinite(axis.y) || !std::isfinite(axis.z)) return false;
  // The look axis is written before the flat vector is known, but flat only on success, so a
  // fallback the caller put in flat survives a failure.
  if (look != nullptr) *look = axis;
  Vector3 unit{0.0f, 0.0f, 0.0f};
  if (!FlatUnitVector(axis, &unit)) return false;
  if (flat != nullptr) *flat = unit;
  return true;
}

// Clamped to [low, high], the maximum tested first.
float ClampMaxFirst(float value, float low, float high) {
  // When the limits cross, as they can once the maximum is scaled down, the order matters: with
  // low 3 and high 2, a value of 5 gives 2 and a value of 1 gives 3.
  if (value > high) return high;
  if (low > value) return low;
  return value;
}

// The stick's dead zone: beyond 0.5 the push, rescaled to 0 to 1.
bool Pushed(float* v) {
  // A push of 0.75 becomes 0.5 and -1 stays -1, so movement starts from zero at the edge of the
  // dead zone instead of jumping. Exactly 0.5 still counts as no push.
  if (std::fabs(*v) > kStickDeadZone) {
    *v = (*v - kStickDeadZone * (*v >= 0.0f ? 1.0f : -1.0f)) * 2.0f;
    return true;
  }
  *v = 0.0f;
  return false;
}

// The orbit camera's zoomed view; not zoomed before the cameras exist.
bool ShownCameraZoomed() {
  CCameraSystem& cameras = CCameraSystem::Get();
  const CCamera* shown = cameras.table[cameras.ActiveController()];
  return shown != nullptr && shown->IsZoomed();
}

CAISoldier* ControlledAISoldier() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}
}  // namespace

CGrenadeCursor::CGrenadeCursor() {
  ColourToFloats(HUDSettings.FgColor, start_colour);
  ColourToFloats(HUDSettings.HitColor, end_colour);
}

// Built on the first call, which is when the constructor reads the HUD colours.
CGrenadeCursor& CGrenadeCursor::Get() {
  static CGrenadeCursor cursor;
  return cursor;
}

void CGrenadeCursor::SetYaw(float angle) {
  if (!std::isfinite(angle)) return;
  // Wraps the angle into one turn from 0 to 2 pi: -0.5 has floor -1 and becomes about 5.78. The
  // aim is rebuilt with it, so yaw and aim_direction agree and the aim stays a horizontal unit
  // vector.
  yaw = angle - std::floor(angle * 0.15915494f) * 6.2831855f;
  aim_direction = Vector3{std::cos(yaw), 0.0f, std::sin(yaw)};
}

void CGrenadeCursor::SetRange(float value) {
  if (!std::isfinite(value)) return;
  range = ClampMaxFirst(value, range_min, range_max);
}

// Drives elevation and range together from one fraction. With unscaled smoke limits, 0.7 gives an
// elevation of 10 + 35 * 0.7 = 34.5 degrees and a range of 2 + 7 * 0.7 = 6.9. The limits must be
// current before the call.
void CGrenadeCursor::SetRangeFraction(float value) {
  if (!std::isfinite(value)) return;
  range_fraction = value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
  elevation = ClampMaxFirst(elevation_min + (elevation_max - elevation_min) * range_fraction, elevation_min,
                            elevation_max);
  range = ClampMaxFirst(range_min + (range_max - range_min) * range_fraction, range_min, range_max);
}

// Starts from the base limits each time, so the scales below do not pile up over repeated calls.
// Only the limits change here; the range and elevation in use are clamped where they are set.
void CGrenadeCursor::UpdateLimits() {
  // Fills in the actor but not thrower, so ComputeThrow still does nothing while thrower is null.
  if (thrower_actor == nullptr) thrower_actor = ControlledAISoldier();
  const CSideRelations::RulesValues& rules = CSideRelations::Get().rules;
  if (grenade_type == kTypeSmoke) {
    range_min = 2.0f;
    range_max = 9.0f;
    elevation_min = 10.0f;
    elevation_max = 45.0f;
  } else {
    range_min = 3.0f;
    range_max = rules.grenade_max_range;
    elevation_min = 15.0f;
    elevation_max = rules.grenade_max_angle;
  }
  if (thrower_actor == nullptr) return;
  const CAILeaderRecord& record = thrower_actor->record;
  if (record.state == kCommandSuppressed) {
    range_max *= rules.grenade_suppressed_scale;
  } else if (record.state == kCommandEngaged && record.engaged_level >= 1) {
    // Levels 1 to 4 pick entries 0 to 3, and a higher level uses the last one.
    range_max *= rules.grenade_engaged_scale[std::min(record.engaged_level, 4) - 1];
  }
}

void CGrenadeCursor::SetGrenadeType(int32_t type) {
  if (type != kTypeSmoke && type != kTypeFrag) return;
  if (type == grenade_type) {
    UpdateLimits();
    return;
  }
  grenade_type = type;
  UpdateLimits();
  // The range keeps its value where the new limits allow: 12 becomes 9 under the unscaled smoke
  // maximum. The elevation is instead worked out again from range_fraction, which discards what
  // the stick had added to it.
  range = ClampMaxFirst(range, range_min, range_max);
  elevation = ClampMaxFirst(elevation_min + (elevation_max - elevation_min) * range_fraction, elevation_min,
                            elevation_max);
  ComputeThrow();
}

// Turns one stick sample into yaw, range or elevation. A held cursor ignores the stick; a parked
// one is woken by a push once the aim lies near the camera's heading.
void CGrenadeCursor::ApplyStickInput(uint32_t axis, float x, float y, float dt) {
  if (active == 0 || mode == kCursorHeld) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dt)) return;
  const bool x_pushed = Pushed(&x);
  const bool y_pushed = Pushed(&y);
  // Without a camera this stays the aim itself, d comes out as 1, and a parked cursor can still
  // wake.
  Vector3 flat{aim_direction};
  const bool has_camera = CameraLook(nullptr, &flat);
  // Both vectors are horizontal units, so d is the cosine of the angle between them; the 0.8 below
  // is about 37 degrees.
  const float d = flat.x * aim_direction.x + flat.z * aim_direction.z;
  if (mode == kCursorParked && (x_pushed || y_pushed)) {
    if (d > 0.8f) {
      mode = kCursorActive;
    } else {
      // The aim snaps to the camera's heading but the cursor stays parked for this call. With the
      // camera still, the next push finds d near 1 and activates it.
      SetYaw(std::atan2(flat.z, flat.x));
    }
  }
  const float k = ShownCameraZoomed() ? 0.25f : 1.0f;
  // A full push turns the aim by 1.5 * dt radians, or 0.375 * dt in the zoomed view.
  if (x_pushed) SetYaw(yaw + kYawRate * k * x * dt);
  if (y_pushed) {
    // The Y axis moves the range while the toggle's low bit is clear; otherwise the same push
    // tilts the throw. Neither path updates range_fraction.
    if (axis == kYAxis && (axis_toggle & 1u) == 0) {
      SetRange(range + y * dt * kRangeRate);
    } else {
      elevation = ClampMaxFirst(elevation + y * dt * kElevationRate, elevation_min, elevation_max);
    }
  }
  if (mode != kCursorActive) return;
  UpdateReleaseSide();
  if (!has_camera) return;
  // The camera turns towards the aim.
  const float side = -flat.z * aim_direction.x + flat.x * aim_direction.z > 0.0f ? 1.0f : -1.0f;
  // The turn grows with the angle between camera and aim: 0 when they agree, 2.5 at a right angle,
  // 5 when opposed. The sign of the flat cross product picks the shorter way round.
  CCameraSystem::Get().soldier.ApplyLookInput(side * (1.0f - d) * 2.5f, 0.0f, dt);
}

// Opens or closes the cursor. A call that does not change the open state only replaces
// thrower_actor, and opening without a soldier counts as closing. Yaw, range and elevation survive
// a close, but an opening sets range and elevation afresh.
void CGrenadeCursor::SetActive(bool open, CAISoldier* soldier) {
  TraceCall("CGrenadeCursor::SetActive");
  thrower_actor = soldier;
  open = open && soldier != nullptr;
  if (open == (active != 0)) return;
  active = open ? 1 : 0;
  if (!open) {
    mode = kCursorOff;
    thrower = nullptr;
    thrower_id = kNoNetworkId;
    return;
  }
  thrower = soldier->core != nullptr ? soldier->core->GetHuman() : nullptr;
  thrower_id = CNetObjectIds::Get().NetIdOf(soldier);
  ForgetGrenadeAimTurn();
  path_count = 0;
  release_point = launch_velocity = Vector3{0.0f, 0.0f, 0.0f};
  target[0] = target[1] = target[2] = 0.0f;
  standard_release = 0;
  release_side = 0;
  // The opening throw sits at the range fraction between the limits of this
  // thrower and grenade type; limits not yet computed (all 0) would leave a
  // flat throw below the minimum elevation until the next type selection.
  UpdateLimits();
  SetRangeFraction(0.7f);
  Vector3 look{aim_direction};
  // The argument order matches SetYaw, where x is the cosine and z the sine. Without a camera the
  // previous yaw stands.
  if (CameraLook(&look, nullptr)) SetYaw(std::atan2(look.z, look.x));
  release_side = 0;
  mode = kCursorActive;
  UpdateReleaseSide();
}

// The per-frame step of an open cursor. Limits come first, because the thrower's suppression or
// engagement may have changed; then the throw is simulated and the aim is passed to the controlled
// unit.
void CGrenadeCursor::Update() {
  if (active == 0 || thrower == nullptr) return;
  // The thrower is looked up by his network id: a soldier gone from the
  // level (or a level torn down under an open cursor) closes the cursor
  // instead of being read.
  if (thrower_id != kNoNetworkId && CNetObjectIds::Get().ActorOf(thrower_id) != thrower_actor) {
    LOG_INFO(logcat::kInput, "grenade cursor: the thrower is gone; the cursor closes");
    SetActive(false, nullptr);
    return;
  }
  CHUDController& hud = CHUDController::Get();
  // A blocked HUD closes the cursor and also resets the HUD state machine, so the two do not
  // disagree about what is open.
  if (hud.blocked != 0) {
    SetActive(false, nullptr);
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  if (thrower_actor == nullptr) return;
  UpdateLimits();
  ComputeThrow();
  SendGrenadeAimDirection(hud.ControlledUnit(), aim_direction);
}

void CGrenadeCursor::ComputeThrow() {
  if (thrower == nullptr || thrower_actor == nullptr) return;
  // range is used as the launch speed, so it is not the distance at which the grenade lands; that
  // comes out of the simulation.
  launch_velocity = LaunchVelocity(aim_direction, elevation, range);
  const Vector3 body = thrower_actor->GetBodyPosition();
  const Vector4 direction{aim_direction.x, aim_direction.y, aim_direction.z, 1.0f};
  const Vector4 up{0.0f, 1.0f, 0.0f, 1.0f};
  const Vector4 origin{body.x, body.y, body.z, 1.0f};
  Matrix44 frame;
  MatrixFromDirection(&frame, &direction, &up, &origin);
  const int32_t kind = grenade_type == kTypeFrag ? 1 : 2;
  path_count = SimulateThrow(frame, thrower_actor->core, kind, release_side, launch_velocity, kThrowStep,
                             kPathCapacity, path, true, false, &standard_release);
  // Second attempt, with the last bool switched on, only when the first gave fewer than 3 points
  // and left standard_release at 0.
  if (path_count < 3 && standard_release == 0)
    path_count = SimulateThrow(frame, thrower_actor->core, kind, release_side, launch_velocity, kThrowStep,
                               kPathCapacity, path, true, true, &standard_release);
  // Without a path, the release point, target and colours keep their last values, though
  // launch_velocity is already the new one.
  if (path_count <= 0) return;
  release_point = path[0];
  const Vector3& rest = path[path_count - 1];
  target[0] = rest.x;
  target[1] = rest.y;
  target[2] = rest.z;
  // Must follow the target, since the start colour depends on its distance from the thrower.
  UpdatePathColours();
}

void CGrenadeCursor::UpdatePathColours() {
  const HUDSettingsRecord& s = HUDSettings;
  // The error colour marks a frag that would come to rest within ten units of its thrower; smoke
  // is not tested.
  ColourToFloats(grenade_type == kTypeFrag && !IsTargetFarFromThrower() ? s.ErrColor : s.FgColor, start_colour);
  ColourToFloats(s.HitColor, end_colour);
}

// Ignores the aim's own height. An aim along x with 30 degrees and speed 6 gives about (5.2, 3,
// 0). A zero vector skips the division and stays zero.
Vector3 CGrenadeCursor::LaunchVelocity(const Vector3& aim, float elevation_degrees, float speed) {
  const float e = elevation_degrees * kGrenadeDegToRad;
  Vector3 v{aim.x * std::cos(e), std::sin(e), aim.z * std::cos(e)};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length > 0.0f) v = Vector3{v.x / length, v.y / length, v.z / length};
  return Vector3{v.x * speed, v.y * speed, v.z * speed};
}

bool CGrenadeCursor::IsTargetFarFromThrower() const {
  // A target at x = z = 0 stands for none yet, as SetActive and Reset leave it, and counts as far
  // so that no warning colour shows.
  if (target[0] * target[0] + target[2] * target[2] == 0.0f) return true;
  if (thrower_actor == nullptr) return true;
  const Vector3 at = thrower_actor->GetPosition();
  const float dx = at.x - target[0], dz = at.z - target[2];
  // Compares squares, so no root is needed, and ignores height. Offsets of 6 and 8 give exactly
  // 100, which is still near.
  return dx * dx + dz * dz > 100.0f;
}

void CGrenadeCursor::UpdateReleaseSide() {
  // With no weapon to judge by, the previous side is kept.
  if (thrower == nullptr || thrower->weapon == nullptr) return;
  // A soldier firing round a corner throws from the side of the corner his
  // fire action chose (bit 1 of its side word); any other throw leaves from
  // the front.
  CAIAction* action = thrower_actor != nullptr ? thrower_actor->FindFireAction() : nullptr;
  const CAISoldierFireAction* fire =
      action != nullptr ? static_cast<const CAISoldierFireAction*>(action->AsSoldierFire()) : nullptr;
  if (fire != nullptr && fire->GetRequest().kind == CAISoldierFireActionRequest::kCorner &&
      (GameObjectHasAttachment(thrower) || (thrower_actor->soldier_flags & kCornerThrowFlag) != 0 ||
       thrower->IsActionKind4to7())) {
    release_side = (fire->GetRequest().options & CAISoldierFireActionRequest::kEdgeSide) != 0 ? -1 : 1;
    return;
  }
  release_side = 0;
}

// Drops the thrower, path and target without touching the yaw, range, limits or grenade type,
// which carry over to the next opening.
void CGrenadeCursor::Reset() {
  ForgetGrenadeAimTurn();
  active = 0;
  mode = kCursorOff;
  thrower = nullptr;
  thrower_actor = nullptr;
  thrower_id = kNoNetworkId;
  path_count = 0;
  target[0] = target[1] = target[2] = 0.0f;
}
