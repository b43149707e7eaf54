#pragma once
// The scene-graph camera as the visibility tests and the screen projection
// use it: its world matrix (row 0 forward, row 1 up, row 2 right, row 3 the
// eye), its six frustum planes in its own view space and its projection.
#include "core/math/math_types.h"

class VornCamera {
 public:
  VornCamera();
  virtual ~VornCamera() = default;
  VornCamera(const VornCamera&) = default;
  VornCamera& operator=(const VornCamera&) = default;

  // The projection query: the camera's projection matrix.
  virtual const Matrix44* GetProjection() const { return &projection; }

  // Builds the projection (Mat4Perspective) and the six view-space planes:
  // slots 0 and 1 the side planes (z), 2 and 3 top and bottom (y), 4 the
  // far plane and 5 the near plane, all facing inside. The horizontal
  // half-width at depth x is x / c and the vertical half-height x * ratio / c,
  // c = 1 / tan(fieldOfView / 2).
  void SetProjection(float fieldOfView, float ratio, float nearDistance, float farDistance);
  // Derives the view matrix (the inverse of the world matrix) and hands it
  // to the renderer as its current view.
  void UpdateView() const;

  Matrix44 world;
  Plane frustum[6];
  Matrix44 projection;
};
