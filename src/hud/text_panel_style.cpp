/*
 * Applies the console style to a HUD panel and remembers its font and material hashes in a table
 * parallel to the panels.
 */
#include "hud/text_panel_style.h"

#include "core/text/crc_string.h"
#include "hud/hud_services.h"

namespace {
TextPanelStyle g_styles[CTextPanel::kPanels];

int PanelIndex(const CTextPanel& panel) {
  for (int i = 0; i < CTextPanel::kPanels; ++i)
    if (&CTextPanel::Panel(i) == &panel) return i;
  return -1;
}
}  // namespace

void SetConsoleStyle(CTextPanel& panel) {
  // Panels are matched by address; one outside the fixed set is left unstyled.
  const int index = PanelIndex(panel);
  if (index < 0) return;
  g_styles[index].font_hash = CrcStringConst("CONSOLE");
  g_styles[index].material_hash = CrcStringConst("Background");
  panel.SetConsoleStyle();
}

TextPanelStyle PanelStyle(const CTextPanel& panel) {
  const int index = PanelIndex(panel);
  return index < 0 ? TextPanelStyle{} : g_styles[index];
}
