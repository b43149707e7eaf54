/*
 * Flies the view from one camera to another as a small state machine. ClassifyTransition picks a
 * mode, Start turns it into a state, seeds the motion rig and claims a priority slot, and Update
 * cuts the frame time into short steps for StateStep. Each step moves the rig, copies its matrix
 * into world and then corrects the eye against scenery. On arrival or a stall HandOver passes the
 * slot to the blend camera, and the flight keeps stepping as the blend's source until the blend
 * completes and Stop runs.
 */
#include "cinematics/fly_to_camera.h"

#include <algorithm>
#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_shake.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "world/game_object.h"

namespace {
// Lives outside the camera object, so OnReset leaves it alone and a new flight inherits the
// unstepped remainder.
float g_flight_leftover = 0.0f;

// The line query the flight's probes use for the path ahead and the
// classification's check.
constexpr uint32_t kPathFilter = 11;
// The filter of the keep-clear probes.
constexpr uint32_t kClearFilter = 15;
constexpr float kClearProbe = 0.25f;
// Yaw error, in radians, below which a turn counts as finished; about 3.4 degrees.
constexpr float kTurnSettled = 0.06f;
// A flight that has not come this much nearer its destination for the
// stall time is held by scenery (a wall between it and the destination
// stops it at the wall for good): it hands over to the blend.
constexpr float kProgressStep = 0.05f;
constexpr float kStallSeconds = 0.5f;

// mode is the transition to use; a nonzero check makes it depend on a clear line between the two
// eyes. Row 2, column 3 is {1, 3}: free flight when the line is clear, turn then fly when it is
// blocked.
struct TableEntry {
  uint8_t check;
  int8_t mode;
};
// By heading class (rows) and facing class (columns).
constexpr TableEntry kTransitionTable[6][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{1, 1}, {1, 0}, {0, 2}, {1, 2}}, {{1, 1}, {0, 2}, {0, 2}, {1, 3}},
    {{1, 1}, {0, 3}, {0, 2}, {0, 3}}, {{1, 1}, {1, 3}, {0, 2}, {0, 2}}, {{1, 1}, {1, 2}, {0, 2}, {1, 0}},
};

float FlatDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.z * b.z; }

// Where the destination lies as seen along the old view's heading: 0 ahead,
// 1 and 2 to one side (2 further back), 3 behind, 4 and 5 to the other side.
int32_t HeadingClass(const Vector3& offset, const Vector3& forward) {
  const CameraTuning& t = g_CameraTuning;
  Vector3 a, b;
  // A destination straight above or below has no flat direction and counts as ahead.
  if (!FlatUnitVector(offset, &a) || !FlatUnitVector(forward, &b)) return 0;
  const float c = FlatDot(a, b);
  if (c > t.fly_to_heading_threshold) return 0;
  if (c < t.fly_to_heading_back_bound) return 3;
  // The sign tells the side: with the old view along +x, a destination toward +z gives a positive
  // value and class 1 or 2.
  const float s = a.x * -b.z + a.z * b.x;
  if (s > 0.0f) return c > t.fly_to_heading_lower_bound ? 1 : 2;
  return c > t.fly_to_heading_lower_bound ? 5 : 4;
}

// How the destination's view faces against the old one: 0 alike, 2
// opposed, 1 and 3 turned to either side.
int32_t FacingClass(const Vector3& from_forward, const Vector3& to_forward) {
  const CameraTuning& t = g_CameraTuning;
  Vector3 f, g;
  if (!FlatUnitVector(from_forward, &f) || !FlatUnitVector(to_forward, &g)) return 0;
  const float k = FlatDot(f, g);
  if (k > t.fly_to_facing_upper_bound) return 0;
  if (k < t.fly_to_facing_lower_bound) return 2;
  return g.x * -f.z + g.z * f.x > 0.0f ? 1 : 3;
}

float SquaredDistance(const Vector3& a, const Vector3& b) {
  const Vector3 d = a - b;
  return Dot3(d, d);
}
}  // namespace

CFlyToCamera& CFlyToCamera::Get() { return CCameraSystem::Get().fly_to; }

float& CFlyToCamera::Leftover() { return g_flight_leftover; }
void CFlyToCamera::ResetSharedState() { g_flight_leftover = 0.0f; }

bool CFlyToCamera::OnReset() {
  ResetBase();
  rig.Init();
  unit_id = 0;
  destination = nullptr;
  state = kIdle;
  own_slot = 2;
  handed_over = 0;
  nearest_distance = 0.0f;
  stalled_seconds = 0.0f;
  active = 1;
  return true;
}

void CFlyToCamera::SetState(int32_t next) {
  if (next == state) return;
  LOG_DEBUG("camera", "fly-to: state %d -> %d", state, next);
  state = next;
}

