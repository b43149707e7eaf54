#pragma once
// What the visibility tests and the screen projection read of the renderer:
// the current view matrix (world to view space: x forward, y up, z right) and
// the back-buffer size in pixels. The renderer writes these when it changes
// camera or video mode.
#include <cstdint>

#include "core/math/math_types.h"

struct RendererViewState {
  Matrix44 viewMatrix;
  uint32_t backBufferWidth;
  uint32_t backBufferHeight;
};

// The renderer's current view state; starts as the identity view over a
// 640 by 480 back buffer.
RendererViewState& CurrentRendererView();
