#include "hud/hud_cursor_records.h"

#include <cmath>

#include "core/debug/stand_in.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"

CPrecisionCursor& CPrecisionCursor::Get() {
  static CPrecisionCursor cursor;
  return cursor;
}

void CPrecisionCursor::Reset() {
  shown = 0;
  options = 0;
  mode = 0;
  yaw = pitch = 0.0f;
}

void CPrecisionCursor::SetAimFromDirection(const float d[3]) {
  yaw = std::atan2(d[0], d[2]);
  pitch = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
}

void CPrecisionCursor::SetWeaponIndex(int32_t index) {
  NoteStandIn("CPrecisionCursor::SetWeaponIndex");
  weapon_index = index;
}

void CPrecisionCursor::Show() {
  shown = 1;
  options &= static_cast<uint8_t>(~kOptionHidden);
}

void CPrecisionCursor::Hide() {
  shown = 0;
  options &= static_cast<uint8_t>(~kOptionHidden);
}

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