void CFlyToCamera::Stop() {
  TraceCall("CFlyToCamera::Stop");
  CCameraSystem& system = CCameraSystem::Get();
  // After a hand-over the slot holds the blend camera, and this test keeps Stop from removing it.
  if (own_slot >= 0 && own_slot < CCameraSystem::kPrioritySlots &&
      system.slots[own_slot] == CCameraSystem::kFlyTo) {
    system.slots[own_slot] = 0;
  }
  system.SelectActiveCamera();
  destination = nullptr;
  SetState(kIdle);
  SetFlag(kActive, false);
  active = 0;
}

int32_t CFlyToCamera::ClassifyTransition(const Matrix44& from, const Matrix44& to, float nearDistance,
                                         float midDistance, float farDistance) {
  const Vector3 p = MatrixEye(from);
  const Vector3 q = MatrixEye(to);
  const Vector3 f = MatrixRow(from, 0);
  const Vector3 g = MatrixRow(to, 0);
  const float distance = FlatLength(q - p);
  // Distances are measured on the flat. The near test comes first, so a short hop flies whatever
  // the heading; the far test then precedes the middle one, since a far destination would pass
  // both.
  if (distance < nearDistance) return kModeFly;
  const int32_t h = HeadingClass(q - p, f);
  if (distance > farDistance) return h > 0 ? kModeTurnThenCut : kModeCut;
  if (distance > midDistance) return h > 0 ? kModeTurnThenFly : kModeFly;
  const TableEntry entry = kTransitionTable[h][FacingClass(f, g)];
  if (entry.check != 0 && CameraCastRay(q, p, kPathFilter, nullptr, nullptr))
    return h > 0 ? kModeTurnThenFly : kModeFly;
  return entry.mode;
}

void CFlyToCamera::Start(CCamera* to, const CCamera& from, uint32_t unit, int32_t slot, int32_t mode) {
  TraceCall("CFlyToCamera::Start");
  if (to == nullptr) {
    destination = nullptr;
    SetState(kIdle);
    SetFlag(kActive, false);
    active = 0;
    return;
  }
  // The reset comes before the fields below because it puts own_slot back to 2 and clears the unit
  // and destination.
  OnReset();
  SetFlag(kActive, true);
  own_slot = slot;
  destination = to;
  unit_id = unit;
  CCameraShake::ApplyGlobal(from, &world);
  // Scenery just behind the old eye pushes the start forward to keep clear.
  const Vector3 eye = Eye();
  Vector3 kept = eye;
  PullBackFromScenery(eye + MatrixRow(world, 0) * kClearProbe, eye, &kept, kClearProbe);
  SetEye(kept);
  // Seeded with the real starting gap. Left at the 0 from OnReset, no distance could count as
  // progress and Stalled would fire after half a second.
  nearest_distance = Length3(to->Eye() - kept);
  zoom = from.zoom;
  LOG_DEBUG("camera", "fly-to: mode %d to controller %d from slot %d", mode,
            CCameraSystem::Get().IndexOf(to), slot);
  // The reset has already marked the camera active, so a cut must go through Stop to undo that.
  // The slot has not been claimed yet.
  if (mode == kModeCut) {
    Stop();
    return;
  }
  float yaw = 0.0f, pitch = 0.0f;
  YawPitchBetween(MatrixRow(from.world, 0), V3(0.0f, 0.0f, 0.0f), &yaw, &pitch);
  rig.Reset(from.Eye(), yaw, pitch);
  CCameraSystem& system = CCameraSystem::Get();
  if (slot >= 0 && slot < CCameraSystem::kPrioritySlots) system.slots[slot] = CCameraSystem::kFlyTo;
  system.SelectActiveCamera();
  switch (mode) {
    case kModeFly:
      SetState(kFlying);
      break;
    case kModeFlyWithoutUnit:
      SetState(kFlyingWithoutUnit);
      // With no unit id, FlyStep takes its look-ahead branch.
      unit_id = 0;
      break;
    case kModeTurnThenFly:
      SetState(kTurnThenFly);
      break;
    case kModeFreeFlight:
      SetState(kFreeFlight);
      // Set once here, because the free flight state moves the rig without FlyStep and so does not
      // refresh the look target.
      rig.look_target = from.Eye() + MatrixRow(from.world, 0) * g_CameraTuning.default_distance;
      break;
    case kModeTurnThenCut:
      SetState(kTurnThenCut);
      break;
    default:
      break;
  }
}

