/*
 * Holds a run of game message records behind a 19-byte header and moves it between memory,
 * datagrams and a bit stream. Appending and merging add bytes at `length` and raise the record
 * count with it, while reading advances a separate position. Both outside forms share EncodeHeader
 * and DecodeHeader, and their readers check the length before decoding, since DecodeHeader takes
 * it as it comes. The sender is not part of the header, so it has to be set apart from the decoded
 * bytes.
 */
#include "net/game_message_block.h"

#include <cstring>

#include "core/messages/unique_id.h"
#include "core/serial/bit_stream.h"
#include "net/wire_bytes.h"

namespace {
// The offsets follow the field sizes without gaps: a 2-byte length, four 4-byte words and a 1-byte
// count, 2 + 16 + 1 = 19.
constexpr size_t kOffsetLength = 0;
constexpr size_t kOffsetRunLimit = 2;
constexpr size_t kOffsetDueTurn = 6;
constexpr size_t kOffsetCreationTurn = 10;
constexpr size_t kOffsetChecksum = 14;
constexpr size_t kOffsetRecordCount = 18;
static_assert(kOffsetRecordCount + 1 == kGameMessageBlockHeaderBytes, "the header is 19 bytes");
// Two headers take 38 bytes, which leaves 1266 for the append limit; the tail is as long as one
// header.
static_assert(kGameMessageBlockAppendLimit + 2 * kGameMessageBlockHeaderBytes == 1304,
              "a lone block with its zero tail fills at most the largest datagram");
}  // namespace

CGameMessageBlock::CGameMessageBlock() { Init(); }

void CGameMessageBlock::Init(uint32_t current_turn) {
  length = 0;
  checksum = 0;
  record_count = 0;
  run_limit = 0xFFFFFFFFu;
  due_turn = kNoTurn;
  creation_turn = current_turn;
  std::memset(payload, 0, sizeof payload);
  read_position_ = 0;
  sender_id = kUnknownSender;
}

void CGameMessageBlock::CopyFrom(const CGameMessageBlock& other) {
  // A self-copy only rewinds, because memcpy must not be given overlapping ranges.
  if (&other == this) {
    read_position_ = 0;
    return;
  }
  length = other.length;
  run_limit = other.run_limit;
  due_turn = other.due_turn;
  creation_turn = other.creation_turn;
  checksum = other.checksum;
  record_count = other.record_count;
  std::memcpy(payload, other.payload, other.length);
  // Clears what a longer earlier payload would leave behind the new length.
  std::memset(payload + other.length, 0, sizeof payload - other.length);
  sender_id = other.sender_id;
  read_position_ = 0;
}

void CGameMessageBlock::CopyInto(CGameMessageBlock& target) const {
  if (&target == this) return;
  // Init also resets the target's sender and read position; unlike CopyFrom, this copy does not
  // carry the sender over.
  target.Init(creation_turn);
  target.length = length;
  target.run_limit = run_limit;
  target.due_turn = due_turn;
  target.checksum = checksum;
  target.record_count = record_count;
  std::memcpy(target.payload, payload, length);
}

bool CGameMessageBlock::MergeFrom(const CGameMessageBlock& other) {
  if (&other == this || size_t{length} + other.length > kGameMessageBlockAppendLimit) return false;
  // The count travels as one byte, so 200 and 100 records cannot merge. Both refusals come before
  // any write, and after a merge this block keeps its own turns, run limit and checksum.
  if (record_count + other.record_count > 0xFF) return false;
  std::memcpy(payload + length, other.payload, other.length);
  length = static_cast<uint16_t>(length + other.length);
  record_count = static_cast<uint8_t>(record_count + other.record_count);
  return true;
}

bool CGameMessageBlock::AppendRecord(const uint8_t* record, size_t size) {
  // Stricter than AppendRecordBytes: it keeps to the append limit and takes no empty record.
  if (size == 0 || size_t{length} + size > kGameMessageBlockAppendLimit) return false;
  return AppendRecordBytes(size, record);
}

bool CGameMessageBlock::AppendRecordBytes(size_t size, const uint8_t* record) {
  // At 255 records the increment would wrap the count to 0.
  if (record == nullptr || size_t{length} + size > kGameMessageBlockCapacity || record_count == 0xFF)
    return false;
  std::memcpy(payload + length, record, size);
  length = static_cast<uint16_t>(length + size);
  ++record_count;
  return true;
}

bool CGameMessageBlock::ReadBytes(size_t count, uint8_t* destination) {
  // The first test keeps the subtraction from wrapping. With length 10 and position 8, a read of 3
  // fails and leaves the position alone.
  if (read_position_ > length || count > length - read_position_) return false;
  if (destination != nullptr) std::memcpy(destination, payload + read_position_, count);
  read_position_ += count;
  return true;
}

int CGameMessageBlock::PeekKind() const { return read_position_ < length ? payload[read_position_] : -1; }

