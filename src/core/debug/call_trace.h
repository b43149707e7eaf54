#pragma once
// A record of named calls in the order they ran. Subsystems whose work is not
// yet built record their entry points here, so that the fixed orders of
// start-up, teardown and the game frame can be checked. Recording is off
// unless a test switches it on; then every call appends its name.
#include <string>
#include <vector>

// Appends `name` (a string literal) while recording is on.
void TraceCall(const char* name);

void SetCallTraceEnabled(bool enabled);
bool CallTraceEnabled();
// The names recorded since the last clear.
const std::vector<std::string>& CallTrace();
void ClearCallTrace();
