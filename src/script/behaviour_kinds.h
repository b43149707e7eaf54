#pragma once
// The fixed tables of the behaviour kinds: every header a level's script
// records may carry ("[CActivateObjectiveDescriptor]") and every member
// callback name of the behaviour kinds a saved game may carry
// ("CActivateObjective::OnActivateObjective"). Each kind registers its
// descriptor and callbacks from its own file; the record loader tells a
// known kind that is not built here (the record is skipped) from a header
// nobody knows (the record is refused), and the data tool refuses headers
// outside the table.
//
// Headers and names are found by their CrcString, so a header written in
// another letter case is the same header.
#include <cstddef>
#include <cstdint>

size_t BehaviourHeaderCount();
size_t BehaviourCallbackNameCount();
const char* BehaviourHeaderAt(size_t index);
const char* BehaviourCallbackNameAt(size_t index);
// The table's spelling of the header or name, or null when it is not there.
const char* FindBehaviourHeader(uint32_t header_hash);
const char* FindBehaviourCallbackName(uint32_t name_hash);
// The start-up check: every registered descriptor is a known header and
// every registered callback of a behaviour class is a known name; each
// stray is logged as an error. Answers how many there are.
size_t CheckBehaviourRegistries();
