#pragma once
// The fixed orders in which every subsystem is built once at start-up, the
// level's state is taken down at the end of a level, and every subsystem is
// reset between two application states. Later steps read singletons that
// earlier steps built or reset, and the engine-heap reset comes last.
#include <cstdint>

void RunInitSubsystems();
void RunTeardownSubsystems();
// After the last teardown, as the program quits: the run-long parts made
// against its renderer go back before the renderer and its device go.
void RunQuitSubsystems();
// Resets every game system that holds level state ("Game" state's Exit).
void TeardownLevel();

// Number of inter-state teardowns run so far (logged and read by tests).
uint32_t TeardownCount();

// The renderer's surface-memory mark: the surface allocation level saved at
// the end of start-up and restored by every inter-state teardown.
uint32_t SurfaceMemoryMark();

// "Shell", "Game", or the hash in hexadecimal, for log lines.
const char* StateDisplayName(uint32_t name_hash);
