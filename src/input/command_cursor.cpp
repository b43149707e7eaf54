// The command cursor's modes, level life and frame: the camera's state, the
// stick turned into a ground speed, the walk over the ground along the
// navigation data, range and sight limits, the screen edge, and the one-shot
// placement on the ground when the cursor opens or while it is off.
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_contents.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_hint.h"
#include "hud/hud_markers.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/region_flood_fill.h"
#include "hud/selected_team.h"
#include "input/order_cursors.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_camera.h"
#include "world/cursor_target_pick.h"
#include "world/core.h"

namespace {
// Ground rays and sight rays share this mask, so whatever a ground ray can land on also blocks the
// view.
constexpr uint32_t kGroundMask = 12;
constexpr uint32_t kCameraMask = 11;
constexpr float kRegionTolerance = 2.0f;
// Slack for AcceptMove, so that rounding does not refuse a point clamped exactly onto a limit.
constexpr float kTolerance = 0.049f;

// A ray through the physics world under the mask: the hit point and normal.
bool CursorRay(const Vector3& from, const Vector3& to, uint32_t mask, Vector3* point, Vector3* normal) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  RayHit hit;
  hit.request = 0x3;
  if (!CPhysicsManager::Get().CastRay(&a, &b, &hit, mask, 0)) return false;
  // A hit at a non-finite point counts as a miss, and the outputs stay untouched. Sight tests read
  // false as a clear line.
  if (!vec3::IsFinite(hit.point)) return false;
  if (point != nullptr) *point = hit.point;
  if (normal != nullptr) *normal = hit.normal;
  return true;
}

CNavRegion* RegionAt(const Vector3& point) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(world, &p, nullptr, kRegionTolerance);
}

bool HorizontalUnit(const Vector3& v, Vector3* out) { return FlatUnitVector(v, out); }

// Moves a point inside the sphere out to its surface along the line from the centre: at distance 1
// with radius 4 the offset grows fourfold. A point exactly at the centre has no direction, so it
// stays put though the result is true.
bool PushOutOfSphere(Vector3* point, const Vector3& centre, float radius) {
  const Vector3 d = *point - centre;
  const float length = Length3(d);
  if (!(length < radius)) return false;
  if (length > 0.0f) *point = centre + d * (radius / length);
  return true;
}

// Scales the offset in x and z and leaves the height alone: an offset of (30, 40) with radius 25
// has length 50 and becomes (15, 20).
bool ClampHorizontalRange(Vector3* point, const Vector3& centre, float radius) {
  const float dx = point->x - centre.x, dz = point->z - centre.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > radius)) return false;
  point->x = centre.x + dx * (radius / length);
  point->z = centre.z + dz * (radius / length);
  return true;
}

const CCore* ControlledCore() { return CHUDController::Get().ControlledUnit(); }

// Null when there is no controlled unit, when it has no AI actor, or when that actor is not a
// soldier.
CAIActor* ControlledSoldier() {
  const CCore* unit = ControlledCore();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->AsSoldier() : nullptr;
}
}  // namespace

// Rescales what lies beyond the dead zone so the output starts from 0 without a jump: 0.5 gives 0,
// 0.75 gives 0.5, and -1 gives -1.
float CursorStickDeadZone(float value) {
  if (!std::isfinite(value) || std::fabs(value) <= 0.5f) return 0.0f;
  return (value - (value > 0.0f ? 0.5f : -0.5f)) * 2.0f;
}

void CursorMarkerLook::Update(float dt) {
  if (!std::isfinite(dt) || dt < 0.0f) return;
  auto toward = [dt](float* value, float target, float speed) {
    // The sign of the speed does not matter, as the direction comes from the target. A step that
    // would reach or pass the target lands on it.
    const float step = std::fabs(speed) * dt;
    if (std::fabs(target - *value) <= step)
      *value = target;
    else
      *value += target > *value ? step : -step;
  };
  toward(&alpha, target_alpha, alpha_speed);
  toward(&scale, target_scale, scale_speed);
  spin = std::fmod(spin + spin_speed * dt, 6.2831855f);
}

