#include "hud/hud_services.h"

#include <cmath>

#include "app/game_status.h"
#include "foundation/level/package_format.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_console.h"
#include "hud/hud_panel_renderer.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_line_tracer.h"
#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "render/renderer.h"

float HUDWidgetTimers[kHUDWidgetTimers] = {};

void ReleaseHUDDrawMaterial() {
  TraceCall("ReleaseHUDDrawMaterial");
  ReleaseHUDPanelMaterial();
  CHUDPanelRenderer::Get().Release();
  ReleaseLineTracerMaterial();
}
void ReleaseWidgetLayerMaterial() {
  TraceCall("ReleaseWidgetLayerMaterial");
  ReleaseHUDIconMaterials();
  ReleaseHUDTriangleMaterials();
}


uint8_t HUDDisplayFlag = 0;


CHUDIndicators& CHUDIndicators::Get() {
  static CHUDIndicators indicators;
  return indicators;
}
// The level's packs must hold the indicator textures the replay controls'
// sprites take at their level start; the check holds no reference, so
// nothing outlives the level.
void CHUDIndicators::Load(const char* name) {
  TraceCall("CHUDIndicators::Load");
  if (name == nullptr || name[0] == 0) return;
  const HUDSprite probe(CrcString(0, name));
  if (probe.texture != nullptr) {
    ++loaded;
  } else {
    LOG_DEBUG(logcat::kHUD, "HUD indicator %s: no such texture", name);
  }
}