void CFlyToCamera::Update(float dt) {
  if (!IsActive()) return;
  g_flight_leftover = g_flight_leftover + dt;
  // A remainder of 0.001 s or less waits for the next frame: 0.0205 s gives two steps of 0.01 and
  // carries 0.0005. If a step ends the flight, the loop still drains the time, as StateStep
  // returns at once without a destination.
  while (g_flight_leftover > 0.001f) {
    const float t = std::min(g_flight_leftover, 0.01f);
    g_flight_leftover = g_flight_leftover - t;
    StateStep(t);
  }
}

void CFlyToCamera::SetEye(const Vector3& eye) { SetMatrixRow(world, 3, eye, 1.0f); }

void CFlyToCamera::FlyStep(float t) {
  CGameObject* unit = CameraObject(unit_id);
  if (unit != nullptr) {
    rig.look_target = CameraObjectPosition(unit);
  } else {
    // Looking far beyond the destination along the current view keeps the view direction nearly
    // steady while the eye moves.
    rig.look_target = destination->Eye() + MatrixRow(world, 0) * 1000.0f;
  }
  const Vector3 g = MatrixRow(destination->world, 0);
  // The pitch follows the destination's view rather than the unit: a forward row of (0.8, -0.6, 0)
  // gives about -0.64 rad.
  rig.pitch.goal = std::atan2(g.y, FlatLength(g));
  rig.Move(t, false);
  rig.Turn(t);
  // This overwrites the eye in world, so a later correction of the eye lasts only if it is also
  // written to the rig.
  world = rig.matrix;
}

void CFlyToCamera::KeepClear() {
  const Vector3 forward = MatrixRow(world, 0);
  const Vector3 side = MatrixRow(world, 2);
  // Each probe that meets scenery moves the copy back by what it passed the
  // hit point by.
  auto probe = [](Vector3* copy, const Vector3& direction) {
    Vector3 point;
    if (!CameraCastRay(*copy, *copy + direction * kClearProbe, kClearFilter, &point, nullptr)) return false;
    // A hit 0.1 away on the 0.25 probe gives 0.15, and backing off by that leaves the full probe
    // length free.
    const float passed = kClearProbe - Length3(point - *copy);
    *copy = *copy - direction * passed;
    return true;
  };
  Vector3 copy = Eye();
  probe(&copy, forward);
  probe(&copy, forward * -1.0f);
  SetEye(copy);
  const bool right = probe(&copy, side);
  const bool left = probe(&copy, side * -1.0f);
  // A sideways move is kept only when one side is hit. With scenery on both sides the eye stays
  // where the forward and backward probes left it, so it is not pushed from one wall into the
  // other.
  if (right != left) SetEye(copy);
  rig.SetEye(Eye());
}

bool CFlyToCamera::PathAheadBlocked(float length) const {
  const Vector3 eye = Eye();
  const Vector3 v = destination->Eye() - eye;
  const float distance = Length3(v);
  // Guards the division below when the eye is already at the destination.
  if (distance < 1e-6f) return false;
  // With length 1 and distance 4 the ray covers the first quarter of the way. When the probe would
  // overshoot, it ends at the rig's goal, which the callers have just set to the destination's
  // eye.
  const Vector3 end = length > distance ? rig.goal : eye + v * (length / distance);
  return CameraCastRay(eye, end, kPathFilter, nullptr, nullptr);
}

// Returns true only when the goal was moved to the near side of the obstacle; the flight without a
// unit uses that to change state.
bool CFlyToCamera::HandleBlock() {
  const Vector3 eye = Eye();
  const Vector3 target = destination->Eye();
  Vector3 point, normal;
  if (!CameraRayHit(eye, target, &point, &normal)) {
    rig.goal = target;
    rig.Snap();
    SetEye(rig.Eye());
    return false;
  }
  // The surface is within 1 unit and the view points away from it, so the eye is set just off the
  // surface and can slide along it.
  if (SquaredDistance(point, eye) < 1.0f && Dot3(MatrixRow(world, 0), normal) > 0.1f) {
    SetEye(point + normal * 0.1f);
    rig.SetEye(Eye());
    // Removes the velocity component along the normal: (3, 0, -2) against a wall facing (0, 0, 1)
    // becomes (3, 0, 0).
    rig.velocity = rig.velocity - normal * Dot3(rig.velocity, normal);
    return false;
  }
  rig.goal = point + normal * 0.1f;
  rig.Snap();
  SetEye(rig.Eye());
  return true;
}

bool CFlyToCamera::Stalled(float t) {
  const float distance = Length3(destination->Eye() - Eye());
  // The record moves only on a full progress step, so slow gains add up across calls until they
  // reach 0.05. Each call adds time, so call this at most once a sub-step.
  if (distance < nearest_distance - kProgressStep) {
    nearest_distance = distance;
    stalled_seconds = 0.0f;
    return false;
  }
  stalled_seconds = stalled_seconds + t;
  if (stalled_seconds < kStallSeconds) return false;
  LOG_DEBUG("camera", "fly-to: held %.2f m short of the destination in state %d", static_cast<double>(distance),
            state);
  return true;
}

