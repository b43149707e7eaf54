/*
 * Holds the reset, state copy and heading code shared by the camera controllers; both resets set
 * the base values before OnReset, so a controller can override them there.
 */
#include "cinematics/camera.h"

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "core/math/matrix_ops.h"

void CCamera::ResetBase() {
  world = *Mat4Identity();
  roll = 0.0f;
  shake_scale = 0.0f;
  zoom = 1.0f;
  flags = static_cast<uint8_t>((flags | kActive | kShakeEnabled) & ~kZoomed);
}

bool CCamera::Reset() {
  ResetBase();
  OnReset();
  return true;
}

bool CCamera::Clear() {
  ResetBase();
  return OnReset();
}

void CCamera::CopyState(const CCamera& source) {
  world = source.world;
  roll = source.roll;
  shake_scale = source.shake_scale;
  zoom = source.zoom;
  const uint8_t copied = kZoomed | kShakeEnabled;
  flags = static_cast<uint8_t>((flags & ~copied) | (source.flags & copied));
}

void CCamera::SetHeadingToward(const Vector3& direction, float extra) {
  // Heading 0 points along +x and a quarter turn along +z.
  SetHeading(std::atan2(direction.z, direction.x) + extra);
}
