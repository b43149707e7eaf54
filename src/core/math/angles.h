#pragma once
// Headings in the ground plane and differences and blends of angles.
// Angles are radians; a yaw of theta turns +x to (cos, 0, -sin), so the
// heading of a direction is -atan2(z, x), wrapped into [0, 2 pi).
#include "core/math/math_types.h"

// Thin wrappers over the runtime library (single precision).
float Atan2f(float y, float x);
float Acosf(float x);
float Asinf(float x);
float Sinf(float x);
float Cosf(float x);

// h - floor(h * 0.15915494) * 2 pi: [0, 2 pi) apart from rounding.
float WrapHeading(float heading);
// The yaw that turns +x onto v's horizontal direction, in [0, 2 pi).
float DirectionHeading(const Vector4* v);
// The turn from a's heading to b's, in [0, 2 pi).
float VectorHeading(const Vector4* a, const Vector4* b);
// The turn from b's heading to a's, in [0, 2 pi).
float VectorHeadingReverse(const Vector4* a, const Vector4* b);
// b - a wrapped into [-pi, pi]; exactly +-pi stays as it is.
float AngleDifference(float a, float b);
// One angle wrapped into [-pi, pi]: above pi it becomes
// fmod(h + pi, 2 pi) - pi, below -pi fmod(h - pi, 2 pi) + pi.
float WrapAngle(float angle);
// The angle a fraction t of the way from a to b along the shorter way, for
// angles measured in a unit whose full turn is `fullTurn` (2 pi for radians).
// The result lies in (-fullTurn, fullTurn].
float AngleSlerp(float a, float b, float fullTurn, float t);
