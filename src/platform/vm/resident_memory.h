#pragma once
// How much of the process's memory is resident, as the host counts it: for
// benchmarks and run statistics.
#include <cstddef>

namespace platform::vm {

// Resident bytes now, and the peak since the process started or since the
// last ResetPeakResident; 0 when the host does not say.
size_t ResidentBytes();
size_t PeakResidentBytes();
// The part of ResidentBytes the process itself wrote (anonymous memory: heaps,
// reserves, stacks), without the pages of the program's and libraries' files.
size_t ResidentAnonymousBytes();
// The part of ResidentBytes that is pages of the program's and libraries'
// files (code, constant data, the loader's tables).
size_t ResidentFileBytes();
// Starts the peak over from the bytes resident now. False when the host
// cannot; the peak then counts from the start of the process.
bool ResetPeakResident();

}  // namespace platform::vm
