#pragma once
// Unit reporting: the per-frame reports units give of what they see and do.
#include <cstdint>

// The three-byte unit-reporting state, allocated and cleared at start-up.
struct UnitReportingState {
  uint8_t bytes[3] = {0, 0, 0};
};

// Allocates the state (once) and clears it to 0.
UnitReportingState* CreateUnitReportingState();
UnitReportingState* GetUnitReportingState();
