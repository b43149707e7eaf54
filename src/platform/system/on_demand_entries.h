#pragma once
// The program's entries into the libraries it loads on demand: one per
// function of theirs the game calls.
#include "platform/system/on_demand_library.h"

namespace platform {

struct OnDemandEntry {
  OnDemandLibrary library;
  const char* name;  // the function's symbol
  void** slot;       // where the entry jumps through
};

// The entry jumping through `slot`; null for none.
const OnDemandEntry* FindOnDemandEntry(void** slot);

// Every entry, in a fixed order.
const OnDemandEntry* OnDemandEntries(int* count);

}  // namespace platform
