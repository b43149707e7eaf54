#pragma once
// What the cameras use of the HUD: the controlled and the commanded core
// (held by name hash, looked up at use), the zoom bytes of the
// unit status panel and the unit roster, the stick shaping
// of the look input, and the level start's view of the first player
// soldier.
#include <cstdint>

class CCore;


struct HUDZoomBytes {
  uint8_t unit_status_panel = 0;
  uint8_t unit_roster = 0;
};
HUDZoomBytes& HUDZoom();

// The unit the HUD controls and the one it commands (null when none or when
// the core no longer exists).
CCore* HUDControlledCore();
CCore* HUDCommandedCore();
// The stick reading of one axis: the stronger axis takes the whole
// deflection of the stick and the weaker its share of it (clamped to
// -1..1); unchanged when either squared value is below 0.0001.
float AnalogStickComponent(float x, float y);
