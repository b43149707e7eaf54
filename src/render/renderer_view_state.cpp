#include "render/renderer_view_state.h"

#include "core/math/matrix_ops.h"

RendererViewState& CurrentRendererView() {
  static RendererViewState state{*Mat4Identity()};
  return state;
}
