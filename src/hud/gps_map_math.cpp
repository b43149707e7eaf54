/*
 * Turns world points into map coordinates, places icons on them, moves and smooths the view, and
 * builds the matrix that lays the map on the device's screen. Nothing here keeps state: results
 * are returned or written through the reference arguments. Map coordinates run from 0 to 1 across
 * the frame, with y growing downwards. Stick input only shifts a pan target within its limits, and
 * the spring step is what moves a current value towards a target.
 */
#include "hud/gps_map_math.h"
#include "hud/gps_map_draw.h"

#include <algorithm>
#include <cmath>

namespace {
// The sum is grouped as x plus y, then z; float addition is not associative, so regrouping can
// change the last bits.
float Dot(const Vector3& a, const Vector3& b) {
  const float xx = a.x * b.x;
  const float yy = a.y * b.y;
  const float zz = a.z * b.z;
  const float s = xx + yy;
  return s + zz;
}
// Back by the whole size at a fraction of 0 or less, by half between 0 and
// 1, not at all from 1 on.
float ChildOffset(float fraction, float size) {
  if (fraction <= 0.0f) return size;
  if (fraction < 1.0f) return size / 2.0f;
  return 0.0f;
}
}  // namespace

// With the default frame (centre 0, half extents 200, up = -z), the point (100, 0, -100) gives a =
// 0.5 and b = 0.5, hence map (0.75, 0.25). Points outside the frame fall outside 0 to 1 unclamped,
// and both half extents must be non-zero.
GPSMapPoint GPSWorldToMap(const GPSMapFrame& frame, const Vector3& point) {
  const Vector3 d{point.x - frame.centre.x, point.y - frame.centre.y, point.z - frame.centre.z};
  const float a = Dot(frame.right, d) / frame.half_extents.x;
  const float b = Dot(frame.up, d) / frame.half_extents.z;
  return GPSMapPoint{(a + 1.0f) / 2.0f, (1.0f - b) / 2.0f};
}

float GPSMapUnitScale(const GPSMapFrame& frame) {
  return frame.half_extents.x < frame.half_extents.z ? frame.half_extents.x : frame.half_extents.z;
}

// Returns the top-left corner. The centre flag wins when both flags of an axis are set; with
// neither, the point itself is that corner.
GPSMapPoint GPSPlaceOnPoint(GPSMapPoint point, float width, float height, uint32_t flags) {
  GPSMapPoint out = point;
  if ((flags & kGPSPlaceCentreX) != 0) out.x = point.x - width / 2.0f;
  else if ((flags & kGPSPlaceRight) != 0) out.x = point.x - width;
  if ((flags & kGPSPlaceCentreY) != 0) out.y = point.y - height / 2.0f;
  else if ((flags & kGPSPlaceBottom) != 0) out.y = point.y - height;
  return out;
}

GPSMapPoint GPSPlaceOnParent(GPSMapPoint parent, float parent_width, float parent_height, float fx, float fy,
                             float width, float height) {
  const float across = parent_width * fx;
  const float down = parent_height * fy;
  GPSMapPoint out{parent.x + across, parent.y + down};
  out.x = out.x - ChildOffset(fx, width);
  out.y = out.y - ChildOffset(fy, height);
  return out;
}

float GPSMagnification(float zoom) {
  const float span = (8.0f - 2.0f) * zoom;
  return 2.0f + span;
}

float GPSPanAxisMove(float stick) {
  // Written as a negated comparison so that a NaN stick also yields 0. Subtracting the dead band
  // below makes movement start from 0 instead of jumping at its edge.
  if (!(std::fabs(stick) > kGPSPanDeadBand)) return 0.0f;
  return stick >= 0.0f ? (stick - kGPSPanDeadBand) * 2.0f : (stick + kGPSPanDeadBand) * 2.0f;
}

void GPSClampPan(float& x, float& y) {
  x = std::clamp(x, kGPSPanMinX, kGPSPanMaxX);
  y = std::clamp(y, kGPSPanMinY, kGPSPanMaxY);
}

// The factor falls from 1 at zoom 0 to 0.5 at zoom 1, so a magnified map pans more slowly. A
// positive stick lowers the target, and the clamp runs even without stick input.
void GPSPanTarget(float zoom, float stick_x, float stick_y, float& target_x, float& target_y) {
  const float half_zoom = zoom * 0.5f;
  const float factor = 1.0f - half_zoom;
  const float dx = GPSPanAxisMove(stick_x);
  const float dy = GPSPanAxisMove(stick_y);
  if (dx != 0.0f) {
    const float step = factor * dx;
    target_x = target_x - step * kGPSPanStep;
  }
  if (dy != 0.0f) {
    const float step = factor * dy;
    target_y = target_y - step * kGPSPanStep;
  }
  GPSClampPan(target_x, target_y);
}

// A critically damped spring whose k approximates exp(-w * dt), so large steps still settle
// instead of blowing up. From value 0 and rate 0 towards 1 with w * dt = 1, c is 2.715 and the
// value becomes about 0.263. A dt of 0 changes nothing.
void GPSSpringStep(float& value, float target, float& rate, float w, float dt) {
  const float q = w * dt;
  const float q2 = q * q;
  const float q3 = q2 * q;
  const float a = 1.0f + q;
  const float b = a + 0.48f * q2;
  const float c = b + 0.235f * q3;
  const float k = 1.0f / c;
  const float offset = value - target;
  // Needs the old rate, so it must be computed before the rate is overwritten.
  const float t = (rate + w * offset) * dt;
  rate = (rate - w * t) * k;
  value = target + (offset + t) * k;
}

Matrix44 GPSScreenMatrix(const Vector3* nw, const Vector3* ne, const Vector3* se) {
  Matrix44 out{};
  for (int i = 0; i < 4; ++i) out.At(i, i) = 1.0f;
  if (nw == nullptr || ne == nullptr || se == nullptr) return out;
  const Vector3 across{ne->x - nw->x, ne->y - nw->y, ne->z - nw->z};
  const Vector3 side{se->x - ne->x, se->y - ne->y, se->z - ne->z};
  const float across2 = across.x * across.x + across.y * across.y + across.z * across.z;
  // Share of side that runs along across; the guard avoids dividing by zero when NW and NE
  // coincide.
  const float along = across2 > 0.0f ? (side.x * across.x + side.y * across.y + side.z * across.z) / across2 : 0.0f;
  Vector3 down{side.x - along * across.x, side.y - along * across.y, side.z - along * across.z};
  const float side_length = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
  const float down_length = std::sqrt(down.x * down.x + down.y * down.y + down.z * down.z);
  // Removing the lean shortens down, so its length is restored: across (2, 0, 0) and side (1, 3,
  // 0) give down (0, 3, 0), scaled to about (0, 3.162, 0). A zero down is left as it is.
  if (down_length > 0.0f) {
    const float k = side_length / down_length;
    down = Vector3{down.x * k, down.y * k, down.z * k};
  }
  // Not unit length: it is as long as across times down. Sprite points have y = 0, so this row
  // does not move them.
  const Vector3 normal{across.y * down.z - across.z * down.y, across.z * down.x - across.x * down.z,
                       across.x * down.y - across.y * down.x};
  const Vector3 rows[4] = {across, normal, down, *nw};
  for (int r = 0; r < 4; ++r) {
    out.At(r, 0) = rows[r].x;
    out.At(r, 1) = rows[r].y;
    out.At(r, 2) = rows[r].z;
    out.At(r, 3) = r == 3 ? 1.0f : 0.0f;
  }
  return out;
}
