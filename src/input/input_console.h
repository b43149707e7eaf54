#pragma once
// The input tables' debug console commands: "Input.Gates" (the 14 context
// gates as they answer now) and "Input.Name NAME" (a control or tag name
// resolved through the button and tag tables). Registered, with a log line
// of the registries' counts, when the input system sets up its slots.
void RegisterInputConsoleCommands();
void LogInputRegistries();
