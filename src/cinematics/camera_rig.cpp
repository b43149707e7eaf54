/*
 * Moves an eye after a goal point by speed control: each step derives a wanted velocity from the
 * remaining distance and the goal's own motion, bends it round the look target and away from
 * scenery, limits it, and lets the real velocity approach it gradually. The view then turns from
 * the moved eye, through angle channels that work much the same way in one dimension. The caller
 * keeps goal, look_target and pitch.goal current; yaw.goal is overwritten from look_target in each
 * turn.
 */
#include "cinematics/camera_rig.h"

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_tuning.h"
#include "core/math/matrix_ops.h"

void CameraAngleChannel::Update(float dt) {
  const CameraTuning& t = g_CameraTuning;
  goal = WrapAngle(goal);
  float goal_rate = dt > 0.0f ? CameraAngleDifference(goal, previous_goal) / dt : 0.0f;
  // A jump of the goal is not motion to follow: 0.5 rad within 0.02 s would read as 25 rad/s, so
  // the rate is dropped and only the gain term pulls.
  if (std::fabs(goal_rate) > 15.0f) goal_rate = 0.0f;
  float wanted = CameraAngleDifference(goal, current) * t.angle_gain + goal_rate;
  if (wanted > t.maximum_angle_rate) wanted = t.maximum_angle_rate;
  if (wanted < -t.maximum_angle_rate) wanted = -t.maximum_angle_rate;
  const float change = wanted - rate;
  float step = t.angle_braking * dt;
  if ((rate >= 0.0f) == (change >= 0.0f) || std::fabs(rate) < t.angle_braking * dt)
    step = t.angle_acceleration * dt;
  if (std::fabs(change) > step) {
    rate = change > 0.0f ? rate + step : rate - step;
  } else {
    rate = wanted;
  }
  current = WrapAngle(current + rate * dt);
  previous_goal = goal;
}

void StepRigVelocity(Vector3* velocity, const Vector3& wanted, float dt) {
  const CameraTuning& t = g_CameraTuning;
  const Vector3 change = wanted - *velocity;
  float step = t.rig_position_braking * dt;
  if (Dot3(*velocity, change) > 0.0f || Length3(*velocity) < t.rig_position_braking * dt)
    step = t.rig_position_acceleration * dt;
  const float length = Length3(change);
  if (length > step) {
    *velocity = *velocity + change * (step / length);
  } else {
    *velocity = wanted;
  }
}

void CCameraRig::Init() {
  matrix = *Mat4Identity();
  goal = {0.0f, 0.0f, 0.0f};
  look_target = {1.0f, 0.0f, 0.0f};
  yaw = CameraAngleChannel();
  pitch = CameraAngleChannel();
  previous_goal = {0.0f, 0.0f, 0.0f};
  velocity = {0.0f, 0.0f, 0.0f};
}

void CCameraRig::SetEye(const Vector3& eye) { SetMatrixRow(matrix, 3, eye, 1.0f); }

void CCameraRig::RebuildOrientation() { OrientationFromYawPitch(yaw.current, pitch.current, &matrix); }

// Goal and previous goal are set alike so that the jump itself does not count as goal velocity in
// the next Move. Only the matrix's eye row changes here; the orientation rows wait for
// RebuildOrientation or Turn.
void CCameraRig::Reset(const Vector3& position, float yawAngle, float pitchAngle) {
  goal = position;
  previous_goal = position;
  SetEye(position);
  yaw.goal = yawAngle;
  pitch.goal = pitchAngle;
  velocity = {0.0f, 0.0f, 0.0f};
  yaw.Snap();
  pitch.Snap();
}

void CCameraRig::ResetFromMatrix(const Matrix44& m) {
  float y = 0.0f, p = 0.0f;
  YawPitchBetween(MatrixRow(m, 0), V3(0.0f, 0.0f, 0.0f), &y, &p);
  Reset(MatrixEye(m), y, p);
}

void CCameraRig::Snap() {
  SetEye(goal);
  velocity = {0.0f, 0.0f, 0.0f};
  yaw.Snap();
  pitch.Snap();
}

void CCameraRig::Step(float dt, bool avoidance_off) {
  // Written as a negated test so that a NaN step is rejected as well.
  if (!(dt > 1e-6f)) return;
  Move(dt, avoidance_off);
  Turn(dt);
}

void CCameraRig::Turn(float dt) {
  const Vector3 d = look_target - Eye();
  yaw.goal = std::atan2(d.z, d.x);
  yaw.Update(dt);
  pitch.Update(dt);
  RebuildOrientation();
}