void CGameMessageBlock::EncodeHeader(uint8_t* out) const {
  wire::PutU16(out + kOffsetLength, length);
  wire::PutU32(out + kOffsetRunLimit, run_limit);
  wire::PutU32(out + kOffsetDueTurn, due_turn);
  wire::PutU32(out + kOffsetCreationTurn, creation_turn);
  wire::PutU32(out + kOffsetChecksum, checksum);
  wire::PutU8(out + kOffsetRecordCount, record_count);
}

void CGameMessageBlock::DecodeHeader(const uint8_t* in) {
  length = wire::GetU16(in + kOffsetLength);
  run_limit = wire::GetU32(in + kOffsetRunLimit);
  due_turn = wire::GetU32(in + kOffsetDueTurn);
  creation_turn = wire::GetU32(in + kOffsetCreationTurn);
  checksum = wire::GetU32(in + kOffsetChecksum);
  record_count = wire::GetU8(in + kOffsetRecordCount);
}

CGameMessageBlock MakeEmptyTurnBlock(uint32_t run_limit, uint32_t current_turn, uint32_t world_checksum) {
  CGameMessageBlock block;
  block.Init(current_turn);
  const uint8_t marker = 0;
  // The single marker byte makes length and record count 1, yet ApplyGameMessageBlock stops at it
  // and applies nothing.
  block.AppendRecordBytes(1, &marker);
  block.due_turn = current_turn + kTurnLead;
  block.run_limit = run_limit;
  block.checksum = world_checksum;
  return block;
}

size_t WriteGameMessageBlockBytes(const CGameMessageBlock& block, uint8_t* out) {
  block.EncodeHeader(out);
  std::memcpy(out + kGameMessageBlockHeaderBytes, block.payload, block.length);
  return block.WireSize();
}

bool ReadGameMessageBlockBytes(CGameMessageBlock& block, const uint8_t* in, size_t size) {
  if (in == nullptr || size < kGameMessageBlockHeaderBytes) return false;
  const uint16_t length = wire::GetU16(in);
  // Extra bytes behind the payload are accepted. Refusals come before Init, so they leave the
  // block unchanged.
  if (length > kGameMessageBlockCapacity || size - kGameMessageBlockHeaderBytes < length) return false;
  block.Init(0);
  block.DecodeHeader(in);
  std::memcpy(block.payload, in + kGameMessageBlockHeaderBytes, length);
  return true;
}

bool RecordGameMessageBlock(CBitStream* stream, const CGameMessageBlock& block) {
  if (stream == nullptr || block.length > kGameMessageBlockCapacity) return false;
  uint8_t header[kGameMessageBlockHeaderBytes];
  block.EncodeHeader(header);
  stream->WriteBits(kRecordKindMessageBlock, kRecordKindBits);
  // The total includes the header: a 40-byte payload is written as 59.
  stream->WriteBits(static_cast<uint32_t>(block.length + kGameMessageBlockHeaderBytes), 16);
  stream->WriteBytes(header, sizeof header);
  stream->WriteBytes(block.payload, block.length);
  return true;
}

BlockReadResult ReadGameMessageBlock(CBitStream& stream, CGameMessageBlock& block, uint32_t* tag) {
  // Counted in bits, like the stream's position.
  const uint64_t available = stream.GetSize() - stream.GetPosition();
  // Too few bits for a tag reads as another tag, with value 0, not as damage.
  if (available < kRecordKindBits) {
    if (tag != nullptr) *tag = 0;
    return BlockReadResult::kOtherTag;
  }
  const uint32_t kind = stream.ReadBits(kRecordKindBits);
  if (tag != nullptr) *tag = kind;
  if (kind != kRecordKindMessageBlock) return BlockReadResult::kOtherTag;
  // 16 bits of total and 152 of header must remain, 168 in all.
  if (available - kRecordKindBits < 16 + 8 * kGameMessageBlockHeaderBytes) return BlockReadResult::kDamaged;
  const uint32_t total = stream.ReadBits(16);
  uint8_t header[kGameMessageBlockHeaderBytes];
  stream.ReadBytes(header, sizeof header);
  const uint16_t length = wire::GetU16(header);
  if (length > kGameMessageBlockCapacity || total != length + kGameMessageBlockHeaderBytes)
    return BlockReadResult::kDamaged;
  if (stream.GetSize() - stream.GetPosition() < uint64_t{8} * length) return BlockReadResult::kDamaged;
  // The block is changed only from here on, after the last check, though the stream has already
  // advanced. Sender and read position are not in the stream and keep their values.
  const uint32_t sender = block.sender_id;
  const size_t position = block.ReadPosition();
  block.DecodeHeader(header);
  std::memset(block.payload, 0, sizeof block.payload);
  stream.ReadBytes(block.payload, length);
  block.sender_id = sender;
  block.SetReadPosition(position);
  return BlockReadResult::kBlock;
}

uint32_t GetGameMessageListenerId() {
  // Made on the first call and the same for the rest of the run, so it can serve as a sender id.
  static const uint32_t id = [] {
    uint32_t made = 0;
    MakeUniqueId(made, kDefaultIdSource);
    return made;
  }();
  return id;
}
