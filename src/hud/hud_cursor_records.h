#pragma once
// What the HUD states drive of the precision cursor, the radar and the HUD
// marker display: their shown flags, modes and distances. Their drawing and
// per-frame steps come with their own displays.
#include <cstdint>

#include "hud/precision_cursor.h"

class CRadar {
 public:
  static CRadar& Get();
  // Shows the radar; hiding one that is shown either lands in the inactive
  // state (both script radar flags set) or takes the radar's menu down.
  void Show(bool show);
  void Reset();

  uint8_t shown = 0;
  uint8_t zoomed_in = 0;
  // The radar cursor's stick input (x, y).
  float cursor_input[2] = {0.0f, 0.0f};
  uint8_t displayed = 0;
  uint8_t script_flags[2] = {0, 0};
  float open_delay = 0.0f;
  uint32_t opened = 0;
  uint32_t closed = 0;

 private:
  CRadar() = default;
};

// The HUD marker display's on flag, switched by the fire-team states.
struct HUDMarkerDisplay {
  uint8_t on = 0;
};
HUDMarkerDisplay& HUDMarkers();

// The characters' fade override, which the GPS map and the precision view
// raise while they are up.
uint8_t& CharacterFadeOverride();

