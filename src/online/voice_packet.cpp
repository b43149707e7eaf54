/*
 * Packs queued voice cells into one datagram and checks a received one before its cells are read.
 * Both directions share one layout, so a change to the header or the frame limit must reach both
 * functions.
 */
#include "online/voice_packet.h"

#include <cstring>

size_t BuildVoicePacket(const uint8_t (*cells)[platform::kVoiceCellBytes], uint32_t count, uint8_t* out,
                        size_t capacity) {
  if (cells == nullptr || out == nullptr || count == 0 || count > kVoicePacketMaxFrames) return 0;
  const size_t length = kVoicePacketHeaderBytes + count * platform::kVoiceCellBytes;
  // Nothing is written until the whole packet fits: two cells need 3 + 2 * 10 = 23 bytes.
  if (length > capacity) return 0;
  out[0] = 0;
  out[1] = 0;
  out[2] = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(out + kVoicePacketHeaderBytes + i * platform::kVoiceCellBytes, cells[i], platform::kVoiceCellBytes);
  return length;
}

const char* ReadVoicePacket(const uint8_t* bytes, size_t length, uint32_t* frames) {
  if (bytes == nullptr || length < kVoicePacketHeaderBytes) return "shorter than its header";
  if (bytes[0] != 0 || bytes[1] != 0) return "its first two bytes are not 0";
  // The count is taken from the sender, so it is bounded before it enters the length sum below.
  const uint32_t count = bytes[2];
  if (count == 0 || count > kVoicePacketMaxFrames) return "a frame count outside 1 to 5";
  if (kVoicePacketHeaderBytes + count * platform::kVoiceCellBytes > length) return "frames past its length";
  if (frames != nullptr) *frames = count;
  return nullptr;
}
