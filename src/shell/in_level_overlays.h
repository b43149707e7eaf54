#pragma once
// The flow's handling of the overlays a level opens over the game: the
// reporting and objectives overlays, the hint and the radar and spawn maps.
#include <cstdint>

class CShellFlowBase;
class CMenuSounds;

// The play screen's requests after the pause and the mission's end: the
// reporting overlay (the HUD's report request or menu kind 2), the
// objectives (a new objective or kind 3), the hint, a map opened from the
// HUD (kind 10). True when one was opened, with the flow's result and
// choice written.
bool OpenRequestedOverlay(CShellFlowBase& flow, CMenuSounds* menu);
// The handler of the overlay screens 77, 78, 79, 85 and 86; false for any
// other screen.
bool HandleOverlayScreen(CShellFlowBase& flow, CMenuSounds* menu);
// The pause menu's objectives item: the objectives are asked for and shown
// as soon as play goes on.
void RequestObjectivesOverlay(CMenuSounds* menu);
