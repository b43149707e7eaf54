#pragma once
// What the cameras use of the HUD: the controlled and the commanded core
// (held by name hash, looked up at use), the zoom settings of "ui.ini", the
// zoom bytes of the unit status panel and the unit roster, the stick shaping
// of the look input, and the level start's view of the first player
// soldier.
#include <cstdint>

class CCore;

struct HUDCameraSettingsRecord {
  // "[Misc]" "CameraZoom": the zoom factor while zoomed.
  float camera_zoom = 4.0f;
  // "[Misc]" "ZoomRotSpeed": the multiplier on look input while zoomed.
  float zoom_rot_speed = 0.5f;
};
const HUDCameraSettingsRecord& HUDCameraSettings();
// Reads the two keys from "ui.ini" once per run; later calls do nothing.
// Keys missing from the file keep their defaults.
void LoadHUDCameraSettings();
// Tests: the defaults back and the file read again on the next load.
void ResetHUDCameraSettings();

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
