#pragma once
// Registers "Script.BehaviourKinds" with the debug console
// (behaviour_kind_console.cpp).
void RegisterBehaviourKindConsoleCommands();
