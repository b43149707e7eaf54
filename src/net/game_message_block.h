#pragma once
// A block of packed game messages as it travels between consoles and as a
// recording keeps it: a 19-byte header and the payload bytes.
#include <cstddef>
#include <cstdint>

class CBitStream;

inline constexpr size_t kGameMessageBlockHeaderBytes = 19;
// The recorded length (payload + header) is 16 bits.
inline constexpr size_t kGameMessageBlockMaxPayload = 0xFFFF - kGameMessageBlockHeaderBytes;
// Record kind of a message block in a recording stream.
inline constexpr uint32_t kRecordKindMessageBlock = 3;

struct GameMessageBlock {
  uint8_t header[kGameMessageBlockHeaderBytes] = {};
  const uint8_t* payload = nullptr;
  size_t payload_length = 0;
};

// Writes the block into a recording stream: the 2-bit kind 3, the 16-bit
// length (payload + 19), the 19 header bytes and the payload bytes. A block
// whose length does not fit 16 bits writes nothing and returns false.
bool RecordGameMessageBlock(CBitStream& stream, const GameMessageBlock& block);

// The game-message layer's listener id: the sender of the engine messages it
// delivers when it applies game messages (taken on first use).
uint32_t GetGameMessageListenerId();
