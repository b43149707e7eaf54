#pragma once
// The scene graph's camera node: a transform node that turns its world matrix
// and its projection settings into what drawing a view needs: the view and
// projection matrices, the eye, the frustum as corner points and planes, and
// a world box around the frustum. The node is named "camera".
//
// Camera space looks along x: depth runs along x, the horizontal screen axis
// along z and the vertical along y. The world matrix's rows are forward, up,
// right and the eye. The six frustum planes are in camera space with unit
// normals facing inside (n.p + d >= 0 inside): 0 and 1 the left and right
// side planes (normals with x and z only), 2 and 3 the top and bottom planes
// (x and y only), 4 the far and 5 the near plane.
//
// Where the matrices go is left to the kind of camera: the renderer's camera
// (CRenderCamera) hands them to the renderer.
#include <cstdint>

#include "core/math/math_types.h"
#include "render/scene_node.h"

struct VornCamera : public VornObject {
  // The narrowest field of view the projection takes (radians).
  static constexpr float kMinimumFieldOfView = 1e-4f;
  // The whole screen is (0, 0, width - 1, height - 1).
  VornCamera(uint32_t width, uint32_t height);
  // The camera node and its camera fields.
  VornCamera(const VornCamera& other);
  ~VornCamera() override;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeVornCamera || VornObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeVornCamera; }

  // The camera's update: its view from its world matrix.
  void Update(uint32_t, uint32_t) override { UpdateView(); }

  // The view and projection matrices the camera handed over.
  virtual const Matrix44* GetViewMatrix() const = 0;
  virtual const Matrix44* GetProjectionMatrix() const = 0;
  // Width over height of the display: 4/3 for a plain camera node.
  virtual float GetAspectRatio() const { return 1.3333334f; }
  // Clips the rectangle (left, top, right, bottom, in pixels) to the screen;
  // a rectangle wholly outside changes nothing and gives false. Otherwise
  // OnViewport, the centre and half extents (half the size minus 0.01), and
  // UpdateProjection.
  virtual bool SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The projection scales and depth terms, the projection matrix (handed to
  // SetProjectionMatrix), the frustum's corners and planes.
  virtual void UpdateProjection();
  // Told of each accepted viewport rectangle; nothing here.
  virtual void OnViewport(const int32_t /*rectangle*/[4]) {}
  virtual void SetViewMatrix(const Matrix44& view) = 0;
  virtual void SetProjectionMatrix(const Matrix44& projection) = 0;

  // Stores field of view (radians, the full opening), near and far
  // distances and zoom, then sets the viewport to the current rectangle
  // (centre -+ half extents, truncated), which rebuilds the projection.
  void SetProjection(float fieldOfView, float nearDistance, float farDistance, float zoomFactor);
  // Stores the zoom and sets the viewport the same way.
  void SetZoom(float zoomFactor);
  // The world matrix afresh (UpdateWorldMatrix), the eye, the far corners in
  // the world, the view matrix (the world matrix's inverse, handed to
  // SetViewMatrix) and the frustum box.
  void UpdateView();
  // The projection query of the engine foundation's screen projection.
  const Matrix44* GetProjection() const { return GetProjectionMatrix(); }

  int32_t screen_bounds[4] = {0, 0, 0, 0};
  // The viewport rectangle last accepted.
  int32_t viewport[4] = {0, 0, 0, 0};
  float view_half_size[2] = {0.0f, 0.0f};
  float view_centre[2] = {0.0f, 0.0f};
  float field_of_view = 0.0f;
  float x_scale = 0.0f;
  float y_scale = 0.0f;
  // far / (far - near) and -(depth scale x near): a view depth d maps to the
  // screen depth depth_scale + depth_offset / d.
  float depth_scale = 0.0f;
  float depth_offset = 0.0f;
  float near_plane = 0.0f;
  float far_plane = 0.0f;
  float zoom = 1.0f;
  Plane frustum[6] = {};
  Vector4 eye{0, 0, 0, 1};
  Vector4 world_far_corners[4] = {};
  // Corner points in camera space: bottom left, bottom right, top right, top
  // left.
  Vector4 near_corners[4] = {};
  Vector4 far_corners[4] = {};
  Plane world_frustum[6] = {};
  Vector3 frustum_box[2] = {};
  // width x 0.75 / height.
  float pixel_aspect = 0.0f;
  uint8_t flag = 0;
  // The guard band: a frustum widened to guard_band_width and
  // guard_band_height pixels for the clipping code, built while the switch is
  // on.
  Plane guard_band[6] = {};
  uint8_t guard_band_on = 0;
  float guard_band_width = 0.0f;
  float guard_band_height = 0.0f;

  static int32_t LiveCount();
};

// The plane through three points, scaled so that its normal has length 1.
void NormalisedPlane(Plane* out, const Vector4& a, const Vector4& b, const Vector4& c);
