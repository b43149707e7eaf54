/*
 * Steers a ground marker in the 3D world from stick input and draws it as a ring with a fading
 * trail. Update turns the stick values into a velocity relative to the camera, clamps the wanted
 * point around the camera, walks it over the ground in short steps and accepts it when it ends on
 * a nav region. It also turns the camera when the marker nears the edge of the view. Draw picks a
 * look from the area under the marker, draws the ring and then stores a trail snapshot. Both share
 * the ring, the trail buffer and the camera basis taken by CaptureCamera.
 */
#include "hud/vehicle_move_cursor.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_contents.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "input/order_cursors.h"
#include "physics/physics_manager.h"
#include "render/debug_draw.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/state_tables.h"
#include "render/vorn_camera.h"
#include "world/core.h"

namespace {
constexpr uint32_t kGroundMask = 12;
constexpr float kRegionTolerance = 2.0f;
// Slack for IsPlaceable, so that a point clamped exactly to a limit is not refused after the
// ground walk shifts it slightly.
constexpr float kPlaceTolerance = 0.049f;
// A fifth of the nav step, so a walk samples the ground and its region several times per nav step
// and notices narrow gaps.
constexpr float kWalkStep = CVehicleMoveCursor::kNavStep * 0.2f;

// A physics ray under the ground mask; the hit point on a hit.
bool GroundRay(const Vector3& from, const Vector3& to, Vector3* point) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  RayHit hit;
  hit.request = 0x1;
  if (!CPhysicsManager::Get().CastRay(&a, &b, &hit, kGroundMask, 0)) return false;
  // A hit with a non-finite point counts as a miss, so callers never store NaN as a position.
  if (!std::isfinite(hit.point.x) || !std::isfinite(hit.point.y) || !std::isfinite(hit.point.z)) return false;
  if (point != nullptr) *point = hit.point;
  return true;
}

// Null when there is no nav world or no region within the tolerance; WalkGround and DropToGround
// both fail on null, so the marker stays where it was.
CNavRegion* RegionHolding(const Vector3& point) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 p{point.x, point.y, point.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(world, &p, nullptr, kRegionTolerance);
}

// The point pulled horizontally to at most `reach` from the centre.
void PullWithin(Vector3* point, const Vector3& centre, float reach) {
  // Height is ignored and left unchanged. With the centre at the origin and a reach of 5, x 6 and
  // z 8 (length 10) become 3 and 4.
  const float dx = point->x - centre.x, dz = point->z - centre.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > reach)) return;
  point->x = centre.x + dx * (reach / length);
  point->z = centre.z + dz * (reach / length);
}

// The point pushed out to at least `least` (in 3D) from the centre.
void PushOutTo(Vector3* point, const Vector3& centre, float least) {
  const Vector3 d = *point - centre;
  const float length = Length3(d);
  // A point exactly on the centre has no direction to be pushed along, so it is left alone; this
  // also avoids dividing by zero.
  if (!(length < least) || !(length > 0.0f)) return;
  *point = centre + d * (least / length);
}

// Replaces the top byte of an ARGB colour: 0x80FF0000 with alpha 0x40 gives 0x40FF0000. The alpha
// must lie in 0 to 255, as higher bits are shifted out.
uint32_t WithAlphaByte(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Unpacks ARGB into the marker's red, green, blue, alpha floats: 0xFF804000 gives about 0.502,
// 0.251, 0 and 1. The marker's separate alpha field, which carries the fade, is not touched.
void TintMarker(CWorldMarkerBase& marker, uint32_t argb) {
  marker.colour[0] = static_cast<float>(argb >> 16 & 0xFFu) / 255.0f;
  marker.colour[1] = static_cast<float>(argb >> 8 & 0xFFu) / 255.0f;
  marker.colour[2] = static_cast<float>(argb & 0xFFu) / 255.0f;
  marker.colour[3] = static_cast<float>(argb >> 24) / 255.0f;
}
}  // namespace

