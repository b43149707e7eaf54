#pragma once
// The GPS map's arithmetic, free of the scene and the HUD: the projection of
// a world point onto the map, the placement of an icon's box, the stick's
// pan step and its bounds, and the critically damped spring that zoom and
// pan follow. Everything is single precision, one operation at a time.
#include <cstdint>

#include "core/math/math_types.h"

// The map's frame in the world: the ground direction to the top of the map,
// the one to its right, the world point at its middle and the half extents
// (half width first, half height third, in world units).
struct GPSMapFrame {
  Vector3 up{0.0f, 0.0f, -1.0f};
  Vector3 right{1.0f, 0.0f, 0.0f};
  Vector3 centre{0.0f, 0.0f, 0.0f};
  Vector3 half_extents{200.0f, 0.0f, 200.0f};
};

// A map point: (0, 0) the top-left corner, (1, 1) the bottom-right.
struct GPSMapPoint {
  float x = 0.0f, y = 0.0f;
};

// The world point on the map; points outside the frame give values outside
// 0 to 1 (they are not clipped).
GPSMapPoint GPSWorldToMap(const GPSMapFrame& frame, const Vector3& point);
// World units to map units: the smaller half extent (the half height when
// both are equal).
float GPSMapUnitScale(const GPSMapFrame& frame);

// Placement flags of an icon on a world point: centred across (0x02) or
// right edge on the point (0x04), else the left edge; centred down (0x20) or
// bottom edge on the point (0x40), else the top edge.
inline constexpr uint32_t kGPSPlaceCentreX = 0x02;
inline constexpr uint32_t kGPSPlaceRight = 0x04;
inline constexpr uint32_t kGPSPlaceCentreY = 0x20;
inline constexpr uint32_t kGPSPlaceBottom = 0x40;

// The top-left corner of an icon of `width` by `height` map units put on
// the map point with the placement flags.
GPSMapPoint GPSPlaceOnPoint(GPSMapPoint point, float width, float height, uint32_t flags);
// The top-left corner of a child icon at the fractions (fx, fy) of its
// parent's box (corner `parent`, size `parent_width` by `parent_height`):
// a fraction of 0 or less moves the child its whole size back, one between
// 0 and 1 half its size, 1 or more keeps it.
GPSMapPoint GPSPlaceOnParent(GPSMapPoint parent, float parent_width, float parent_height, float fx, float fy,
                             float width, float height);

// The pan range of the target, across and down.
inline constexpr float kGPSPanMinX = -0.08f;
inline constexpr float kGPSPanMaxX = 0.08f;
inline constexpr float kGPSPanMinY = -0.08f;
inline constexpr float kGPSPanMaxY = 0.096f;
// The stick's dead band and the pan step of a full deflection.
inline constexpr float kGPSPanDeadBand = 0.5f;
inline constexpr float kGPSPanStep = 0.0066f;
// The spring stiffnesses, per second: pan, and zoom (2 / 0.65).
inline constexpr float kGPSPanStiffness = 8.0f;
inline constexpr float kGPSZoomStiffness = 3.0769231f;
// The magnification of the HUD view at a zoom: 2 + (8 - 2) x zoom.
float GPSMagnification(float zoom);

// How far a stick value moves its axis: 0 within the dead band, else the
// part beyond it rescaled to 0..1 with its sign.
float GPSPanAxisMove(float stick);
// One pan call on the target: each moving axis steps by its move times
// 0.0066 x (1 - zoom / 2) against the stick, then both are held to the range.
void GPSPanTarget(float zoom, float stick_x, float stick_y, float& target_x, float& target_y);
void GPSClampPan(float& x, float& y);

// One step of the critically damped spring: `value` and `rate` move
// towards `target` with stiffness `w` over `dt` seconds.
void GPSSpringStep(float& value, float target, float& rate, float w, float dt);
