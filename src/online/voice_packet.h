#pragma once
// The voice packet consoles exchange on the voice socket (little-endian):
// u16 0, u8 frame count n (1 to 5), then n 10-byte cells, oldest first; 3 +
// 10n bytes. The sender is the datagram's source.
#include <cstddef>
#include <cstdint>

#include "platform/voice/voice_library.h"

inline constexpr size_t kVoicePacketHeaderBytes = 3;
inline constexpr uint32_t kVoicePacketMaxFrames = 5;
inline constexpr size_t kVoicePacketMaxBytes = kVoicePacketHeaderBytes + kVoicePacketMaxFrames * platform::kVoiceCellBytes;

// Writes the packet of `count` cells (1 to 5) into `out`; its length, or 0
// when the count or the capacity does not allow it.
size_t BuildVoicePacket(const uint8_t (*cells)[platform::kVoiceCellBytes], uint32_t count, uint8_t* out,
                        size_t capacity);

// Checks untrusted bytes: null when they hold a sound packet (its count in
// `frames`), else what is wrong. Bytes 0 and 1 must be 0, 1 <= n <= 5 and
// 3 + 10n must not pass the length (bytes after the frames are ignored).
const char* ReadVoicePacket(const uint8_t* bytes, size_t length, uint32_t* frames);

// The cell `index` of a packet ReadVoicePacket accepted.
inline const uint8_t* VoicePacketCell(const uint8_t* bytes, uint32_t index) {
  return bytes + kVoicePacketHeaderBytes + static_cast<size_t>(index) * platform::kVoiceCellBytes;
}
