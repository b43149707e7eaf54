#pragma once
// Registers "Script.BehaviourKinds" and "Script.Cinematics" with the debug console
// (behaviour_kind_console.cpp).
void RegisterBehaviourKindConsoleCommands();
