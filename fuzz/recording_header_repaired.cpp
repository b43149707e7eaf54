// The recording target with the header's magic, version and checksum made
// valid for the mutated bytes, so that mutations reach the generators' state
// and the frame records behind the header check.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/recording.h"
#include "recording_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= kRecordingHeaderBytes) {
    bytes[0] = static_cast<uint8_t>(kRecordingMagic);
    bytes[1] = static_cast<uint8_t>(kRecordingMagic >> 8);
    bytes[2] = static_cast<uint8_t>(kRecordingVersion);
    bytes[3] = static_cast<uint8_t>(kRecordingVersion >> 8);
    const uint32_t checksum = RecordingChecksum(bytes.data() + 8, kRecordingHeaderBytes - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
  }
  return FeedRecording(bytes.data(), bytes.size());
}
