/*
 * Hands out the shared view state, looking the renderer up anew on every call.
 */
#include "render/renderer_view_state.h"

#include "core/math/matrix_ops.h"
#include "render/renderer.h"

RendererViewState& CurrentRendererView() {
  if (CRenderer* renderer = GetRenderer()) return renderer->ViewState();
  static RendererViewState state{*Mat4Identity(), *Mat4Identity(), *Mat4Identity()};
  return state;
}
