/*
 * Animates small scene models for the HUD and draws them tinted. Update advances alpha, position,
 * scale, spin and orientation by one frame and builds the transform from them; Draw then writes
 * that transform into the model and renders it, so without an Update a draw shows the last built
 * pose. The base part holds the model reference, tint and flags, and the derived part adds the
 * animation state.
 */
#include "hud/world_marker.h"

#include <algorithm>
#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "render/renderer.h"
#include "render/scene_node.h"

uint32_t ColourToARGB(float r, float g, float b, float a) {
  // The product is cut toward zero and masked, not clamped: 0.5 gives 127, while 2.0 gives 510,
  // which wraps to 254. Callers keep the channels within 0 to 1.
  auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void OrientationFromAngles(Quaternion* out, float a, float b, float c) {
  // With b and c at 0 just x and w remain: a quarter turn in a gives (0.707, 0, 0, 0.707).
  const float s1 = std::sin(a * 0.5f), c1 = std::cos(a * 0.5f);
  const float s2 = std::sin(b * 0.5f), c2 = std::cos(b * 0.5f);
  const float s3 = std::sin(c * 0.5f), c3 = std::cos(c * 0.5f);
  out->x = c1 * s2 * s3 + s1 * c2 * c3;
  out->y = c1 * c2 * s3 + s1 * s2 * c3;
  out->z = c1 * s2 * c3 - s1 * c2 * s3;
  out->w = c1 * c2 * c3 - s1 * s2 * s3;
}

CWorldMarkerBase::~CWorldMarkerBase() { ResetBase(); }

// It is not virtual, so the destructor can rely on it to give back the model reference whatever a
// subclass overrides.
void CWorldMarkerBase::ResetBase() {
  transform = *Mat4Identity();
  if (model != nullptr) model->Release();
  model = nullptr;
  alpha = 1.0f;
  flags = 0;
  for (float& c : colour) c = 1.0f;
}

void CWorldMarkerBase::Reset() { ResetBase(); }

void CWorldMarkerBase::SetAlpha(float value) { alpha = std::clamp(value, 0.0f, 1.0f); }

void CWorldMarkerBase::SetModel(VornObject* object) {
  // The new reference is taken before the old one goes, so setting the model already held cannot
  // drop its last reference.
  if (object != nullptr) object->AddRef();
  if (model != nullptr) model->Release();
  model = object;
}

bool CWorldMarkerBase::Visible() const {
  return model != nullptr && (flags & kHidden) == 0 && colour[3] * alpha >= kLeastAlpha;
}

bool CWorldMarkerBase::Draw(float) {
  if (!Visible()) return false;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  // The tint belongs to the renderer, not the marker, so it is put back after the draw; otherwise
  // later draws would inherit this marker's colour.
  const uint32_t saved = renderer->TintColour();
  renderer->SetTintColour(ColourToARGB(colour[0], colour[1], colour[2], colour[3] * alpha));
  model->Local() = transform;
  model->UpdateWorldMatrix(true);
  model->Render(4);
  renderer->SetTintColour(saved);
  return true;
}

CWorldMarker::CWorldMarker() { ResetBase(); }

CWorldMarker::~CWorldMarker() { ResetAnimation(); }

void CWorldMarker::ResetAnimation() {
  fade_rate = 4.0f;
  target_alpha = 1.0f;
  turn_rate = 5.0f;
  target_orientation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
  scale_rate = 4.0f;
  target_scale = 1.0f;
  further_rate = 10.0f;
  slow_damping = 25.0f;
  fast_damping = 100.0f;
  rest_position = spin_axis = position = velocity = Vector3{0.0f, 0.0f, 0.0f};
  spin_speed = spin_angle = 0.0f;
  orientation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
  scale = 1.0f;
  base_scale = Vector3{1.0f, 1.0f, 1.0f};
}

void CWorldMarker::Reset() {
  ResetBase();
  ResetAnimation();
}

void CWorldMarker::SetAlpha(float value) {
  CWorldMarkerBase::SetAlpha(value);
  // The target takes the clamped value, so the next Update starts no fade back to an older target.
  target_alpha = alpha;
}

void CWorldMarker::SetPosition(float x, float y, float z) {
  position = rest_position = Vector3{x, y, z};
  velocity = Vector3{0.0f, 0.0f, 0.0f};
}

void CWorldMarker::SetSpin(float x, float y, float z, float speed) {
  const float length2 = x * x + y * y + z * z;
  if (length2 < 1.0000001e-6f) return;
  const float inv = 1.0f / std::sqrt(length2);
  spin_axis = Vector3{x * inv, y * inv, z * inv};
  spin_speed = speed;
}

void CWorldMarker::Update(float t) {
  // The floor keeps a zero or negative rate from stalling or reversing the easing.
  for (float* rate : {&fade_rate, &scale_rate, &further_rate, &slow_damping, &fast_damping})
    *rate = std::max(*rate, 0.0001f);
  target_alpha = std::clamp(target_alpha, 0.0f, 1.0f);
  // Alpha.
  const float d = target_alpha - alpha;
  const float step = t * fade_rate;
  // Landing exactly on the target avoids swinging around it: at rate 4 and 0.1 s the step is 0.4,
  // so 0 to 1 goes 0.4, 0.8, 1.
  if (std::fabs(d) <= step) alpha = target_alpha;
  else alpha = std::clamp(alpha + (d > 0.0f ? step : -step), 0.0f, 1.0f);
  // Motion: the velocity is damped, then carries the position.
  if (t >= 0.0001f) {
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const float fast = fast_damping * t;
    // The speed lost per frame depends on the speed itself. With the default dampings and 0.1 s, a
    // speed of 20 loses 10, while 8 is below 10 and loses 2.5. A speed no greater than the loss
    // stops dead, which also keeps a zero speed out of the division.
    const float allowed = speed < fast ? slow_damping * t : fast;
    if (speed > allowed) {
      const float k = (speed - allowed) / speed;
      velocity = Vector3{velocity.x * k, velocity.y * k, velocity.z * k};
    } else {
      velocity = Vector3{0.0f, 0.0f, 0.0f};
    }
    position = Vector3{position.x + velocity.x * t, position.y + velocity.y * t, position.z + velocity.z * t};
  }
  // Scale.
  const float ds = target_scale - scale;
  const float scale_step = scale_rate * t;
  scale = std::fabs(ds) <= scale_step ? target_scale : scale + (ds > 0.0f ? scale_step : -scale_step);
  // The transform is rebuilt from identity each time, in the order scale, spin, orientation,
  // position; the position is written last so that the rotations do not move it.
  transform = *Mat4Identity();
  transform.m[0] = base_scale.x * scale;
  transform.m[5] = base_scale.y * scale;
  transform.m[10] = base_scale.z * scale;
  // Spin.
  if (spin_axis.x * spin_axis.x + spin_axis.y * spin_axis.y + spin_axis.z * spin_axis.z > 0.80999994f) {
    spin_angle += spin_speed * t;
    // Wraps the angle into 0 to 2 pi, for negative speeds too: 7.0 becomes about 0.717 and -1.0
    // about 5.283. This keeps the angle from growing until it loses precision.
    spin_angle = spin_angle - std::floor(spin_angle * 0.15915494f) * 6.2831855f;
    const float s = std::sin(spin_angle * 0.5f);
    const Quaternion spin{spin_axis.x * s, spin_axis.y * s, spin_axis.z * s, std::cos(spin_angle * 0.5f)};
    Matrix44 rotation, product;
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    MatrixFromQuaternion(&rotation, &spin, &origin);
    MatrixMultiply(&product, &transform, &rotation);
    transform = product;
  }
  // Orientation.
  const float u = std::clamp(turn_rate * t, 0.0f, 1.0f);
  Quaternion turned;
  QuaternionSlerp(&turned, &target_orientation, &orientation, u);
  orientation = turned;
  Matrix44 rotation, product;
  const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  MatrixFromQuaternion(&rotation, &orientation, &origin);
  MatrixMultiply(&product, &transform, &rotation);
  transform = product;
  transform.m[12] = position.x;
  transform.m[13] = position.y;
  transform.m[14] = position.z;
  transform.m[15] = 1.0f;
}
