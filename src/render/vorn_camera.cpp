/*
 * Keeps a camera's viewport, projection and frustum in step. SetProjection and SetZoom store their
 * values and pass the current rectangle to SetViewport, which clips it, derives centre and half
 * size and has UpdateProjection rebuild the scales, matrix, corners and view-space planes.
 * UpdateView carries the far corners into world space, so it must run after a change of projection
 * or of the camera's frame for the world-space data to follow. A count of live cameras is shared
 * by all instances.
 */
#include "render/vorn_camera.h"

#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/math/vector_ops.h"

namespace {

int32_t g_liveCameras = 0;

}  // namespace

// The order of the points decides which way the normal faces. Dividing w along with the normal
// makes it a distance; points on one line give a zero normal, which is left undivided.
void NormalisedPlane(Plane* out, const Vector4& a, const Vector4& b, const Vector4& c) {
  PlaneFromPoints(out, &a, &b, &c);
  const float length = std::sqrt(out->x * out->x + out->y * out->y + out->z * out->z);
  if (length > 0.0f) {
    out->x = out->x / length;
    out->y = out->y / length;
    out->z = out->z / length;
    out->w = out->w / length;
  }
}

VornCamera::VornCamera(uint32_t width, uint32_t height) {
  SetName("camera");
  // Bounds are inclusive pixel positions, so a width of 640 ends at 639.
  screen_bounds[2] = static_cast<int32_t>(width) - 1;
  screen_bounds[3] = static_cast<int32_t>(height) - 1;
  for (int i = 0; i < 4; ++i) viewport[i] = screen_bounds[i];
  // Comes to 1 for a 4:3 size such as 640 x 480; a height of 0 gives 0 instead of a division by
  // zero.
  pixel_aspect = height != 0 ? static_cast<float>(width) * 0.75f / static_cast<float>(height) : 0.0f;
  view_centre[0] = static_cast<float>(screen_bounds[0] + screen_bounds[2] + 1) * 0.5f;
  view_centre[1] = static_cast<float>(screen_bounds[1] + screen_bounds[3] + 1) * 0.5f;
  // The 0.01 lets centre plus or minus half size truncate back to the inclusive edges. For pixels
  // 0 to 639 the centre is 320 and the half size 319.99, giving 0.01 and 639.99, hence 0 and 639;
  // a full 320 would give 640.
  view_half_size[0] = static_cast<float>(screen_bounds[2] - screen_bounds[0] + 1) * 0.5f - 0.01f;
  view_half_size[1] = static_cast<float>(screen_bounds[3] - screen_bounds[1] + 1) * 0.5f - 0.01f;
  ++g_liveCameras;
}

VornCamera::VornCamera(const VornCamera& other)
    : VornObject(other),
      field_of_view(other.field_of_view),
      x_scale(other.x_scale),
      y_scale(other.y_scale),
      depth_scale(other.depth_scale),
      depth_offset(other.depth_offset),
      near_plane(other.near_plane),
      far_plane(other.far_plane),
      zoom(other.zoom),
      eye(other.eye),
      frustum_box{other.frustum_box[0], other.frustum_box[1]},
      pixel_aspect(other.pixel_aspect),
      flag(other.flag),
      guard_band_on(other.guard_band_on),
      guard_band_width(other.guard_band_width),
      guard_band_height(other.guard_band_height) {
  for (int i = 0; i < 4; ++i) {
    screen_bounds[i] = other.screen_bounds[i];
    viewport[i] = other.viewport[i];
    world_far_corners[i] = other.world_far_corners[i];
    near_corners[i] = other.near_corners[i];
    far_corners[i] = other.far_corners[i];
  }
  for (int i = 0; i < 2; ++i) {
    view_half_size[i] = other.view_half_size[i];
    view_centre[i] = other.view_centre[i];
  }
  for (int i = 0; i < 6; ++i) {
    frustum[i] = other.frustum[i];
    world_frustum[i] = other.world_frustum[i];
    guard_band[i] = other.guard_band[i];
  }
  // The copy is counted as well, because its destructor will take one off.
  ++g_liveCameras;
}

VornCamera::~VornCamera() { --g_liveCameras; }

bool VornCamera::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t x0 = left > screen_bounds[0] ? left : screen_bounds[0];
  const int32_t y0 = top > screen_bounds[1] ? top : screen_bounds[1];
  const int32_t x1 = right < screen_bounds[2] ? right : screen_bounds[2];
  const int32_t y1 = bottom < screen_bounds[3] ? bottom : screen_bounds[3];
  // Nothing has been stored yet, so a rectangle wholly off the screen leaves the camera as it was.
  // Equal edges are valid and mean one pixel.
  if (x0 > x1 || y0 > y1) return false;
  const int32_t clipped[4] = {x0, y0, x1, y1};
  // Called with the clipped rectangle while the viewport member still holds the previous one.
  OnViewport(clipped);
  for (int i = 0; i < 4; ++i) viewport[i] = clipped[i];
  view_centre[0] = static_cast<float>(x0 + x1 + 1) * 0.5f;
  view_centre[1] = static_cast<float>(y0 + y1 + 1) * 0.5f;
  view_half_size[0] = static_cast<float>(x1 - x0 + 1) * 0.5f - 0.01f;
  view_half_size[1] = static_cast<float>(y1 - y0 + 1) * 0.5f - 0.01f;
  UpdateProjection();
  return true;
}

