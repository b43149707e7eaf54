#pragma once
// The callbacks of the screens a level shows over the game: the pause menu,
// the objectives and reporting overlays, the hint, the radar and spawn maps
// and the failure message. They are registered by name for the screen
// layout.
#include <cstdint>

class CUIWidget;

void PauseMenuUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focus, uint32_t count);
void ObjectivesUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focus, uint32_t count);
void ReportingUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focus, uint32_t count);
void HintUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focus, uint32_t count);
void SpawnMapUpdate(uint32_t elapsed_ms, CUIWidget* widget, bool focus, uint32_t count);

// Whether the pause menu's replay item may be chosen: in a versus campaign
// or on a level whose flag bit 0 is clear, with a recording held and the
// replay notice's countdown at 0.
bool ReplayItemAllowed();
// The hint text's wrap width for a popup with `images` images.
int32_t HintWrapWidth(int images);
// The x of a centred row of `icons` 32-unit spawn icons.
float SpawnIconRowX(uint32_t icons);
// Level teardown: the HUD's map closed and emptied, the spawn point shown
// forgotten, the hint popup hidden.
void ResetInLevelScreens();
