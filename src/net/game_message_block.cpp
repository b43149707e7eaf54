#include "net/game_message_block.h"

#include "core/messages/unique_id.h"
#include "core/serial/bit_stream.h"

bool RecordGameMessageBlock(CBitStream& stream, const GameMessageBlock& block) {
  if (block.payload_length > kGameMessageBlockMaxPayload) return false;
  if (block.payload_length > 0 && block.payload == nullptr) return false;
  stream.WriteBits(kRecordKindMessageBlock, kRecordKindBits);
  stream.WriteBits(static_cast<uint32_t>(block.payload_length + kGameMessageBlockHeaderBytes), 16);
  stream.WriteBytes(block.header, kGameMessageBlockHeaderBytes);
  if (block.payload_length > 0) stream.WriteBytes(block.payload, block.payload_length);
  return true;
}

uint32_t GetGameMessageListenerId() {
  static const uint32_t id = [] {
    uint32_t made = 0;
    MakeUniqueId(made, kDefaultIdSource);
    return made;
  }();
  return id;
}
