// The frame's pool of render items.
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "render/renderer.h"

void CRenderer::ResetRenderItemPool() { render_item_cursor_ = 0; }

void CRenderer::ReleaseRenderItems() {
  TraceCall("CRenderer::ReleaseRenderItems");
  // Each record drops its resource and the pool is reset; the records are
  // not built yet.
  NoteStandIn("CRenderer::ReleaseRenderItems");
  render_item_cursor_ = 0;
}
