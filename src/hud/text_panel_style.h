#pragma once
// The console style of a HUD text panel: the "CONSOLE" font and the
// "Background" material. The front end gives it to the three panels of
// movie subtitles and notification texts.
#include <cstdint>

class CTextPanel;

struct TextPanelStyle {
  uint32_t font_hash = 0;
  uint32_t material_hash = 0;
};

void SetConsoleStyle(CTextPanel& panel);
// The style a panel was given; both hashes 0 before.
TextPanelStyle PanelStyle(const CTextPanel& panel);