// Point 0 is the tip at the local origin; the others lie on an arc of radius 0.25 at height 1.3,
// in 15 degree steps starting from +x. Draw relies on this order.
void CCursorArrowMarker::Points(Vector3 out[kPoints]) {
  out[0] = Vector3{0.0f, 0.0f, 0.0f};
  for (int k = 0; k < kPoints - 1; ++k) {
    const float a = static_cast<float>(k) * 0.2617994f;  // 15 degrees
    out[k + 1] = Vector3{0.25f * std::cos(a), 1.3f, 0.25f * std::sin(a)};
  }
}

// Dims the arc by an eighth of the starting alpha per step, with integer division. At full alpha a
// is 255 and an eighth is 31, so step 1 gives 255, step 2 gives 224 and step 5 gives 131. The
// floor at 0 stops the byte from wrapping.
uint8_t CCursorArrowMarker::ArcAlpha(float marker_alpha, int step) {
  const int a = static_cast<int>(std::clamp(marker_alpha, 0.0f, 1.0f) * 255.0f);
  return static_cast<uint8_t>(std::max(0, a - (a / 8) * (step - 1)));
}

bool CCursorArrowMarker::Draw(float) {
  if (alpha < kLeastAlpha) return false;
  Vector3 local[kPoints];
  Points(local);
  Vector3 world[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    const Vector3& p = local[i];
    const float* m = transform.m;
    // The points are row vectors: the matrix holds its axes in elements 0 to 10 and the
    // translation in 12 to 14.
    world[i] = Vector3{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
  }
  const uint32_t fg = HUDSettings.CursorMeshFgColor;
  const uint32_t stroke = WithAlphaByte(fg, static_cast<uint32_t>(255.0f * alpha));
  CDebugDraw::WorldLine(world[0], world[1], stroke, false);
  lines_drawn = 1;
  // Starts at 1 because point 0 is the tip, already joined to the arc by the line above; the last
  // segment ends at point kPoints - 1.
  for (int k = 1; k < kPoints - 1; ++k) {
    CDebugDraw::WorldLine(world[k], world[k + 1], WithAlphaByte(0x00FFFF80u, ArcAlpha(alpha, k)), false);
    ++lines_drawn;
  }
  return true;
}

CVehicleMoveCursor::CVehicleMoveCursor() { Reset(); }

CVehicleMoveCursor& CVehicleMoveCursor::Get() {
  static CVehicleMoveCursor cursor;
  return cursor;
}

// Sets the mesh pointer to null without releasing it, so a held mesh must be released first, as
// Teardown does.
void CVehicleMoveCursor::Reset() {
  camera_matrix = *Mat4Identity();
  camera_position = Vector3{0.0f, 0.0f, 0.0f};
  flat_forward = Vector3{1.0f, 0.0f, 0.0f};
  flat_side = Vector3{0.0f, 0.0f, 1.0f};
  zoom_factor = 1.0f;
  position = last_seen = park_point = Vector3{0.0f, 0.0f, 0.0f};
  region = nullptr;
  mode = kOff;
  mesh = nullptr;
  stick_velocity[0] = stick_velocity[1] = raw_stick[0] = raw_stick[1] = 0.0f;
  offscreen_side = 0;
  ring.Reset();
  arrow.Reset();
  EmptyTrail();
  drawn = Look{};
}

void CVehicleMoveCursor::Init() {
  TraceCall("CVehicleMoveCursor::Init");
  // Drops the reference from an earlier Init, so calling it again replaces the mesh instead of
  // leaking it.
  if (mesh != nullptr) mesh->Release();
  mesh = AttachNamedTemplate(nullptr, CrcStringConst("cursor_amber"), false);
  if (mesh == nullptr) LOG_DEBUG(logcat::kApp, "vehicle move cursor: no \"cursor_amber\" template: drawn in lines");
  ring.SetSpin(0.0f, 1.0f, 0.0f, HUDSettings.CursorRotSpeed);
  ring.SetAlpha(0.0f);
  EmptyTrail();
}

void CVehicleMoveCursor::Teardown() {
  TraceCall("CVehicleMoveCursor::Teardown");
  if (mesh != nullptr) mesh->Release();
  mesh = nullptr;
  Reset();
}

// Resets the counters alone; the old snapshots stay in the array but are not read until Draw has
// overwritten them.
void CVehicleMoveCursor::EmptyTrail() {
  trail_count = 0;
  trail_next = 0;
}

void CVehicleMoveCursor::UpdateTrail(float step_seconds) {
  // Each snapshot fades at the decay rate; a faded one leaves the trail.
  for (int i = 0; i < trail_count; ++i) {
    // trail_next is the slot to be written next, so this walks from the newest snapshot backwards.
    // Adding kTrailLength keeps the index from going negative: with trail_next 0, i 0 gives the
    // last slot.
    TrailShot& shot = trail[(trail_next - 1 - i + kTrailLength) % kTrailLength];
    // The loss is proportional to the alpha left: a decay of 2 over 0.1 s keeps 80 percent. A long
    // step could take away more than there is, hence the floor at 0.
    shot.alpha = std::max(0.0f, shot.alpha - trail_decay * step_seconds * shot.alpha);
  }
  // Removes snapshots from the oldest end, once their alpha is below one step of a colour byte.
  // The live ones must stay contiguous behind trail_next, so a faded snapshot waits for the older
  // ones to go.
  while (trail_count > 0 && trail[(trail_next - trail_count + kTrailLength) % kTrailLength].alpha < 1.0f / 256.0f)
    --trail_count;
}

// Asking for the current mode or one out of range does nothing. The coordinates matter when
// leaving kOff, where they seed the ground search; between the other modes the marker keeps its
// position.
void CVehicleMoveCursor::SetMode(int32_t new_mode, float x, float y, float z) {
  if (new_mode == mode || new_mode < kOff || new_mode > kParked) return;
  const HUDSettingsRecord& s = HUDSettings;
  if (mode == kOff) {
    ring.scale = ring.target_scale = 1.0f;
    EmptyTrail();
    // If no ground or region is found there, position keeps its old value, and the ring is placed
    // at that.
    DropToGround(Vector3{x, y, z});
    ring.SetPosition(position.x, position.y, position.z);
  }
  mode = new_mode;
  switch (mode) {
    case kOff:
      ring.scale_rate = s.CursorFadeOutSpeed;
      ring.target_scale = 0.0f;
      ring.target_alpha = 0.0f;
      break;
    case kActive:
      ring.scale_rate = s.CursorFadeInSpeed;
      // A marker outside the view starts again from transparent with no trail, rather than
      // carrying its old fade over.
      if (offscreen_side != 0) {
        ring.alpha = 0.0f;
        EmptyTrail();
      }
      ring.target_scale = 1.0f;
      ring.target_alpha = 1.0f;
      break;
    default:
      ring.scale_rate = s.CursorFadeInSpeed;
      ring.target_scale = 1.0f;
      ring.target_alpha = s.CursorInactiveAlpha;
      break;
  }
  // Must follow the switch, because the choice between fading in and out compares the new target
  // with an alpha that kActive may just have zeroed.
  ring.fade_rate = ring.target_alpha > ring.alpha ? s.CursorFadeInSpeed : s.CursorFadeOutSpeed;
  LOG_DEBUG(logcat::kInput, "vehicle move cursor: mode %d at (%.2f, %.2f, %.2f)", mode,
            static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
}

// While parked, one axis must exceed 0.5 to wake the marker: 0.5 leaves it parked with zero
// velocity, 0.6 makes it active and is used as input at once. Non-finite input counts as a centred
// stick.
void CVehicleMoveCursor::SetStickInput(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
  if (mode == kParked) {
    if (!(std::fabs(x) > 0.5f) && !(std::fabs(y) > 0.5f)) {
      stick_velocity[0] = stick_velocity[1] = 0.0f;
      return;
    }
    // Going through kOff makes the next SetMode drop the marker onto the ground at park_point;
    // straight from kParked it would stay at its position out of view.
    if (offscreen_side != 0) SetMode(kOff, park_point.x, park_point.y, park_point.z);
    SetMode(kActive, park_point.x, park_point.y, park_point.z);
  }
  if (mode == kActive) {
    stick_velocity[0] = x;
    stick_velocity[1] = y;
  } else {
    stick_velocity[0] = stick_velocity[1] = 0.0f;
  }
}

// Checks the whole matrix before storing anything, so a failure leaves the previous camera values
// in place.
bool CVehicleMoveCursor::CaptureCamera() {
  const Matrix44* view = CursorSteeringMatrix();
  if (view == nullptr) return false;
  for (float v : view->m)
    if (!std::isfinite(v)) return false;
  camera_matrix = *view;
  camera_position = MatrixEye(camera_matrix);
  const float zoom = CCameraSystem::Get().SteeringCamera().zoom;
  zoom_factor = std::isfinite(zoom) ? zoom : 1.0f;
  // When the camera axis has no usable horizontal part the vector becomes zero, which cancels the
  // movement or edge test built on it instead of giving a wild direction.
  if (!FlatUnitVector(MatrixRow(camera_matrix, 0), &flat_forward)) flat_forward = Vector3{0.0f, 0.0f, 0.0f};
  if (!FlatUnitVector(MatrixRow(camera_matrix, 2), &flat_side)) flat_side = Vector3{0.0f, 0.0f, 0.0f};
  return true;
}

// Sideways follows the camera's flat side axis, while forward runs along the line from the camera
// to the marker. Both speeds grow with the distance, so that a far marker does not seem to crawl
// on screen.
Vector3 CVehicleMoveCursor::StickVelocity() const {
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 d3 = position - camera_position;
  Vector3 u{d3.x, 0.0f, d3.z};
  const float flat = std::sqrt(u.x * u.x + u.z * u.z);
  if (flat > 0.0001f) u = Vector3{u.x / flat, 0.0f, u.z / flat};
  const float distance = Length3(d3);
  const float sideways = (s.HorizSpeedFactor * distance + s.MinHorizSpeed) * CursorStickDeadZone(stick_velocity[0]);
  const float forward = (s.VertSpeedFactor * distance + s.MinVertSpeed) * CursorStickDeadZone(stick_velocity[1]);
  Vector3 velocity = flat_side * sideways + u * forward;
  velocity.y = 0.0f;
  return velocity;
}

bool CVehicleMoveCursor::HasLineOfSight(const Vector3& point) const {
  // Starts 1.5 above the marker's present height, not the point's, because the height of a wanted
  // point is not known until the ground walk. Sight is clear when the ray to the camera hits
  // nothing.
  return !GroundRay(Vector3{point.x, position.y + 1.5f, point.z}, camera_position, nullptr);
}

// Limits the distance from the camera first, then handles sight: a visible point becomes the new
// last_seen, a hidden one is pulled to within OutOfSightDist of it. The returned height is 0
// because WalkGround uses x and z alone.
Vector3 CVehicleMoveCursor::ClampPoint(Vector3 wanted) {
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 ground{camera_position.x, 0.0f, camera_position.z};
  PullWithin(&wanted, ground, s.MaxCursorDist);
  PushOutTo(&wanted, ground, s.MinCamDist);
  if (HasLineOfSight(wanted))
    last_seen = wanted;
  else
    PullWithin(&wanted, last_seen, s.OutOfSightDist);
  wanted.y = 0.0f;
  return wanted;
}

bool CVehicleMoveCursor::WalkGround(const Vector3& target, Vector3* out, CNavRegion** out_region) const {
  const float dx = target.x - position.x, dz = target.z - position.z;
  float remaining = std::sqrt(dx * dx + dz * dz);
  // A NaN distance would pass through the min below and never meet the last-step test.
  if (!std::isfinite(remaining)) return false;
  Vector3 direction{0.0f, 0.0f, 0.0f};
  if (remaining > 0.0f) direction = Vector3{dx / remaining, 0.0f, dz / remaining};
  // A longer move is cut short, so the walk ends partway towards the target.
  remaining = std::min(remaining, kLongestMove);
  Vector3 current = position;
  CNavRegion* current_region = region;
  bool last = false;
  while (!last) {
    float step = kWalkStep;
    // The last step covers what is left: a distance of 2.5 steps gives two full steps and a half
    // one. A distance of zero still makes one pass, which refreshes the height and region.
    if (remaining <= kWalkStep) {
      step = remaining;
      last = true;
    }
    current.x += direction.x * step;
    current.z += direction.z * step;
    remaining -= step;
    Vector3 hit;
    // Each probe reaches 1.5 above and below the last ground point, so slopes are followed while a
    // higher ledge or deeper drop ends the walk. On failure the outputs are not written.
    if (!GroundRay(current + Vector3{0.0f, 1.5f, 0.0f}, current - Vector3{0.0f, 1.5f, 0.0f}, &hit)) return false;
    CNavRegion* at = RegionHolding(hit);
    if (at == nullptr) return false;
    current = hit;
    current_region = at;
  }
  *out = current;
  *out_region = current_region;
  return true;
}

bool CVehicleMoveCursor::IsPlaceable(const Vector3& point) const {
  const HUDSettingsRecord& s = HUDSettings;
  const Vector3 ground{camera_position.x, 0.0f, camera_position.z};
  if (Length3(point - ground) > s.MaxCursorDist + kPlaceTolerance) return false;
  return HasLineOfSight(point) || Length3(point - last_seen) <= s.OutOfSightDist + kPlaceTolerance;
}

// Clamps, walks, then tests the result again, since the walk may end short of the clamped point
// and at another height. Position and region change together and only on success, but last_seen
// may already have moved.
bool CVehicleMoveCursor::MoveTo(const Vector3& wanted) {
  if (!std::isfinite(wanted.x) || !std::isfinite(wanted.z)) return false;
  const Vector3 clamped = ClampPoint(wanted);
  Vector3 walked;
  CNavRegion* walked_region = nullptr;
  if (!WalkGround(clamped, &walked, &walked_region)) return false;
  if (!IsPlaceable(walked)) return false;
  position = walked;
  region = walked_region;
  ++moves;
  return true;
}

bool CVehicleMoveCursor::DropToGround(const Vector3& point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
  Vector3 hit;
  // Searches from 0.5 above the point to 3 below it; nothing is stored unless both ground and a
  // region are found.
  if (!GroundRay(point + Vector3{0.0f, 0.5f, 0.0f}, point - Vector3{0.0f, 3.0f, 0.0f}, &hit)) return false;
  CNavRegion* at = RegionHolding(hit);
  if (at == nullptr) return false;
  position = last_seen = hit;
  region = at;
  return true;
}

float CVehicleMoveCursor::EdgePush(float step_seconds) {
  const HUDSettingsRecord& s = HUDSettings;
  const float f = std::max(zoom_factor, 0.000001f);
  // The zoom counts double above 2: 2 stays 2, but 3 becomes 6. The floor above keeps the
  // divisions by z finite.
  const float z = f > 2.0f ? f * 2.0f : f;
  Vector3 dir;
  if (!FlatUnitVector(position - camera_position, &dir)) return 0.0f;
  const float ahead = Dot3(dir, flat_forward);
  const int32_t side = Dot3(dir, flat_side) > 0.0f ? 2 : 1;
  // ahead is the cosine between the camera's heading and the marker's direction. Zooming in moves
  // the limit towards 1: a boundary of 0.9 stays 0.9 at z 1 and becomes 0.95 at z 2. It is set
  // before the option and mode checks because SetMode and SetStickInput need it even when no turn
  // is made.
  offscreen_side = ahead < 1.0f - (1.0f - s.OffscreenBoundary) / z ? side : 0;
  if ((HUDOptionFlags & hud_option::kEdgeTurn) == 0 || mode != kActive) return 0.0f;
  // How far the marker is past the push boundary; zero or less means no turn. Beyond it the turn
  // grows with the excess, signed by side and capped at CursorMaxPush.
  const float e = 1.0f - (1.0f - s.CursorBoundary) / z - ahead;
  if (!(e > 0.0f)) return 0.0f;
  const float turn =
      std::clamp((side == 2 ? 1.0f : -1.0f) * s.CursorFactor * e * z, -s.CursorMaxPush, s.CursorMaxPush);
  CCameraSystem::Get().soldier.TurnByCursor(turn, 0.0f, step_seconds);
  return turn;
}

void CVehicleMoveCursor::Update(float step_seconds) {
  if (!std::isfinite(step_seconds) || step_seconds < 0.0f) step_seconds = 0.0f;
  const HUDSettingsRecord& s = HUDSettings;
  // Comes before ring.Update so that a mode change caused by the stick affects the fade in this
  // same step. The raw values are cleared below, so input must be supplied again for the next
  // update.
  SetStickInput(raw_stick[0], raw_stick[1]);
  ring.base_scale = Vector3{1.0f, 1.0f, 1.0f};
  raw_stick[0] = raw_stick[1] = 0.0f;
  ring.SetSpin(0.0f, 1.0f, 0.0f, s.CursorRotSpeed);
  ring.Update(step_seconds);
  trail_decay = s.CursorTrailDecay;
  UpdateTrail(step_seconds);
  // The ring and trail have already advanced, so fades carry on without a camera; movement and
  // edge turning need one.
  if (!CaptureCamera()) return;
  if (mode != kOff) {
    MoveTo(position + StickVelocity() * step_seconds);
    // Runs after MoveTo so that the turn is based on the marker's new position.
    EdgePush(step_seconds);
    stick_velocity[0] = stick_velocity[1] = 0.0f;
  }
}

// The first match wins: zones, then temporary no-go, then permanent no-go, then the area chain.
// Only the last case and open ground keep the amber ring and its arrow; the chain also doubles the
// scale.
CVehicleMoveCursor::Look CVehicleMoveCursor::ChooseLook(const Vector3& point) const {
  const HUDSettingsRecord& s = HUDSettings;
  const CCommandCursor& areas = CCommandCursor::Get();
  const CCore* unit = CHUDController::Get().ControlledUnit();
  const CGameObject* object = unit != nullptr && unit->GetAIActor() != nullptr ? unit->GetAIActor()->GetUnit()
                                                                               : nullptr;
  Look look;
  if (areas.IsInAnyZone(point)) {
    look.model = CrcStringConst(areas.HasExitAreas() ? "UI_endLevel_yes" : "UI_endLevel_no");
    look.colour = areas.HasExitAreas() ? s.ExitYesColor : s.ExitNoColor;
  } else if (areas.IsInTemporaryNoGo(point, object)) {
    look.model = CrcStringConst("UI_level_no_go");
    look.colour = kDeniedColour;
  } else if (areas.IsInPermanentNoGo(point, object)) {
    look.model = CrcStringConst("UI_endLevel_no");
    look.colour = kDeniedColour;
  } else {
    look.model = CrcStringConst("cursor_amber");
    look.arrow = true;
    if (areas.IsInAreaChain(point, object)) {
      look.colour = kBlockedColour;
      look.scale = 2.0f;
    } else {
      look.colour = s.CursorMeshFgColor;
    }
  }
  return look;
}

void CVehicleMoveCursor::DrawRing(VornObject* model, uint32_t colour, uint32_t behind) {
  if (model == nullptr) {
    // Without the mesh the ring is drawn as its outline.
    if (ring.alpha < CWorldMarkerBase::kLeastAlpha) return;
    const uint32_t c = WithAlphaByte(colour, static_cast<uint32_t>(std::clamp(ring.alpha, 0.0f, 1.0f) * 255.0f));
    const float r = ring.scale;
    for (int k = 0; k < 12; ++k) {
      // Twelve chords of 30 degrees close the circle, turned by the spin angle and lifted 0.05 so
      // they do not sink into the ground.
      const float a = static_cast<float>(k) * 0.5235988f + ring.spin_angle, b = a + 0.5235988f;
      CDebugDraw::WorldLine(position + Vector3{std::cos(a) * r, 0.05f, std::sin(a) * r},
                            position + Vector3{std::cos(b) * r, 0.05f, std::sin(b) * r}, c, false);
    }
    return;
  }
  ring.SetModel(model);
  TintMarker(ring, colour);
  // A ring that draws nothing also skips its trail and the see-through pass.
  if (!ring.Draw(0.0f)) return;
  for (int i = 0; i < trail_count; ++i) {
    const TrailShot& shot = trail[(trail_next - 1 - i + kTrailLength) % kTrailLength];
    CWorldMarkerBase ghost;
    ghost.SetModel(model);
    ghost.transform = shot.transform;
    ghost.alpha = shot.alpha;
    TintMarker(ghost, colour);
    ghost.Draw(0.0f);
  }
  // The see-through pass: only where the ring lies behind the scene.
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const uint32_t index = render_state::kDepthFunction;
  const bool locked = renderer->StateLocked(index);
  // Remembers whether the depth function was locked as well as its value, so the end of the pass
  // can restore a lock as a lock and a plain value as a plain value. Without this, later drawing
  // would keep the reversed depth test.
  const uint32_t kept = locked ? renderer->StateValue(index) : renderer->WantedState(index);
  renderer->LockState(index, 0x204);  // greater
  TintMarker(ring, behind);
  ring.Draw(0.0f);
  renderer->UnlockState(index);
  if (locked)
    renderer->LockState(index, kept);
  else
    renderer->SetWantedState(index, kept);
}

void CVehicleMoveCursor::Draw(const VornCamera* pass) {
  if (pass == nullptr) return;
  ++draws;
  CaptureCamera();
  ring.SetPosition(position.x, position.y, position.z);
  const HUDSettingsRecord& s = HUDSettings;
  const CCore* unit = CHUDController::Get().ControlledUnit();
  const bool vehicle = unit != nullptr && unit->GetAIActor() != nullptr && unit->GetAIActor()->AsVehicle() != nullptr;
  VornObject* model = mesh;
  uint32_t colour = s.CursorMeshFgColor;
  if (vehicle) {
    drawn = ChooseLook(position);
    colour = drawn.colour;
    // The amber look uses the mesh from Init, the others borrow one from the command cursor. A
    // null model makes DrawRing fall back to the outline.
    if (drawn.model != CrcStringConst("cursor_amber")) model = CCommandCursor::Get().RingMesh(drawn.model);
    if (drawn.scale != 1.0f) ring.scale = ring.target_scale = drawn.scale;
    if (drawn.arrow) {
      arrow.transform = ring.transform;
      arrow.alpha = ring.alpha;
      arrow.Draw(0.0f);
    }
  }
  DrawRing(model, colour, s.CursorMeshBgColor);
  // Stored after drawing, so the ghosts come from earlier draws and not from the ring just shown.
  // Once the buffer is full the count stays at kTrailLength and the oldest slot is overwritten.
  TrailShot& shot = trail[trail_next];
  shot.transform = ring.transform;
  shot.alpha = ring.alpha;
  trail_next = (trail_next + 1) % kTrailLength;
  trail_count = std::min(trail_count + 1, kTrailLength);
}
