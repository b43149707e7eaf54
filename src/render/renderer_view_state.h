#pragma once
// The renderer's current view: the view matrix (world to view space: x
// forward, y up, z right), read by the visibility tests, the projection
// matrix, and their product view x projection stored transposed. The camera
// hands them over when it updates its view and projection.
#include "core/math/math_types.h"

struct RendererViewState {
  Matrix44 viewMatrix;
  Matrix44 projectionMatrix;
  Matrix44 combinedMatrix;
};

// The global renderer's view state; before a renderer exists, a view state of
// its own that starts as identity.
RendererViewState& CurrentRendererView();
