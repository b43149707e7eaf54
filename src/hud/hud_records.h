#pragma once
// The HUD's small geometric routines: smoothing, 2-D vectors and
// transforms, and mapping from a reference layout to the screen.
#include <cstdint>

#include "core/math/math_types.h"

struct HUDVector2 {
  float x = 0.0f, y = 0.0f;
};

// A 2-D transform: the 2x2 part by rows and the translation.
struct HUDTransform2D {
  float m[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
  float t[2] = {0.0f, 0.0f};
};

// Critically damped smoothing from `current` towards `target` over
// `smooth_time`; the velocity is carried between calls.
Vector3 SmoothDamp(const Vector3& target, Vector3* velocity, const Vector3& current, float smooth_time,
                   float elapsed);
HUDVector2 ScaleToLength2D(const HUDVector2& v, float length);
HUDVector2 Normalize2D(const HUDVector2& v);
// A point of a reference layout on the screen.
HUDVector2 MapToScreen(const HUDVector2& point, float reference_width, float reference_height);
// a's 2x2 part times b's, a's translation through b's 2x2 part plus b's.
HUDTransform2D Multiply2D(const HUDTransform2D& a, const HUDTransform2D& b);
// The transform turned by the angle: times [cos, sin; -sin, cos].
HUDTransform2D Rotate2D(const HUDTransform2D& transform, float angle);
HUDVector2 TransformPoint2D(const HUDTransform2D& transform, const HUDVector2& point);
// The pitch of a direction: atan2(y, length of (x, z)).
float PitchOfDirection(const Vector3& direction);
