#pragma once
// The scene-graph camera: its projection settings, its world matrix (row 0
// forward, row 1 up, row 2 right, row 3 the eye), its six frustum planes in
// its own view space and its projection matrix. The scene-graph camera node
// grows around these values.
#include "core/math/math_types.h"

struct VornCamera {
  VornCamera();
  virtual ~VornCamera() = default;
  VornCamera(const VornCamera&) = default;
  VornCamera& operator=(const VornCamera&) = default;

  // The projection query: the camera's projection matrix.
  virtual const Matrix44* GetProjection() const { return &projection; }

  // Stores the projection settings, builds the projection (Mat4Perspective)
  // and the six view-space planes, all facing inside: slots 0 and 1 the side
  // planes (normals in x and z), 2 the top and 3 the bottom plane (x and y),
  // 4 the far plane and 5 the near plane. At depth x the view reaches x / c to
  // either side and x * ratio / c up and down, c = 1 / tan(fieldOfView / 2).
  void SetProjection(float fieldOfView, float ratio, float nearDistance, float farDistance);
  // Derives the view matrix (the inverse of the world matrix) and hands it
  // to the renderer as its current view.
  void UpdateView() const;

  // Four view parameters the level start sets, and the viewport built from
  // the stored centre and half size (each edge truncated to an integer).
  float view_params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float view_centre[2] = {320.0f, 240.0f};
  float view_half_size[2] = {320.0f, 240.0f};
  int32_t viewport[4] = {0, 0, 640, 480};
  void SetViewportFromCentre();

  float near_plane = 1.0f;
  float far_plane = 1000.0f;
  float field_of_view = 0.0f;  // radians
  float aspect = 1.0f;

  Matrix44 world;
  Plane frustum[6];
  Matrix44 projection;
};
