#include "render/vorn_camera.h"

#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/math/vector_ops.h"
#include "render/renderer_view_state.h"

VornCamera::VornCamera() : world(*Mat4Identity()), frustum{}, projection(*GetNullMatrix()) {}

void VornCamera::SetProjection(float fieldOfView, float ratio, float nearDistance, float farDistance) {
  field_of_view = fieldOfView;
  aspect = ratio;
  near_plane = nearDistance;
  far_plane = farDistance;
  Mat4Perspective(&projection, fieldOfView, ratio, nearDistance, farDistance);
  const float c = projection.m[8];
  const float f = farDistance;
  const float n = nearDistance;
  const float fw = f / c, fh = f * ratio / c;
  const float nw = n / c, nh = n * ratio / c;
  const Vector4 eye{0.0f, 0.0f, 0.0f, 1.0f};
  // Far corners: left/right in z, top/bottom in y.
  const Vector4 far_lt{f, fh, -fw, 1.0f}, far_lb{f, -fh, -fw, 1.0f};
  const Vector4 far_rt{f, fh, fw, 1.0f}, far_rb{f, -fh, fw, 1.0f};
  const Vector4 near_lt{n, nh, -nw, 1.0f}, near_lb{n, -nh, -nw, 1.0f}, near_rt{n, nh, nw, 1.0f};
  PlaneFromPoints(&frustum[0], &far_lt, &far_lb, &eye);
  PlaneFromPoints(&frustum[1], &far_rb, &far_rt, &eye);
  PlaneFromPoints(&frustum[2], &far_rt, &far_lt, &eye);
  PlaneFromPoints(&frustum[3], &far_lb, &far_rb, &eye);
  PlaneFromPoints(&frustum[4], &far_lt, &far_rt, &far_lb);
  PlaneFromPoints(&frustum[5], &near_lt, &near_lb, &near_rt);
}

void VornCamera::UpdateView() const { world.Inverse(&CurrentRendererView().viewMatrix); }

void VornCamera::SetViewportFromCentre() {
  viewport[0] = static_cast<int32_t>(view_centre[0] - view_half_size[0]);
  viewport[1] = static_cast<int32_t>(view_centre[1] - view_half_size[1]);
  viewport[2] = static_cast<int32_t>(view_centre[0] + view_half_size[0]);
  viewport[3] = static_cast<int32_t>(view_centre[1] + view_half_size[1]);
}
