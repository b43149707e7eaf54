#pragma once
// The fuzz targets compiled into the replay program: each target's
// LLVMFuzzerTestOneInput under an entry name of its own (fuzz/CMakeLists.txt
// writes the table).
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
  const char* name;  // the target's file name without ".cpp"
  int (*entry)(const uint8_t* data, size_t size);
};

// Every target, in file-name order.
const FuzzReplayTarget* FuzzTargets(size_t* count);
