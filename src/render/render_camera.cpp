/*
 * Ties a camera node to the renderer and the graphics device. Matrices are read from and written
 * to the renderer, and the viewport goes to the base class first and then to the device.
 * Projection updates also rebuild six guard-band planes from a frustum widened in proportion to
 * the viewport, using the scales and sizes that the base class holds.
 */
#include "render/render_camera.h"

#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/math/vector_ops.h"
#include "platform/graphics/graphics_device.h"
#include "render/renderer.h"

namespace {

// Bottom left, bottom right, top right, top left at depth d, reaching h to
// either side and v up and down.
void Corners(Vector4 out[4], float d, float h, float v) {
  // Camera space here has depth along x, up along y and right along z.
  out[0] = Vector4{d, -v, -h, 1.0f};
  out[1] = Vector4{d, -v, h, 1.0f};
  out[2] = Vector4{d, v, h, 1.0f};
  out[3] = Vector4{d, v, -h, 1.0f};
}

}  // namespace

CRenderCamera::CRenderCamera(uint32_t width, uint32_t height, float fieldOfView, float nearDistance,
                             float farDistance, float zoomFactor)
    : VornCamera(width, height) {
  VornCamera::SetProjection(fieldOfView, nearDistance, farDistance, zoomFactor);
  UpdateView();
  EnableGuardBand();
}

CRenderCamera::CRenderCamera(const CRenderCamera& other) : VornCamera(other) {
  VornCamera::SetProjection(other.field_of_view, other.near_plane, other.far_plane, other.zoom);
  UpdateView();
  EnableGuardBand();
}

VornUnknown* CRenderCamera::Clone() const { return VornNew<CRenderCamera>(*this); }

const Matrix44* CRenderCamera::GetViewMatrix() const {
  const CRenderer* renderer = GetRenderer();
  // Without a renderer the camera reports the identity, so callers always get a valid pointer.
  return renderer ? &renderer->ViewMatrix44() : Mat4Identity();
}

const Matrix44* CRenderCamera::GetProjectionMatrix() const {
  const CRenderer* renderer = GetRenderer();
  return renderer ? &renderer->ProjectionMatrix44() : Mat4Identity();
}

float CRenderCamera::GetAspectRatio() const {
  CRenderer* renderer = GetRenderer();
  return renderer ? renderer->DisplayAspectRatio()
                  : CRenderer::AspectRatioOf(platform::GraphicsDevice().GetVideoMode());
}

bool CRenderCamera::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The half size and centre below are read after this call, and a refusal leaves the device
  // viewport as it was.
  if (!VornCamera::SetViewport(left, top, right, bottom)) return false;
  const float hw = view_half_size[0], hh = view_half_size[1];
  const auto x = static_cast<uint32_t>(view_centre[0] - hw);
  const auto y = static_cast<uint32_t>(view_centre[1] - hh);
  // This is 1 + 2 * hw, cut to a whole number: a half size of 319.5 gives a width of 640.
  const auto w = static_cast<uint32_t>(1.0f - -2.0f * hw);
  const auto h = static_cast<uint32_t>(1.0f - -2.0f * hh);
  platform::GraphicsDevice().SetViewport(x, y, w, h, 0.0f, 1.0f);
  return true;
}

void CRenderCamera::UpdateProjection() {
  VornCamera::UpdateProjection();
  // With the band off, the planes keep their earlier values.
  if (!guard_band_on) return;
  // The factor by which the view widens: 4096 over a half width of 320 gives 12.8.
  const float rx = std::fabs(guard_band_width / view_half_size[0]);
  const float ry = std::fabs(guard_band_height / view_half_size[1]);
  const float n = near_plane, f = far_plane;
  Vector4 nearCorners[4];
  Vector4 farCorners[4];
  Corners(nearCorners, n, n * rx / x_scale, n * ry / y_scale);
  Corners(farCorners, f, f * rx / x_scale, f * ry / y_scale);
  const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // The four side planes (left, right, top, bottom) pass through the camera's origin, where the
  // frustum's edges meet. The order of the three points sets which way a normal faces, so swapping
  // two of them would turn the plane round.
  NormalisedPlane(&guard_band[0], farCorners[3], farCorners[0], origin);
  NormalisedPlane(&guard_band[1], farCorners[1], farCorners[2], origin);
  NormalisedPlane(&guard_band[2], farCorners[2], farCorners[3], origin);
  NormalisedPlane(&guard_band[3], farCorners[0], farCorners[1], origin);
  // The far plane and then the near one; their corners run in opposite orders, so the two normals
  // face opposite ways.
  NormalisedPlane(&guard_band[4], farCorners[3], farCorners[2], farCorners[0]);
  NormalisedPlane(&guard_band[5], nearCorners[3], nearCorners[0], nearCorners[2]);
}

void CRenderCamera::SetViewMatrix(const Matrix44& view) {
  // Without a renderer the matrix is dropped, since the camera keeps no copy here.
  if (CRenderer* renderer = GetRenderer()) renderer->SetViewMatrix(view);
}

void CRenderCamera::SetProjectionMatrix(const Matrix44& projection) {
  if (CRenderer* renderer = GetRenderer()) renderer->SetProjectionMatrix(projection);
}

void CRenderCamera::SetProjection(float fieldOfView, float nearDistance, float farDistance) {
  // The qualified call reaches the base's four-value form, and passing the current zoom keeps it
  // unchanged.
  VornCamera::SetProjection(fieldOfView, nearDistance, farDistance, zoom);
  UpdateView();
  EnableGuardBand();
}

// Sets only the switch and the sizes; the planes themselves are computed in UpdateProjection.
void CRenderCamera::EnableGuardBand() {
  guard_band_on = 1;
  guard_band_width = kGuardBandSize;
  guard_band_height = kGuardBandSize;
}
