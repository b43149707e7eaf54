#pragma once
// The renderer's camera: a camera node whose view and projection matrices are
// the renderer's, whose aspect ratio is the display's, whose viewport is
// programmed into the device, and which adds the guard band, a frustum
// widened to a guard-band size in pixels for the clipping code. The renderer
// makes every camera (CRenderer::CreateCamera).
#include <cstdint>

#include "render/vorn_camera.h"

class CRenderCamera : public VornCamera {
 public:
  static constexpr float kGuardBandSize = 4096.0f;

  // A camera over a screen of width x height pixels: the projection set to
  // the four values (field of view, near, far, zoom), the view updated, the
  // guard band on.
  CRenderCamera(uint32_t width, uint32_t height, float fieldOfView, float nearDistance, float farDistance,
                float zoomFactor);
  // The camera node copied; the projection set again from the source's four
  // values, the view updated, the guard band on.
  CRenderCamera(const CRenderCamera& other);

  VornUnknown* Clone() const override;

  const Matrix44* GetViewMatrix() const override;
  const Matrix44* GetProjectionMatrix() const override;
  // 16/9 when the display is set to widescreen, else 4/3: the renderer reads
  // the video mode once.
  float GetAspectRatio() const override;
  // The camera node's viewport, then the device viewport over it (depth 0 to
  // 1).
  bool SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  // The camera node's projection, then the guard-band planes when the guard
  // band is on.
  void UpdateProjection() override;
  // Forward to the renderer, which keeps them and their product.
  void SetViewMatrix(const Matrix44& view) override;
  void SetProjectionMatrix(const Matrix44& projection) override;

  using VornCamera::SetProjection;
  // Field of view, near and far (the zoom stays), the view updated, the
  // guard band on.
  void SetProjection(float fieldOfView, float nearDistance, float farDistance);
  // The guard band on, 4096 x 4096 pixels.
  void EnableGuardBand();
};
