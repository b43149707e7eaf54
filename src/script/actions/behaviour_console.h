#pragma once
// Registers "Script.Behaviours" and "Mission.Objectives" with the debug
// console (behaviour_console.cpp).
void RegisterBehaviourConsoleCommands();
