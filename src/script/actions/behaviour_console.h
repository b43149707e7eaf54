#pragma once
// Registers "Script.Behaviours", "Mission.Objectives", "Script.RecordedOrders"
// and "SavePoint.List" with the debug console (behaviour_console.cpp).
void RegisterBehaviourConsoleCommands();
