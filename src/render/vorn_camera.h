#pragma once
// A render camera: projection settings of the view. The scene-graph camera
// node grows around these values.
struct VornCamera {
  float near_plane = 1.0f;
  float far_plane = 1000.0f;
  float field_of_view = 0.0f;  // radians
  float aspect = 1.0f;
};