bool CFlyToCamera::Arrived() const {
  const float radius = g_CameraTuning.fly_to_arrival_radius;
  return handed_over == 0 && SquaredDistance(Eye(), destination->Eye()) < radius * radius;
}

void CFlyToCamera::HandOver() {
  // Makes repeated calls harmless; a second one would restart the blend.
  if (handed_over != 0) return;
  CCameraSystem& system = CCameraSystem::Get();
  // The one blend camera may be showing another view from a slot of its
  // own (a console's fixed view, the precision entry): taking it would
  // replace that view with this flight. The flight ends where it arrived.
  for (int32_t slot = 0; slot < CCameraSystem::kPrioritySlots; ++slot) {
    if (slot == own_slot || system.slots[slot] != CCameraSystem::kBlend) continue;
    LOG_DEBUG("camera", "fly-to: the blend camera shows slot %d, the flight ends in state %d", slot, state);
    Stop();
    return;
  }
  system.blend.Start(this, destination, g_CameraTuning.fly_to_hand_over_blend_time, true);
  if (own_slot >= 0 && own_slot < CCameraSystem::kPrioritySlots) system.slots[own_slot] = CCameraSystem::kBlend;
  system.SelectActiveCamera();
  // From here Arrived reports false, and StateStep begins watching the blend's progress.
  handed_over = 1;
  LOG_DEBUG("camera", "fly-to: handed over to the blend camera in state %d", state);
}

void CFlyToCamera::StateStep(float t) {
  // Written as a negated comparison so that a NaN step is rejected along with a tiny one.
  if (destination == nullptr || !(t > 1e-6f)) return;
  const CameraTuning& tuning = g_CameraTuning;
  // Eases the zoom back to 1; capping the fraction at 1 prevents an overshoot with a high rate.
  zoom = zoom + (1.0f - zoom) * std::min(tuning.fly_to_zoom_return_rate * t, 1.0f);
  const float probe = tuning.fly_to_blocked_ahead_probe_length;
  switch (state) {
    case kTurnThenFly:
      FlyStep(t);
      KeepClear();
      if (std::fabs(CameraAngleDifference(rig.yaw.goal, rig.yaw.current)) < kTurnSettled) SetState(kFlying);
      break;
    case kTurnThenCut:
      FlyStep(t);
      KeepClear();
      if (std::fabs(CameraAngleDifference(rig.yaw.goal, rig.yaw.current)) < kTurnSettled) {
        CCameraSystem& system = CCameraSystem::Get();
        if (own_slot >= 0 && own_slot < CCameraSystem::kPrioritySlots) system.slots[own_slot] = 0;
        system.SelectActiveCamera();
        SetFlag(kActive, false);
        active = 0;
        // No blend follows a cut, so the flight ends here and returns before the hand-over check
        // at the end.
        destination = nullptr;
        SetState(kIdle);
        return;
      }
      break;
    case kFlying:
      // Renewed each sub-step because the destination can move and HandleBlock may have pointed
      // the goal at an obstacle.
      rig.goal = destination->Eye();
      FlyStep(t);
      if (PathAheadBlocked(probe)) HandleBlock();
      // Stalled runs only when the eye has not arrived and no hand-over has happened, so its timer
      // stops with the hand-over.
      if (Arrived() || (handed_over == 0 && Stalled(t))) HandOver();
      break;
    case kFreeFlight:
      rig.goal = destination->Eye();
      rig.Move(t, false);
      rig.Turn(t);
      world = rig.matrix;
      if (PathAheadBlocked(1.0f)) HandleBlock();
      if (SquaredDistance(Eye(), destination->Eye()) < 0.25f || Stalled(t)) {
        // The state changes before HandOver because HandOver may call Stop; in the other order
        // kFinishing would overwrite the idle state.
        SetState(kFinishing);
        HandOver();
      }
      break;
    case kFinishing:
      rig.goal = destination->Eye();
      FlyStep(t);
      break;
    case kFlyingWithoutUnit:
      rig.goal = destination->Eye();
      FlyStep(t);
      if (PathAheadBlocked(probe) && HandleBlock()) {
        SetState(kFlying);
      } else if (Arrived() || (handed_over == 0 && Stalled(t))) {
        HandOver();
      }
      break;
    default:
      break;
  }
  // blend.progress concerns this flight only after the hand-over, hence the first test.
  if (handed_over != 0 && CCameraSystem::Get().blend.progress >= 1.0f) Stop();
}
