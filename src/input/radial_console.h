#pragma once
// The radial menus' debug console commands: "Input.Radials" (the menus read
// from the radial menu file, their directions, actions and bound callbacks)
// and "Input.Radial NAME" (opens a menu by name as a binding would).
void RegisterRadialConsoleCommands();
