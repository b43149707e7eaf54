/*
 * Keeps one flag, true at start, that is only stored and read back here.
 */
#include "input/controller_rumble_gate.h"

namespace {
bool g_rumble_allowed = true;
}

bool ControllerRumbleAllowed() { return g_rumble_allowed; }

void SetControllerRumbleAllowed(bool allowed) { g_rumble_allowed = allowed; }
