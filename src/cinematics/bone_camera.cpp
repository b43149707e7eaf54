/*
 * Eases a camera onto a matrix owned by someone else and then copies that matrix on each update.
 * Attach sets the start view and the ease values, Update reads the source through SourceView and
 * blends the zoom separately, and Serialize carries the resulting view without the source pointer.
 */
#include "cinematics/bone_camera.h"

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "core/math/quaternion_ops.h"
#include "core/serial/bit_stream.h"

bool CBoneCamera::OnReset() {
  source = nullptr;
  rate = limit = ease_time = 0.0f;
  zoom_goal = zoom_rate = 1.0f;
  bone_flags = 0;
  return true;
}

void CBoneCamera::Attach(const Matrix44* source_matrix, float ease_rate, float ease_limit, bool flip,
                         const Matrix44& starting_view) {
  SetMatrix(starting_view);
  source = source_matrix;
  rate = ease_rate;
  limit = ease_limit;
  bone_flags = flip ? kFlip : 0;
  ease_time = 0.0f;
}

void CBoneCamera::SetZoomBlend(float goal, float start, float time) {
  zoom = start;
  zoom_goal = goal;
  if (time > 1e-6f) {
    // The rate is signed: from 1 to 2 in 0.5 seconds gives 2 per second, from 2 to 1 gives -2.
    zoom_rate = (goal - start) / time;
  } else {
    zoom = goal;
  }
}

Matrix44 CBoneCamera::SourceView() const {
  Matrix44 view = *source;
  // With an identity source the flip gives forward (0, 0, -1), up (0, 1, 0) and side (1, 0, 0);
  // the position row is kept.
  if (bone_flags & kFlip) {
    const Vector3 side = MatrixRow(*source, 0);
    const Vector3 up = MatrixRow(*source, 1);
    const Vector3 back = MatrixRow(*source, 2);
    SetMatrixRow(view, 0, {-back.x, -back.y, -back.z}, 0.0f);
    SetMatrixRow(view, 1, up, 0.0f);
    SetMatrixRow(view, 2, side, 0.0f);
    SetMatrixRow(view, 3, MatrixRow(*source, 3), 1.0f);
  }
  return view;
}

void CBoneCamera::Update(float dt) {
  if (!IsActive() || source == nullptr) return;
  ease_time += rate * dt;
  if (ease_time > limit) {
    ease_time = limit;
    world = SourceView();
  } else if (ease_time > 1e-6f) {
    // The share applies to the gap left from the current view, not from the starting view. With
    // rate 1 and steps of 0.1, the third update has ease time 0.3 and closes 0.03 of the gap.
    const float f = ease_time * dt;
    const Matrix44 target = SourceView();
    if (f >= 0.999999f) {
      world = target;
    } else {
      Quaternion from, to, blended;
      QuaternionFromMatrix(&from, &world);
      QuaternionFromMatrix(&to, &target);
      QuaternionSlerp(&blended, &to, &from, f);
      QuatNormalize(&blended);
      const float keep = 1.0f - f;
      const Vector4 position{world.m[12] * keep + target.m[12] * f, world.m[13] * keep + target.m[13] * f,
                             world.m[14] * keep + target.m[14] * f, 1.0f};
      MatrixFromQuaternion(&world, &blended, &position);
    }
  }
  const float step = dt * zoom_rate;
  if (std::fabs(step) > 1e-6f) {
    // A step longer than the distance left lands on the goal instead of passing it: at 1.9 with
    // goal 2, a step of 0.2 gives 2.
    if (std::fabs(step) > std::fabs(zoom_goal - zoom)) {
      zoom = zoom_goal;
    } else {
      zoom += step;
    }
  }
  // An unflipped source is copied whole, so its last element is forced to 1 here.
  world.m[15] = 1.0f;
}

void CBoneCamera::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteMatrix(world.m);
    stream.WriteBits(IsActive() ? 1 : 0, 1);
    stream.WriteFloat(zoom_goal);
    stream.WriteBits((bone_flags & kFlip) != 0 ? 1 : 0, 1);
    return;
  }
  if (pass != 5) return;
  stream.ReadMatrix(world.m);
  SetFlag(kActive, stream.ReadBits(1) != 0);
  zoom_goal = stream.ReadFloat();
  bone_flags = stream.ReadBits(1) != 0 ? kFlip : 0;
  // The current zoom is not in the stream, so a blend in progress ends at its goal.
  zoom = zoom_goal;
}

bool CBoneCamera::SharedValuesFinite() const {
  if (!std::isfinite(zoom_goal)) return false;
  for (float value : world.m)
    if (!std::isfinite(value)) return false;
  return true;
}
