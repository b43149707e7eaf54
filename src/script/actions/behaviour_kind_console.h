#pragma once
// Registers "Script.BehaviourKinds", "Script.Cinematics" and "Script.UIMask"
// with the debug console (behaviour_kind_console.cpp).
void RegisterBehaviourKindConsoleCommands();
