#pragma once
// Debug-console commands of the HUD.
//
//   HUD.Show                      logs the state, the refused states, the
//                                 rings' counts and the palette's entries
//   HUD.State NAME                switches to the state of that name
//   HUD.Widget ICON X Y TEXT      a persistent widget in the first ring
//                                 (ICON a palette index or texture name)
//   HUD.Meter X Y FILL            a persistent meter in the first ring
#include <cstdint>

inline constexpr int kHUDConsoleWidgets = 16;
inline constexpr int kHUDConsoleMeters = 8;
// The console's widgets and meters in use.
int HUDConsoleWidgetCount();
int HUDConsoleMeterCount();
// Frees the console's widgets and meters (level start and teardown).
void ClearHUDConsoleElements();
