#include "core/debug/stand_in.h"
#include "render/renderer.h"

// The mask is kept; the pixel programs that apply it are not built yet.
void CRenderer::SetChannelMask(const float select[4], const float value[4]) {
  NoteStandIn("CRenderer::SetChannelMask");
  for (int i = 0; i < 4; ++i) {
    channel_select_[i] = select[i];
    channel_value_[i] = value[i];
  }
}