void CCameraRig::Move(float dt, bool avoidance_off) {
  const CameraTuning& t = g_CameraTuning;
  Vector3 goal_velocity{0.0f, 0.0f, 0.0f};
  if (dt != 0.0f) goal_velocity = (goal - previous_goal) * (1.0f / dt);
  if (Length3(goal_velocity) > 30.0f) goal_velocity = {0.0f, 0.0f, 0.0f};
  Vector3 wanted = (goal - Eye()) * t.rig_position_gain + goal_velocity;
  // LimitSpeed comes last so that it also bounds what the two steering passes add.
  if (!avoidance_off) {
    SteerAroundTarget(&wanted);
    SteerFromSides(&wanted);
    LimitSpeed(&wanted);
  }
  StepRigVelocity(&velocity, wanted, dt);
  SetEye(Eye() + velocity * dt);
  previous_goal = goal;
}

void CCameraRig::SteerAroundTarget(Vector3* v) const {
  const CameraTuning& t = g_CameraTuning;
  Vector3 h, a, e;
  if (!FlatUnitVector(*v, &h)) return;
  const Vector3 eye = Eye();
  if (!FlatUnitVector(look_target - eye, &a)) return;
  const float g = FlatLength(look_target - goal);
  // Goes on only if the goal lies farther along the eye's line to the look target than the target
  // itself.
  if (!(Dot3(look_target - goal, a) <= -1e-6f)) return;
  const float c = Dot3(a, h);
  if (!(c > t.rig_around_target_threshold)) return;
  const float s = (c - t.rig_around_target_threshold) * (1.0f - t.rig_around_target_threshold);
  const Vector3 p{a.z, 0.0f, -a.x};
  if (!FlatUnitVector(goal - eye, &e)) return;
  const float de = FlatLength(goal - eye);
  const float pe = Dot3(p, e);
  const float ph = Dot3(p, h);
  // The side to pass on is the one that the goal or the wanted motion already leans to, whichever
  // leans more; an exact zero picks the positive side.
  const float decider = std::fabs(pe) > std::fabs(ph) ? pe : ph;
  const float sign = decider < 0.0f ? -1.0f : 1.0f;
  *v = *v + p * ((g / de) * sign * t.rig_around_target_gain * s);
}

void CCameraRig::SteerFromSides(Vector3* v) const {
  const CameraTuning& t = g_CameraTuning;
  const Vector3 d = Eye() - goal;
  const float dl = Length3(d);
  if (Length3(*v) < 1e-6f || dl < 1e-6f) return;
  const Vector3 u = d * (1.0f / dl);
  const float length = t.rig_side_probe_length_factor * dl;
  const Vector3 reach = d * t.rig_side_probe_length_factor;
  // A ray that hits nothing counts as free over its whole length, so equal clearances cancel
  // below. With length 4 and clearances 4 and 2 the factor is -0.5 before gain and speed.
  float free[2] = {length, length};
  for (int i = 0; i < 2; ++i) {
    const float angle = i == 0 ? t.rig_side_probe_angle : -t.rig_side_probe_angle;
    Vector3 point;
    if (CameraRayHit(goal, goal + TurnAboutVertical(reach, angle), &point, nullptr))
      free[i] = Length3(point - goal);
  }
  const float f = ((free[1] - free[0]) / length) * t.rig_side_steering_gain * Length3(*v);
  *v = *v - Vector3{u.z, u.y, -u.x} * f;
}

void CCameraRig::LimitSpeed(Vector3* v) const {
  const CameraTuning& t = g_CameraTuning;
  const Vector3 w = goal - Eye();
  const float vl = Length3(*v);
  const float wl = Length3(w);
  if (vl < 1e-6f || wl < 1e-6f) {
    ClampVectorLength(v, t.rig_speed_cap);
    return;
  }
  float limit = Length3(look_target - Eye()) * t.rig_speed_per_metre;
  if (limit < t.rig_minimum_speed_limit) limit = t.rig_minimum_speed_limit;
  if (limit > t.rig_speed_cap) limit = t.rig_speed_cap;
  // Motion toward the goal is allowed more speed: with limit 5 and the goal 2 away, straight at it
  // permits 7, sideways 6 and straight away 5.
  const float cosine = Dot3(*v, w) / (vl * wl);
  ClampVectorLength(v, limit + wl * (1.0f + cosine) / 2.0f);
}
