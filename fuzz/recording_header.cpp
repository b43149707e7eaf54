// Feeds arbitrary bytes to the replay reader as a stored recording (see
// recording_input.h).
#include <cstddef>
#include <cstdint>

#include "recording_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FeedRecording(data, size); }
