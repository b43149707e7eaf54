#pragma once
// The renderer's current view matrix (world to view space: x forward, y up,
// z right), read by the visibility tests. The camera hands it over when it
// updates its view.
#include "core/math/math_types.h"

struct RendererViewState {
  Matrix44 viewMatrix;
};

// The renderer's current view state; starts as the identity view.
RendererViewState& CurrentRendererView();
