#include "hud/hud_cursor_records.h"

#include <cmath>

#include "core/debug/stand_in.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"

CRadar& CRadar::Get() {
  static CRadar radar;
  return radar;
}

void CRadar::Show(bool show) {
  if (show) {
    NoteStandIn("CRadar::Show");
    shown = 1;
    ++opened;
    return;
  }
  if (!shown) return;
  shown = 0;
  ++closed;
  if (script_flags[0] && script_flags[1]) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  zoomed_in = 0;
  displayed = 0;
  open_delay = 0.0f;
}

void CRadar::Reset() {
  shown = zoomed_in = displayed = 0;
  script_flags[0] = script_flags[1] = 0;
  open_delay = 0.0f;
}

HUDMarkerDisplay& HUDMarkers() {
  static HUDMarkerDisplay markers;
  return markers;
}

uint8_t& CharacterFadeOverride() {
  static uint8_t flag = 0;
  return flag;
}


float CHUDController::GetRadarBlock() const {
  if (report_cooldowns[0] > 0.0f || report_cooldowns[1] > 0.0f) return 1.0f;
  const CHUDStateMachine& machine = CHUDStateMachine::Get();
  if (machine.Current() == &machine.gps && ControlledUnit() == nullptr) return 1.0f;
  return 0.0f;
}