void CursorMarkerLook::SetAlphaNow(float value) {
  alpha = std::clamp(value, 0.0f, 1.0f);
  target_alpha = alpha;
}

// Prefers the camera of the pass being drawn and falls back to the main one; null without a
// renderer.
const VornCamera* CursorViewCamera() {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  return renderer->CurrentCamera() != nullptr ? renderer->CurrentCamera() : renderer->MainCamera();
}

// The flight view takes precedence over the camera's own matrix, yet a view camera must exist in
// both cases.
const Matrix44* CursorSteeringMatrix() {
  const VornCamera* camera = CursorViewCamera();
  if (camera == nullptr) return nullptr;
  const Matrix44* flight = CCameraSystem::Get().FlightSteeringView();
  return flight != nullptr ? flight : &camera->world;
}

// Without a controlled soldier this is the world origin, and the range limits in MoveTo and
// AcceptMove are then measured from there.
Vector3 GetControlledUnitPosition() {
  CAIActor* soldier = ControlledSoldier();
  return soldier != nullptr ? soldier->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

CCommandCursor::CCommandCursor() {
  // Twelve points 30 degrees apart; the modulo makes the thirteenth equal the first exactly, so
  // lines drawn through the table close the circle.
  for (int k = 0; k < 13; ++k) {
    const float a = static_cast<float>(k % 12) * 0.5235988f;
    circle_table[k] = Vector3{std::cos(a), 0.0f, std::sin(a)};
  }
}

CCommandCursor& CCommandCursor::Get() {
  static CCommandCursor cursor;
  return cursor;
}

void CCommandCursor::SetMode(uint32_t new_mode, const Vector3& point) {
  if (new_mode == mode || new_mode > kCursorParked) return;
  const HUDSettingsRecord& s = HUDSettings;
  // Opening from off starts afresh: hover, ring scale and trail are reset and the cursor is
  // placed. Changes between active and parked keep the position.
  if (mode == kCursorOff) {
    LOG_DEBUG(logcat::kInput, "command cursor: opens at (%.2f, %.2f, %.2f)", static_cast<double>(point.x),
              static_cast<double>(point.y), static_cast<double>(point.z));
    hover_kind = kHoverGround;
    ring.scale = ring.target_scale = 1.0f;
    trail_count = 0;
    Place(point, open_at_soldier[0] != 0);
    ring.position = position;
  }
  // Must be read before the mode is overwritten. It is set just for a step straight from off to
  // parked, and makes Update keep the cursor at the soldier until the next mode change clears it.
  parked_at_unit = mode == kCursorOff && new_mode == kCursorParked ? 1 : 0;
  mode = new_mode;
  switch (mode) {
    case kCursorOff:
      ring.scale_speed = s.CursorFadeOutSpeed;
      ring.target_scale = 0.0f;
      facing_mode = 0;
      ring.target_alpha = 0.0f;
      break;
    case kCursorActive:
      ring.scale_speed = s.CursorFadeInSpeed;
      // A cursor waking outside the view fades in from nothing, without a trail from where it last
      // stood.
      if (offscreen_side != 0) {
        ring.alpha = 0.0f;
        trail_count = 0;
      }
      ring.target_scale = 1.0f;
      ring.target_alpha = 1.0f;
      break;
    default:
      ring.scale_speed = s.CursorFadeInSpeed;
      ring.target_scale = 1.0f;
      ring.target_alpha = s.CursorInactiveAlpha;
      break;
  }
  // Follows the switch because it compares the newly set target with the present alpha to pick the
  // fade-in or fade-out speed.
  ring.alpha_speed = ring.target_alpha > ring.alpha ? s.CursorFadeInSpeed : s.CursorFadeOutSpeed;
  CursorMarkerLook& icon = icons[hover_kind < kHoverKinds ? hover_kind : 0];
  const bool drop = hover_kind >= 13 && hover_kind <= 15;
  switch (mode) {
    case kCursorOff:
      icon.target_alpha = 0.0f;
      icon.target_scale = 0.0f;
      break;
    case kCursorActive:
      icon.target_alpha = 1.0f;
      icon.target_scale = drop ? s.MeshIconSize * 0.5f : s.MeshIconSize;
      break;
    default:
      // Kinds 13 to 15 dim half as much as the others: an inactive alpha of 0.4 gives them 0.7.
      icon.target_alpha = drop ? (s.CursorInactiveAlpha - 1.0f) * 0.5f + 1.0f : s.CursorInactiveAlpha;
      icon.target_scale = drop ? s.MeshIconSize * 0.5f : s.MeshIconSize;
      break;
  }
}

void CCommandCursor::SetModeAtUnit(uint32_t new_mode) {
  if (new_mode != mode) SetMode(new_mode, GetControlledUnitPosition());
}

void CCommandCursor::LoadLevelResources() {
  TraceCall("CCommandCursor::LoadLevelResources");
  const HUDSettingsRecord& s = HUDSettings;
  // Loading twice without a reset must not lose the references of the first load, so the old
  // instances go first.
  ReleaseRingMeshes();
  for (int i = 0; i < kRingMeshCount; ++i)
    ring_meshes[i] = AttachNamedTemplate(nullptr, CrcString(0, kRingMeshNames[i]), false);
  if (ring_meshes[0] == nullptr)
    LOG_WARN(logcat::kApp, "command cursor: no \"cursor_amber\" template: the ring is drawn in lines");
  ring.mesh = CrcStringConst("cursor_amber");
  ring.spin_speed = s.CursorRotSpeed;
  ring.SetAlphaNow(0.0f);
  trail_count = 0;
  // The icon table names no meshes: the icon markers stay empty.
  for (CursorMarkerLook& icon : icons) icon.SetAlphaNow(0.0f);
  meshes_loaded = 1;
  hint_index = 0;
}

// A name's place here is its index in ring_meshes. The first must stay the default ring, since the
// load checks slot 0 to warn about a missing template.
const char* const CCommandCursor::kRingMeshNames[kRingMeshCount] = {
    "cursor_amber", "UI_endLevel_yes", "UI_endLevel_no", "UI_level_no_go", "cursor_yellow", "cursor_red"};

// Finds the instance by the hash of its name; null for an unknown hash and for a template that did
// not load.
VornObject* CCommandCursor::RingMesh(uint32_t mesh) const {
  for (int i = 0; i < kRingMeshCount; ++i)
    if (CrcString(0, kRingMeshNames[i]) == mesh) return ring_meshes[i];
  return nullptr;
}

void CCommandCursor::ReleaseRingMeshes() {
  ring_model.Reset();
  for (VornObject*& instance : ring_meshes) {
    if (instance != nullptr) instance->Release();
    // Clearing the slot lets the load and the level reset both call this without releasing an
    // instance twice.
    instance = nullptr;
  }
}

void CCommandCursor::ShowFormationSlots(const Vector3* points, const int32_t* slots, int count) {
  // The count is zeroed first, so bad input leaves no slots to draw rather than the previous ones.
  formation_slot_count = 0;
  CHUDMarkers& markers = CHUDMarkers::Get();
  if (points == nullptr || count < 0 || count > kFormationSlots) {
    markers.ClearOrderSegment();
    return;
  }
  for (int i = 0; i < count; ++i) formation_slots[i] = points[i];
  formation_slot_count = static_cast<uint32_t>(count);
  if (count == 0) {
    markers.ClearOrderSegment();
    return;
  }
  // The formation display's plan: the move from the controlled unit to the
  // cursor, kept as drawn when the player chose the facing himself.
  markers.SetOrderSegment(GetControlledUnitPosition(), position, facing_chosen != 0);
  // Without slot numbers the points are kept and the segment is set, but no layout is made.
  if (slots != nullptr) markers.Layout(points, slots, count);
}

// Returns the cursor to its state before a level. It drops the ring instances and the ring's mesh,
// spin and alpha, so LoadLevelResources has to run after it, not before.
void CCommandCursor::ResetLevelState() {
  TraceCall("CCommandCursor::ResetLevelState");
  ResetCursorPick();
  ReleaseRingMeshes();
  meshes_loaded = 0;
  position = committed_position = last_visible_position = Vector3{0.0f, 0.0f, 0.0f};
  surface_normal = Vector3{0.0f, 1.0f, 0.0f};
  region = reach_region = nullptr;
  mode = kCursorOff;
  hover_kind = kind_under_casualty = shown_icon_kind = 0;
  stick[0] = stick[1] = stick_input[0] = stick_input[1] = 0.0f;
  open_at_soldier[0] = open_at_soldier[1] = 0;
  parked_at_unit = 0;
  offscreen_side = 0;
  casualty_id = talk_unit_id = 0;
  supply_drop = nullptr;
  nav_feature = nullptr;
  feature_reachable = cover_low = 0;
  talk_targets.clear();
  targets.clear();
  exit_areas_active = 0;
  casevac_enabled = 1;
  zoom_factor = 1.0f;
  on_navigation = 0;
  facing_mode = facing_chosen = 0;
  formation_slot_count = 0;
  path_alpha = 0;
  hint_index = shown_hint = 0;
  ResetHUDHint();
  exit_areas.clear();
  temporary_no_go.clear();
  permanent_no_go.clear();
  zones.clear();
  strike_areas.clear();
  area_chain.clear();
  full_lists_logged = 0;
  // The path slots and the pending path go too: a stale team handle must
  // not draw last level's waypoints.
  for (CursorPath& slot : path_slots) {
    // The stamp is carried across the wipe; the rest of the slot returns to its defaults.
    const uint32_t stamp = slot.stamp;
    slot = CursorPath();
    slot.stamp = stamp;
  }
  pending_path = CursorPath();
  ring = CursorMarkerLook();
  pointer_marker = CursorMarkerLook();
  for (CursorMarkerLook& icon : icons) icon = CursorMarkerLook();
}

void CCommandCursor::ReleaseMaterial() { TraceCall("CCommandCursor::ReleaseMaterial"); }

bool CCommandCursor::CopyCameraState() {
  // Stays false through each early exit. The matrix, axes and zoom are written after the checks
  // have passed, so a failed copy leaves the previous view whole.
  has_camera = false;
  const Matrix44* steering = CursorSteeringMatrix();
  if (steering == nullptr) return false;
  const Matrix44& world = *steering;
  for (float v : world.m)
    if (!std::isfinite(v)) return false;
  CCamera& shown = CCameraSystem::Get().SteeringCamera();
  // Row 0 of the matrix is the look direction and row 2 the side. Both are flattened, since the
  // cursor is steered over the ground whatever the camera's pitch.
  Vector3 look, side;
  if (!HorizontalUnit(MatrixRow(world, 0), &look) || !HorizontalUnit(MatrixRow(world, 2), &side))
    return false;
  camera_matrix = world;
  zoom_factor = std::isfinite(shown.zoom) ? shown.zoom : 1.0f;
  camera_zoomed = shown.IsZoomed();
  look_axis_flat = look;
  side_axis_flat = side;
  has_camera = true;
  return true;
}

void CCommandCursor::Update(float dt) {
  TraceCall("CCommandCursor::Update");
  // A bad step becomes zero time, so input, hover and icons are still handled but nothing
  // advances.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  const HUDSettingsRecord& s = HUDSettings;
  CHUDController& hud = CHUDController::Get();
  if (mode != kCursorOff && hud.close_command_cursor != 0) {
    SetCommandCursorOpen(false);
    CHUDStateMachine::Get().SetInactive();
  }
  // A held deflection replaces the stick's on each frame until it is set back to zero; it is not
  // used up here.
  if (held_stick[0] != 0.0f || held_stick[1] != 0.0f) {
    stick_input[0] = held_stick[0];
    stick_input[1] = held_stick[1];
  }
  // Runs before the motion because it may wake a parked cursor and fills the stick that
  // ComputeVelocity reads this frame. The input is then cleared, so it must be given anew for each
  // frame.
  ApplyStickInput(stick_input[0], stick_input[1]);
  stick_input[0] = stick_input[1] = 0.0f;
  ring.spin_speed = s.CursorRotSpeed;
  ring.Update(dt);
  trail_decay = s.CursorTrailDecay;
  for (int kind = 1; kind < kHoverKinds; ++kind) icons[kind].Update(dt);
  // The regions the unit can reach, marked again when its region changes.
  if (CAIActor* soldier = ControlledSoldier()) {
    CNavRegion* unit_region = RegionAt(soldier->GetPosition());
    // TryPlacement accepts just the marked regions, so the marks follow the unit. They are renewed
    // when its region changes, not per frame, and a unit standing outside the navigation data
    // keeps the old ones.
    if (unit_region != nullptr && unit_region != reach_region) {
      reach_region = unit_region;
      MarkReachableRegions(unit_region);
    }
  }
  if (CopyCameraState()) {
    // Off, or parked at a unit and not opened since (the level start parks
    // it as the unit is chosen, before the soldier stands anywhere): placed
    // at the soldier each frame.
    if (mode == kCursorOff || (mode == kCursorParked && parked_at_unit)) {
      CAIActor* soldier = ControlledSoldier();
      if (soldier != nullptr) {
        Place(soldier->GetPosition(), true);
        UpdateHover();
      }
    } else {
      const Vector3 velocity = ComputeVelocity();
      // A refused move leaves the cursor where it stood. The screen edge and hover come afterwards
      // so that they see the new position.
      MoveTo(position + velocity * dt);
      committed_position = position;
      UpdateScreenEdge(dt);
      UpdateHover();
    }
    // Has to follow UpdateHover, since it compares the new hover kind with the icon last shown.
    RefreshIcon();
  }
  stick[0] = stick[1] = 0.0f;
}

void CCommandCursor::RefreshIcon() {
  if (hover_kind == shown_icon_kind || hover_kind >= kHoverKinds) return;
  const HUDSettingsRecord& s = HUDSettings;
  // The old icon is told to shrink and fade while the new one grows, so the two overlap for a
  // moment.
  icons[shown_icon_kind].target_alpha = 0.0f;
  icons[shown_icon_kind].target_scale = 0.0f;
  CursorMarkerLook& icon = icons[hover_kind];
  icon.target_alpha = 1.0f;
  icon.target_scale = hover_kind >= 13 && hover_kind <= 15 ? s.MeshIconSize * 0.5f : s.MeshIconSize;
  icon.alpha_speed = s.MeshIconFadeSpeed;
  // Multiplying by the size makes a full-size icon grow in the time it fades in: at fade speed 4
  // and size 2, both 1 / 4 and 2 / 8 give 0.25 s.
  icon.scale_speed = s.MeshIconFadeSpeed * s.MeshIconSize;
  shown_icon_kind = hover_kind;
}

void CCommandCursor::ApplyStickInput(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
  switch (mode) {
    case kCursorParked:
      // A parked cursor wakes when either axis passes 0.5, the same limit as the dead zone.
      if (!(std::fabs(x) > 0.5f) && !(std::fabs(y) > 0.5f)) {
        stick[0] = stick[1] = 0.0f;
        return;
      }
      // A cursor outside the view is switched off first, so that turning it on takes the opening
      // path in SetMode and places it anew near the unit. One in view wakes where it stands.
      if (offscreen_side != 0) {
        facing_mode = 0;
        CHUDController::Get().flag_word &= ~CHUDController::kCursorOpen;
        SetModeAtUnit(kCursorOff);
      }
      SetModeAtUnit(kCursorActive);
      // The deflection that woke the cursor also steers it in this same frame.
      [[fallthrough]];
    case kCursorActive:
      if (facing_mode) {
        SteerFacing(x, y);
        stick[0] = stick[1] = 0.0f;
      } else if (open_at_soldier[1]) {
        // After such an opening the stick is held back until it is no longer pulled down: y at
        // -0.8 keeps the block, y at 0 lifts it, and motion starts with the next input.
        if (y > -0.5f) open_at_soldier[1] = 0;
      } else {
        stick[0] = x;
        stick[1] = y;
      }
      return;
    default:
      stick[0] = stick[1] = 0.0f;
      return;
  }
}

Vector3 CCommandCursor::ComputeVelocity() const {
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 eye = MatrixEye(camera_matrix);
  const Vector3 d = position - eye;
  // Forward runs from the eye to the cursor over the ground, not along the view, so pushing up
  // moves the cursor straight away from the camera even near the side of the screen.
  Vector3 forward{d.x, 0.0f, d.z};
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  if (flat > 0.0001f) forward = Vector3{d.x / flat, 0.0f, d.z / flat};
  const float distance = Length3(d);
  const float sx = CursorStickDeadZone(stick[0]), sy = CursorStickDeadZone(stick[1]);
  // Over a hover kind above 1 the speed is scaled by the sticky setting.
  const float k = hover_kind <= 1 ? 1.0f : s.StickyCursorScale;
  // Speed grows with the distance from the eye, so far ground does not feel slower on screen. With
  // a factor of 0.5, a minimum of 2, distance 20 and a stick of 0.75 (0.5 past the dead zone), it
  // is (10 + 2) * 0.5 = 6.
  const float forward_speed = (s.VertSpeedFactor * distance + s.MinVertSpeed) * k * sy;
  const float side_speed = (s.HorizSpeedFactor * distance + s.MinHorizSpeed) * k * sx;
  Vector3 velocity = side_axis_flat * side_speed + forward * forward_speed;
  velocity.y = 0.0f;
  return velocity;
}

void CCommandCursor::SteerFacing(float x, float y) {
  const Vector3 d = position - MatrixEye(camera_matrix);
  Vector3 forward{d.x, 0.0f, d.z};
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  if (flat > 0.0001f) forward = Vector3{d.x / flat, 0.0f, d.z / flat};
  const float sx = CursorStickDeadZone(x), sy = CursorStickDeadZone(y);
  // A released stick keeps the last chosen facing.
  if (sx == 0.0f && sy == 0.0f) return;
  Vector3 f = side_axis_flat * sx + forward * sy;
  f.y = 0.0f;
  const float length = std::sqrt(f.x * f.x + f.z * f.z);
  facing_direction = length > 0.0f ? Vector3{f.x / length, 0.0f, f.z / length} : Vector3{0.0f, 0.0f, 0.0f};
  facing_chosen = 1;
}

// Limits the wanted point first, then walks to it, then tests where the walk ended, because the
// ground height and the walk's length cap can change the result. Position, normal and region
// change together and after both checks succeed.
bool CCommandCursor::MoveTo(Vector3 point) {
  if (!vec3::IsFinite(point)) return false;
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 eye = MatrixEye(camera_matrix);
  ClampHorizontalRange(&point, GetControlledUnitPosition(), s.MaxCursorDist);
  PushOutOfSphere(&point, Vector3{eye.x, 0.0f, eye.z}, s.MinCamDist);
  // The height of the present position stands in for the target's, which is unknown before the
  // walk. A point in sight becomes the anchor; one out of sight may stray from the last anchor by
  // OutOfSightDist at most.
  if (IsPointInSight(point, position.y))
    last_visible_position = point;
  else
    ClampHorizontalRange(&point, last_visible_position, s.OutOfSightDist);
  point.y = 0.0f;
  Vector3 walked, normal;
  CNavRegion* walked_region = nullptr;
  if (!StepAlongGround(point, &walked, &normal, &walked_region)) return false;
  if (!AcceptMove(walked, position.y)) return false;
  position = walked;
  surface_normal = normal;
  region = walked_region;
  return true;
}

bool CCommandCursor::StepAlongGround(const Vector3& point, Vector3* out_position, Vector3* out_normal,
                                     CNavRegion** out_region) {
  Vector3 delta{point.x - position.x, 0.0f, point.z - position.z};
  float remaining = std::sqrt(delta.x * delta.x + delta.z * delta.z);
  Vector3 direction{0.0f, 0.0f, 0.0f};
  if (remaining > 0.0f) direction = Vector3{delta.x / remaining, 0.0f, delta.z / remaining};
  // A farther target is approached by this much per call, which bounds the number of rays.
  if (remaining > kLongestWalk) remaining = kLongestWalk;
  Vector3 current = position;
  Vector3 normal = surface_normal;
  CNavRegion* current_region = region;
  bool last = false;
  // The last step covers the remainder: 2.5 with a step of 1 would go 1, 1, 0.5. A distance of
  // zero still makes one step, which tests the ground under the cursor again.
  while (!last) {
    float step = kGroundStep;
    if (remaining < kGroundStep) {
      step = remaining;
      last = true;
    }
    current.x += direction.x * step;
    current.z += direction.z * step;
    remaining -= step;
    ++ground_queries;
    Vector3 hit;
    // The ray starts from the height of the previous hit, so the walk follows slopes, while a rise
    // or drop of more than 1.5 within one step ends it.
    if (!CursorRay(current + Vector3{0.0f, 1.5f, 0.0f}, current - Vector3{0.0f, 1.5f, 0.0f}, kGroundMask,
                   &hit, &normal))
      return false;
    CNavRegion* at = RegionAt(hit);
    if (at == nullptr) return false;
    // Taking the hit as the new start carries its height into the next step. The outputs are
    // written after the loop, so a failed walk leaves them alone.
    current = hit;
    current_region = at;
  }
  *out_position = current;
  *out_normal = normal;
  *out_region = current_region;
  return true;
}

// Range is measured here with the height included, unlike the flat clamp in MoveTo, so a point at
// the limit but well above or below the unit is refused.
bool CCommandCursor::AcceptMove(const Vector3& candidate, float base_height) const {
  const HUDSettingsRecord& s = HUDSettings;
  if (Length3(candidate - GetControlledUnitPosition()) > s.MaxCursorDist + kTolerance) return false;
  if (IsPointInSight(candidate, base_height)) return true;
  return Length3(candidate - last_visible_position) < s.OutOfSightDist + kTolerance;
}

bool CCommandCursor::IsPointInSight(const Vector3& point, float base_height) const {
  // Aims 1.5 above the given base height rather than at the ground itself, which would block its
  // own ray.
  const Vector3 target{point.x, base_height + 1.5f, point.z};
  if (!CursorRay(MatrixEye(camera_matrix), target, kGroundMask, nullptr, nullptr)) return true;
  // When the camera's line is blocked, a clear line from one soldier of the selected team is
  // enough. Without a team the point counts as unseen.
  CAITeam* team = GetSelectedTeam();
  if (team == nullptr) return false;
  bool seen = false;
  team->ForEachMemberSoldier([&](CAIActor* soldier) {
    // Once one soldier sees the point, the remaining ones cast no more rays.
    if (!seen && !CursorRay(soldier->GetEyePoint(true), target, kGroundMask, nullptr, nullptr)) seen = true;
  });
  return seen;
}

// The span is uneven on purpose of the caller: with 0.5 above and 3.0 below, a point at height 10
// finds ground between 10.5 and 7, and a ceiling higher up is not hit.
bool CCommandCursor::GroundAt(const Vector3& point, float above, float below, Vector3* hit,
                              Vector3* normal) const {
  return CursorRay(point + Vector3{0.0f, above, 0.0f}, point - Vector3{0.0f, below, 0.0f}, kGroundMask, hit,
                   normal);
}

// The region, ground-ray and sight tests of the camera and forward
// placements; success takes the ground point.
bool CCommandCursor::TryPlacement(const Vector3& spot) {
  CNavRegion* at = RegionAt(spot);
  if (at == nullptr || !at->HasReachMark()) return false;
  Vector3 ground, normal;
  if (!GroundAt(spot, 1.5f, 1.5f, &ground, &normal)) return false;
  // The ray can land in another region than the spot's, so the region and its mark are tested
  // again at the hit.
  CNavRegion* ground_region = RegionAt(ground);
  if (ground_region == nullptr || !ground_region->HasReachMark()) return false;
  if (!IsPointInSight(ground, ground.y)) return false;
  // Written after the tests have passed, so a failed try leaves the cursor untouched for the next
  // attempt in Place.
  position = ground;
  surface_normal = normal;
  region = ground_region;
  last_visible_position = ground;
  committed_position = position;
  return true;
}

// Tries up to three spots in turn: where a zoomed camera looks, a set distance ahead of the point,
// and the point itself. A direct placement goes straight to the last, which asks for ground and a
// region but not for a reach mark or sight.
bool CCommandCursor::Place(const Vector3& point, bool direct) {
  if (!vec3::IsFinite(point)) return false;
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 eye = MatrixEye(camera_matrix);
  if (!direct && camera_zoomed && has_camera) {
    const Vector3 look = MatrixRow(camera_matrix, 0);
    Vector3 hit;
    if (CursorRay(eye, eye + look * (s.MaxCursorDist + 5.0f), kCameraMask, &hit, nullptr)) {
      // Steps back 0.5 from the surface hit, so that the ray down starts in front of a wall rather
      // than in it; ground is then sought up to 5.0 below.
      const Vector3 back = hit - Unit3(look) * 0.5f;
      Vector3 down;
      if (CursorRay(back, back - Vector3{0.0f, 5.0f, 0.0f}, kCameraMask, &down, nullptr) &&
          TryPlacement(down))
        return true;
    }
  }
  if (!direct && has_camera) {
    const Vector3 spot =
        point + look_axis_flat * (camera_zoomed ? s.CursorZoomForwardDist : s.CursorForwardDist);
    Vector3 hit;
    if (GroundAt(spot, 0.5f, 3.0f, &hit, nullptr) && TryPlacement(hit)) return true;
  }
  Vector3 hit, normal;
  if (!GroundAt(point, 0.5f, 3.0f, &hit, &normal)) return false;
  position = hit;
  surface_normal = normal;
  region = RegionAt(hit);
  if (region == nullptr) return false;
  last_visible_position = position;
  committed_position = position;
  return true;
}

void CCommandCursor::UpdateScreenEdge(float dt) {
  const HUDSettingsRecord& s = HUDSettings;
  // Keeps the divisions by the zoom below from dividing by zero.
  zoom_factor = std::max(zoom_factor, 0.000001f);
  Vector3 dir;
  if (!HorizontalUnit(position - MatrixEye(camera_matrix), &dir)) return;
  // The cosine of the flat angle between the view and the cursor: 1 straight ahead, falling toward
  // the sides.
  const float ahead = Dot3(dir, look_axis_flat);
  const bool on_right = Dot3(dir, side_axis_flat) > 0.0f;
  const float z = zoom_factor > 2.0f ? zoom_factor * 2.0f : zoom_factor;
  // Positive once the cosine falls below the boundary, which closes in with the zoom: a boundary
  // of 0.8 stays 0.8 at zoom 1 and becomes 0.9 at zoom 2. Above 2 the zoom counts double, so 3
  // acts as 6.
  const float edge = 1.0f - (1.0f - s.OffscreenBoundary) / z - ahead;
  // 0 is in view, 1 off to the left and 2 off to the right. It is kept up to date for a parked
  // cursor too, since ApplyStickInput reads it on waking.
  offscreen_side = edge <= 0.0f ? 0u : (on_right ? 2u : 1u);
  if (mode != kCursorActive) return;
  const float push = 1.0f - (1.0f - s.CursorBoundary) / z - ahead;
  if (!(push > 0.0f)) return;
  // The turn grows with how far the cursor is past the inner boundary, to the side it is on: a
  // factor of 10, push of 0.1 and z of 1 give 1.0 before the clamp to CursorMaxPush.
  const float turn =
      std::clamp((on_right ? 1.0f : -1.0f) * s.CursorFactor * push * z, -s.CursorMaxPush, s.CursorMaxPush);
  CCameraSystem::Get().soldier.ApplyLookInput(turn, 0.0f, dt);
}
