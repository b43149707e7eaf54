#pragma once
// The script core's debug console commands:
//   Script.Expressions          lists every expression with its state
//   Script.ManualTriggers       lists the named manual triggers
//   Script.Callbacks            lists the pending callbacks
//   Trigger.Set NAME [VALUE]    sets the manual trigger NAME (a name, or its
//                               hash as 0x........) to VALUE (true when left
//                               out); a level's "Manual" record of that name
//                               makes its trigger first
// Registered once, when the script manager is built.
#include <cstdint>

void RegisterScriptConsoleCommands();