// Needs near and far distances that differ and a zoom other than 0, since both end up in divisors.
// The angle is in radians, and the negated comparison also catches a NaN.
void VornCamera::UpdateProjection() {
  // A field of view of 0 (or less) would give endless scales: it opens to
  // the smallest angle the planes stay sound at.
  if (!(field_of_view >= kMinimumFieldOfView)) field_of_view = kMinimumFieldOfView;
  const float half = field_of_view / 2.0f;
  // The cotangent of the half angle: 90 degrees gives 1, so the horizontal scale is then the zoom
  // itself.
  const float c = std::cos(half) / std::sin(half);
  x_scale = c * zoom;
  y_scale = GetAspectRatio() * zoom * c;
  // Maps near to 0 and far to 1 after the division by depth. With near 1 and far 100 the scale is
  // about 1.0101 and the offset -1.0101; depth 100 gives (101.01 - 1.01) / 100 = 1.
  depth_scale = far_plane / (far_plane - near_plane);
  depth_offset = -(depth_scale * near_plane);

  // On the engine's base matrix (all 0), mapping camera space (x forward)
  // to the device's.
  Matrix44 projection = *GetNullMatrix();
  // Rows are the camera axes: forward feeds device z and w, up feeds y and right feeds x. The 1 in
  // the last column makes w the depth to divide by.
  projection.At(0, 2) = depth_scale;
  projection.At(0, 3) = 1.0f;
  projection.At(1, 1) = y_scale;
  projection.At(2, 0) = x_scale;
  projection.At(3, 2) = depth_offset;
  SetProjectionMatrix(projection);

  const float n = near_plane, f = far_plane;
  // At depth n the view reaches n / x_scale sideways and n / y_scale up and down. Corners run
  // bottom left, bottom right, top right, top left, an order the planes below depend on.
  near_corners[0] = Vector4{n, -n / y_scale, -n / x_scale, 1.0f};
  near_corners[1] = Vector4{n, -n / y_scale, n / x_scale, 1.0f};
  near_corners[2] = Vector4{n, n / y_scale, n / x_scale, 1.0f};
  near_corners[3] = Vector4{n, n / y_scale, -n / x_scale, 1.0f};
  far_corners[0] = Vector4{f, -f / y_scale, -f / x_scale, 1.0f};
  far_corners[1] = Vector4{f, -f / y_scale, f / x_scale, 1.0f};
  far_corners[2] = Vector4{f, f / y_scale, f / x_scale, 1.0f};
  far_corners[3] = Vector4{f, f / y_scale, -f / x_scale, 1.0f};

  const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  const Vector4* far = far_corners;
  const Vector4* near = near_corners;
  // The four side planes pass through the eye. Near takes its corners in the opposite turn to far,
  // so that the two normals face each other.
  NormalisedPlane(&frustum[0], far[3], far[0], origin);     // left
  NormalisedPlane(&frustum[1], far[1], far[2], origin);     // right
  NormalisedPlane(&frustum[2], far[2], far[3], origin);     // top
  NormalisedPlane(&frustum[3], far[0], far[1], origin);     // bottom
  NormalisedPlane(&frustum[4], far[3], far[2], far[0]);     // far
  NormalisedPlane(&frustum[5], near[3], near[0], near[2]);  // near
}

void VornCamera::SetProjection(float fieldOfView, float nearDistance, float farDistance, float zoomFactor) {
  field_of_view = fieldOfView;
  near_plane = nearDistance;
  far_plane = farDistance;
  zoom = zoomFactor;
  // Feeds the current viewport back in, its edges recovered by truncation, so that the projection
  // is rebuilt for an unchanged rectangle.
  SetViewport(static_cast<int32_t>(view_centre[0] - view_half_size[0]),
              static_cast<int32_t>(view_centre[1] - view_half_size[1]),
              static_cast<int32_t>(view_centre[0] + view_half_size[0]),
              static_cast<int32_t>(view_centre[1] + view_half_size[1]));
}

void VornCamera::SetZoom(float zoomFactor) {
  // A zoom of 2 doubles both scales and so halves the width and height seen at any depth.
  zoom = zoomFactor;
  SetViewport(static_cast<int32_t>(view_centre[0] - view_half_size[0]),
              static_cast<int32_t>(view_centre[1] - view_half_size[1]),
              static_cast<int32_t>(view_centre[0] + view_half_size[0]),
              static_cast<int32_t>(view_centre[1] + view_half_size[1]));
}

void VornCamera::UpdateView() {
  // Comes first, because the eye, the far corners and the view matrix are all read from the world
  // matrix.
  UpdateWorldMatrix(true);
  eye = Vector4{world.m[12], world.m[13], world.m[14], 1.0f};
  for (int i = 0; i < 4; ++i) Mat4TransformPoint4(&world_far_corners[i], &world, &far_corners[i]);
  Matrix44 view;
  world.Inverse(&view);
  SetViewMatrix(view);
  // The eye and the four far corners span the whole view pyramid, so their bounds enclose it; the
  // part in front of the near plane is included.
  Vector3 lo{eye.x, eye.y, eye.z};
  Vector3 hi = lo;
  for (const Vector4& p : world_far_corners) {
    lo.x = p.x < lo.x ? p.x : lo.x;
    lo.y = p.y < lo.y ? p.y : lo.y;
    lo.z = p.z < lo.z ? p.z : lo.z;
    hi.x = p.x > hi.x ? p.x : hi.x;
    hi.y = p.y > hi.y ? p.y : hi.y;
    hi.z = p.z > hi.z ? p.z : hi.z;
  }
  frustum_box[0] = lo;
  frustum_box[1] = hi;
}

int32_t VornCamera::LiveCount() { return g_liveCameras; }
