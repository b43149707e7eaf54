#include "render/level_render.h"

#include "core/debug/call_trace.h"

CLevelRender& CLevelRender::Get() {
  static CLevelRender render;
  return render;
}

void CLevelRender::DrawOccluderDepth() { TraceCall("CLevelRender::DrawOccluderDepth"); }
void CLevelRender::CollectVisibilityResults() { TraceCall("CLevelRender::CollectVisibilityResults"); }
void CLevelRender::UpdateVisibility() { TraceCall("CLevelRender::UpdateVisibility"); }
void CLevelRender::FrameUpdate(float) { TraceCall("CLevelRender::FrameUpdate"); }
void CLevelRender::DrawFrame(float) {
  TraceCall("CLevelRender::DrawFrame");
  ++frame_counters[0];
}
void CLevelRender::Unload() {
  TraceCall("CLevelRender::Unload");
  loaded_objects = 0;
}
void CLevelRender::Reset() { TraceCall("CLevelRender::Reset"); }
