/*
 * Adds the shake to a copy of a camera's matrix, leaving the camera itself unchanged. Tick
 * advances the shared state by one step, fading the intensity and moving the offset, and Apply
 * reads that state to build a view. Retargeting and each jolt draw from the camera generator, so
 * the number of Apply calls can affect later draws.
 */
#include "cinematics/camera_shake.h"

#include <cmath>

#include "cinematics/camera.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_tuning.h"
#include "core/math/quaternion_ops.h"
#include "core/time/game_random.h"

namespace {
CRandom& Draws() { return CGameRandom::Get().Generator(CGameRandom::kCamera); }
// Uniform in [-1, 1).
float Signed() { return Draws().NextFloat() * 2.0f - 1.0f; }
}  // namespace

CCameraShake& CCameraShake::Get() {
  static CCameraShake shake;
  return shake;
}

void CCameraShake::Init() { *this = CCameraShake(); }

void CCameraShake::Raise(float amount) {
  const float raised = g_CameraTuning.shake_scale * amount;
  if (raised > intensity) intensity = raised;
}

void CCameraShake::Decay(float dt) {
  const CameraTuning& t = g_CameraTuning;
  if (t.shake_decay_time > 1e-6f) {
    // A shake from Raise(1) fades out in shake_decay_time; one from Raise(2) takes twice as long.
    intensity = intensity - t.shake_scale / t.shake_decay_time * dt;
    if (intensity < 0.0f) intensity = 0.0f;
  } else {
    intensity = 0.0f;
  }
}

void CCameraShake::Tick(float dt) {
  active = dt > 0.0f ? 1 : 0;
  Decay(dt);
  Update(dt);
}

void CCameraShake::Update(float dt) {
  const CameraTuning& t = g_CameraTuning;
  timer = timer - dt;
  if (timer < 0.0f) {
    const float x = Signed();
    const float y = Signed();
    const float z = Signed();
    target = Vector3{x, y, z} * t.shake_amplitude;
    // Adding to the negative timer carries the overshoot into the next interval; if the step
    // outran that too, the clamp drops the rest.
    timer = timer + (t.shake_retarget_minimum +
                     Draws().NextFloat() * (t.shake_retarget_maximum - t.shake_retarget_minimum));
    if (timer < 0.0f) timer = 0.0f;
  }
  velocity = velocity + (target - offset - velocity * t.shake_damping) * dt;
  offset = offset + velocity * dt;
}

void CCameraShake::Apply(const CCamera& camera, Matrix44* out) {
  *out = camera.world;
  if ((camera.flags & CCamera::kShakeEnabled) == 0) return;
  const Vector3 eye = MatrixEye(*out) + offset * camera.shake_scale;
  SetMatrixRow(*out, 3, eye, 1.0f);
  // After a zero step the offset still applies, but no jolt is made and no random number is used
  // here.
  if (!active) return;
  // The camera's roll widens the jolt even at zero intensity; the turn is drawn between minus and
  // plus this angle.
  const float angle = camera.roll + intensity;
  if (!(std::fabs(angle) > 1e-6f)) return;
  const float ax = Signed();
  const float ay = Signed();
  const float az = Signed();
  const Vector3 axis = Unit3(Vector3{ax, ay, az});
  const float s = Signed();
  const float half = s * angle * 0.5f;
  const float sh = std::sin(half);
  const Quaternion jolt{axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half)};
  Quaternion q;
  QuaternionFromMatrix(&q, out);
  QuaternionMultiply(&q, jolt);
  const Vector4 position{eye.x, eye.y, eye.z, 1.0f};
  MatrixFromQuaternion(out, &q, &position);
}
