#pragma once
// The input tables' debug console commands: "Input.Gates" (the 14 context
// gates as they answer now), "Input.Name NAME" (a control or tag name
// resolved through the button and tag tables) and "input" (the packed maps,
// the contexts on the two stacks and the last events dispatched). Registered, with a log line
// of the registries' counts, when the input system sets up its slots.
void RegisterInputConsoleCommands();
void LogInputRegistries();
#include <cstdint>
// Keeps the event among the last ones dispatched (for "input").
void NoteInputEvent(uint32_t tag, bool analog, uint32_t parameter_hash);
