#pragma once
// Whether the game may rumble the controllers: an open pause menu stops
// every motor (CControllerRumble::StopAll) and forbids rumble until the
// menu closes again.
bool ControllerRumbleAllowed();
void SetControllerRumbleAllowed(bool allowed);
