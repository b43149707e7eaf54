#pragma once
// A block of game messages: the records one console adds to the game in one
// turn, as it travels between consoles, waits in the session's queues and is
// kept in a recording.
//
// Wire and recording form (little-endian, unpadded): a 19-byte header
//   0 u16 Length        payload bytes in use (at most 1285)
//   2 u32 RunLimit      the sender's run limit in an empty turn block, else
//                       0xFFFFFFFF
//   6 u32 DueTurn       the turn at which it is applied; 0xFFFFFFFF until
//                       stamped
//  10 u32 CreationTurn  the turn at which it was made (restamped when sent)
//  14 u32 Checksum      the sender's world checksum when sent, else 0
//  18 u8  RecordCount
// followed by Length payload bytes: records back to back, each a kind byte
// and that kind's fields. An empty turn block holds the single record of
// kind 0, which has no fields. The read position and the sender's player id
// stay in memory only.
#include <cstddef>
#include <cstdint>

#include "net/turn_stamps.h"

class CBitStream;

inline constexpr size_t kGameMessageBlockHeaderBytes = 19;
inline constexpr size_t kGameMessageBlockCapacity = 1285;
// The most payload this console puts into one block (appending or merging),
// so that a lone block, its header and the 19-byte zero tail of its datagram
// stay within the largest datagram (1266 + 19 + 19 = 1304). Blocks received
// may still hold up to the capacity.
inline constexpr size_t kGameMessageBlockAppendLimit = 1266;
// Record kind of a message block in a recording stream (2-bit tag).
inline constexpr uint32_t kRecordKindMessageBlock = 3;
// A sender that is not known.
inline constexpr uint32_t kUnknownSender = 0xFFFFFFFFu;

class CGameMessageBlock {
 public:
  // RunLimit, DueTurn and CreationTurn 0xFFFFFFFF, Checksum 0, then Init with
  // the game clock's turn.
  CGameMessageBlock();

  // All header fields 0, then RunLimit and DueTurn 0xFFFFFFFF, CreationTurn
  // the given turn; the payload cleared, the read position at its start and
  // the sender unknown.
  void Init(uint32_t current_turn);
  void Init() { Init(GetCurrentTurn()); }

  // Header, used payload and sender; the read position at the start.
  void CopyFrom(const CGameMessageBlock& other);
  // Initialises `target` and copies the header and the used payload into it
  // (the target's sender stays unknown).
  void CopyInto(CGameMessageBlock& target) const;
  // Appends the other block's records when both together stay within
  // kGameMessageBlockAppendLimit; false (nothing changes) otherwise.
  bool MergeFrom(const CGameMessageBlock& other);
  // Appends one record of `size` bytes when the payload then stays within
  // kGameMessageBlockAppendLimit; false (dropped) otherwise.
  bool AppendRecord(const uint8_t* record, size_t size);
  // Appends and counts one record without a capacity test beyond the
  // payload's own (false when it does not fit the payload at all).
  bool AppendRecordBytes(size_t size, const uint8_t* record);

  // Copies `count` bytes from the read position and advances it; false
  // (nothing copied) when fewer than `count` bytes of the used payload are
  // left.
  bool ReadBytes(size_t count, uint8_t* destination);
  // The byte at the read position, or -1 at the end of the used payload.
  int PeekKind() const;
  void Rewind() { read_position_ = 0; }
  size_t ReadPosition() const { return read_position_; }
  void SetReadPosition(size_t position) { read_position_ = position; }
  // RecordCount is not 0 and the first payload byte is kind 0.
  bool IsTurnMarker() const { return record_count != 0 && payload[0] == 0; }
  bool SameSenderAndTurn(const CGameMessageBlock& other) const {
    return sender_id == other.sender_id && creation_turn == other.creation_turn;
  }
  uint8_t FirstKind() const { return length > 0 ? payload[0] : 0; }

  // The 19 header bytes.
  void EncodeHeader(uint8_t* out) const;
  void DecodeHeader(const uint8_t* in);
  // 19 + Length: the header and the used payload, as a datagram carries them.
  size_t WireSize() const { return kGameMessageBlockHeaderBytes + length; }

  uint16_t length = 0;
  uint32_t run_limit = 0xFFFFFFFFu;
  uint32_t due_turn = kNoTurn;
  uint32_t creation_turn = kNoTurn;
  uint32_t checksum = 0;
  uint8_t record_count = 0;
  uint8_t payload[kGameMessageBlockCapacity] = {};
  uint32_t sender_id = kUnknownSender;

 private:
  size_t read_position_ = 0;
};

// Initialises the block (see CGameMessageBlock::Init).
inline void InitGameMessageBlock(CGameMessageBlock& block, uint32_t current_turn) {
  block.Init(current_turn);
}
inline void InitGameMessageBlock(CGameMessageBlock& block) { block.Init(); }

// An empty turn block: one record of kind 0 (Length 1, RecordCount 1),
// DueTurn = current turn + 2, CreationTurn = current turn, the run limit and
// the world checksum given; the sender unknown.
CGameMessageBlock MakeEmptyTurnBlock(uint32_t run_limit, uint32_t current_turn, uint32_t world_checksum);

// Writes the header and the used payload into `out` (at least 19 + Length
// bytes) and returns 19 + Length.
size_t WriteGameMessageBlockBytes(const CGameMessageBlock& block, uint8_t* out);
// Reads a block from `size` bytes at `in`: false, with the block as it was,
// when fewer than 19 bytes are given, the Length exceeds 1285 or the payload
// runs past `size`. A read block's sender is unknown and its read position at
// the start.
bool ReadGameMessageBlockBytes(CGameMessageBlock& block, const uint8_t* in, size_t size);

// Writes the block into a recording stream: the 2-bit tag 3, Length + 19 in
// 16 bits, the 19 header bytes and the Length payload bytes (8 bits each).
// Without a stream nothing is written; false then, or when Length exceeds the
// capacity.
bool RecordGameMessageBlock(CBitStream* stream, const CGameMessageBlock& block);
inline bool RecordGameMessageBlock(CBitStream& stream, const CGameMessageBlock& block) {
  return RecordGameMessageBlock(&stream, block);
}

// What ReadGameMessageBlock found.
enum class BlockReadResult {
  kBlock,     // a block was read (tag 3)
  kOtherTag,  // the tag was not 3; the tag is returned and nothing else read
  kDamaged,   // a block whose Length exceeds 1285, whose total is not
              // Length + 19, or that runs past the stream's end
};
// Reads a 2-bit tag; for tag 3 the 16-bit total, the 19 header bytes and the
// Length payload bytes into the block. The sender and the read position stay
// as they were. `tag` receives the tag read.
BlockReadResult ReadGameMessageBlock(CBitStream& stream, CGameMessageBlock& block, uint32_t* tag = nullptr);

// The game-message layer's listener id: the sender of the engine messages it
// delivers when it applies game messages that only it may send (taken on
// first use).
uint32_t GetGameMessageListenerId();
