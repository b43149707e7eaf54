#include "input/order_cursors.h"

#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/time/clock.h"
#include "input/grenade_path_geometry.h"
#include "render/debug_draw.h"
#include "input/active_controller_port.h"
#include "input/controller_polling.h"

// The open cursor's path preview: its outline in white lines; the shaded
// ribbon waits for the renderer's "GrenadePath" material and its triangle
// primitives.
void CGrenadeCursor::Draw(const VornCamera*) {
  TraceCall("CGrenadeCursor::Draw");
  NoteStandIn("CGrenadeCursor::Draw");
  drawn_lines = 0;
  if (active == 0 || path_count < 2) return;
  const float phase = std::fmod(CClock::GetGameClock().GetTotalSeconds(), 2.0f) - 0.5f;
  static GrenadePathGeometry geometry;
  BuildGrenadePathGeometry(path, path_count, start_colour, end_colour, mode == kCursorActive, phase, &geometry);
  for (size_t i = 0; i + 1 < geometry.outline_indices.size(); i += 2) {
    const GrenadePathVertex& a = geometry.outline[geometry.outline_indices[i]];
    const GrenadePathVertex& b = geometry.outline[geometry.outline_indices[i + 1]];
    CDebugDraw::WorldLineColours(a.position, b.position, a.colour, b.colour);
    ++drawn_lines;
  }
}
