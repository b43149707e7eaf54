#pragma once
// Our voice-message format, as a message's voice attachment carries it: an
// 8-byte header (u16 version 1, u16 frame count, u32 recorded length: the
// header and the frames, in bytes), then the frames, 8 Codec 2 bytes each.
// Only the recorded length is sent; a buffer is zero-filled before use.
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr uint16_t kVoiceMessageVersion = 1;
inline constexpr size_t kVoiceMessageHeaderBytes = 8;

struct VoiceMessageHeader {
  uint16_t version = kVoiceMessageVersion;
  uint16_t frames = 0;
  uint32_t recorded_length = 0;
};

// The recorded length of a message of `frames` frames.
constexpr uint32_t VoiceMessageLength(uint32_t frames) {
  return static_cast<uint32_t>(kVoiceMessageHeaderBytes) + frames * 8u;
}

// The most frames a buffer of `size` bytes holds.
uint32_t VoiceMessageCapacity(size_t size);

void WriteVoiceMessageHeader(const VoiceMessageHeader& header, uint8_t* out);

// Reads the header of untrusted bytes: null when it is sound (its frames lie
// inside `size`), else what is wrong.
const char* ReadVoiceMessageHeader(const uint8_t* bytes, size_t size, VoiceMessageHeader* header);

}  // namespace platform
