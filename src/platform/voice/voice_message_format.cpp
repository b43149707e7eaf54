/*
 * Packs and checks the voice-message header, byte by byte in little-endian order so that the
 * host's own byte order does not matter.
 */
#include "platform/voice/voice_message_format.h"

namespace platform {

uint32_t VoiceMessageCapacity(size_t size) {
  if (size < kVoiceMessageHeaderBytes) return 0;
  // A partial frame at the end does not count: 30 bytes leave 22 after the header, which is 2
  // frames. The cap keeps the count within the header's 16-bit field.
  const size_t frames = (size - kVoiceMessageHeaderBytes) / 8;
  return frames > 0xFFFFu ? 0xFFFFu : static_cast<uint32_t>(frames);
}

void WriteVoiceMessageHeader(const VoiceMessageHeader& header, uint8_t* out) {
  out[0] = static_cast<uint8_t>(header.version);
  out[1] = static_cast<uint8_t>(header.version >> 8);
  out[2] = static_cast<uint8_t>(header.frames);
  out[3] = static_cast<uint8_t>(header.frames >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(header.recorded_length >> (8 * i));
}

const char* ReadVoiceMessageHeader(const uint8_t* bytes, size_t size, VoiceMessageHeader* header) {
  if (bytes == nullptr || size < kVoiceMessageHeaderBytes) return "shorter than its header";
  VoiceMessageHeader read;
  read.version = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  read.frames = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
  read.recorded_length = 0;
  for (int i = 0; i < 4; ++i) read.recorded_length |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
  if (read.version != kVoiceMessageVersion) return "an unknown version";
  if (read.frames == 0) return "no frames";
  // Three frames must record exactly 8 + 3 * 8 = 32 bytes. The caller's header is filled only
  // after all checks pass.
  if (read.recorded_length != VoiceMessageLength(read.frames)) return "a recorded length that is not its frames'";
  if (read.recorded_length > size) return "frames past its buffer";
  if (header != nullptr) *header = read;
  return nullptr;
}

}  // namespace platform
