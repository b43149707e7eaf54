// The frame's pool of render items, and its release between states.
#include "core/debug/call_trace.h"
#include "render/geometry_buffer.h"
#include "render/renderer.h"

void CRenderer::ResetRenderItemPool() { render_item_cursor_ = 0; }

void CRenderer::ReleaseRenderItems() {
  TraceCall("CRenderer::ReleaseRenderItems");
  // The dynamic geometry buffers let their vertex and index memory go: it
  // lies in pools and pages that the release of the level gave back.
  DropDynamicGeometryMemory();
  render_item_cursor_ = 0;
}
