#pragma once
// Recordings and replays. A recording is the level's start plus, frame by
// frame, how far the game clock advanced, with regular synchronisation
// records that let a replay prove it reproduces the same game.
//
// Stream (bits packed by CBitStream; every header byte an 8-bit field):
//  - the 1160-byte header (below);
//  - for a recording started fresh, the game random generators' state
//    (eight 32-bit words in recording order);
//  - records, each led by a 2-bit kind: 0 the end; 1 a frame with a new
//    step (7 bits of milliseconds, then the synchronisation part); 2 a frame
//    with the last step (the synchronisation part); 3 a game-message block.
//    Synchronisation part: 1 bit; when set, the frame counter's low 8 bits,
//    the game clock total's low 8 bits and the 32-bit synchronisation value.
//
// Header (little-endian): 0 magic 0x5052 ('RP'); 2 version 103; 4 CRC-32
// (polynomial 0x04C11DB7, most significant bit first, register from
// 0xFFFFFFFF, result complemented) of bytes 8 to 1159; 8 level id; 12 start
// time; 16 end time (0 until finished); 20 flags (bit 0 the block holds the
// player record, bit 1 the session block); 21 the 256-byte block; 277 the
// 880-byte slot table; 1157 three bytes of padding.
#include <cstddef>
#include <cstdint>

#include "net/game_message_block.h"

class CBitStream;

inline constexpr size_t kRecordingHeaderBytes = 1160;
inline constexpr uint16_t kRecordingMagic = 0x5052;
inline constexpr uint16_t kRecordingVersion = 103;
inline constexpr size_t kRecordingBlockBytes = 256;
inline constexpr size_t kRecordingSlotTableBytes = 880;
inline constexpr size_t kRecordingPlayerRecordBytes = 192;
inline constexpr size_t kRecordingFlaggedPlayerRecordBytes = 196;
inline constexpr size_t kRecordingSessionBlockBytes = 192;
inline constexpr uint8_t kRecordingHasPlayerRecord = 0x01;
inline constexpr uint8_t kRecordingHasSessionBlock = 0x02;

// Record kinds and field widths of the stream.
inline constexpr uint32_t kRecordEnd = 0;
inline constexpr uint32_t kRecordNewStep = 1;
inline constexpr uint32_t kRecordSameStep = 2;
inline constexpr uint32_t kRecordMessageBlock = kRecordKindMessageBlock;  // RecordGameMessageBlock
inline constexpr uint32_t kRecordStepBits = 7;
// Below this many bits of room the record buffer stops growing.
inline constexpr uint32_t kRecordReserveBits = 8192;
// Game milliseconds between two synchronisation records.
inline constexpr uint32_t kSyncIntervalMs = 1000;

struct RecordingHeader {
  uint16_t magic = 0;
  uint16_t version = 0;
  uint32_t checksum = 0;
  uint32_t level_id = 0;
  uint32_t start_time = 0;
  uint32_t end_time = 0;
  uint8_t flags = 0;
  uint8_t block[kRecordingBlockBytes] = {};
  uint8_t slot_table[kRecordingSlotTableBytes] = {};
  uint8_t padding[3] = {};

  // Magic and version set, every other field, block and the padding 0.
  void Init();
  // Computes the checksum field over bytes 8 to 1159.
  void Seal();
  // Clears the three words, the block and the slot table, and flag bits 0
  // and 1.
  void Clear();
  // Copies 192 bytes (196 when the current campaign is flagged) of the
  // player record into the block and sets flag bit 0; null clears the bit.
  void SetPlayerRecord(const uint8_t* record);
  void SetPlayerRecord(const uint8_t* record, bool flagged_campaign);
  // Copies the 192-byte session block and sets flag bit 1; null clears it.
  void SetSessionBlock(const uint8_t* block);
  // The block when its bit is set, else null.
  const uint8_t* GetPlayerRecord() const;
  const uint8_t* GetSessionBlock() const;
  void SetSlotTable(const uint8_t* table);

  // The checksum the header's bytes 8 to 1159 give.
  uint32_t ComputeChecksum() const;
  // Magic, version and checksum all match.
  bool IsValid() const;

  // Field-by-field form of the 1160 bytes.
  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);
  // Writes or reads the 1160 bytes as 8-bit fields of a stream.
  void Write(CBitStream& stream) const;
  void Read(CBitStream& stream);
};

// CRC-32 of the recording header (see above).
uint32_t RecordingChecksum(const uint8_t* bytes, size_t count);

// The synchronisation value of the current frame: the combined state
// checksum of the five providers (ui/state_sync_checksums.h), asked in their
// order.
uint32_t ComputeRecordingSyncValue();

// The header read by the last successful ReadPlaybackHeader.
const RecordingHeader& GetPlaybackHeader();
// Whether the recording being watched was made in a network match: its
// header's slot table holds the session's players. A replay taken over or
// stopped is no longer watched.
bool WatchingNetworkMatchRecording();

// Longest recording name SaveRecordingAs takes.
inline constexpr size_t kMaxRecordingNameLength = 31;
// Suffix of the replay store entry that holds a recording's start snapshot.
inline constexpr char16_t kRecordingSnapshotSuffix[] = u"_S";
// Notice time after a recording was stored.
inline constexpr int32_t kReplayNoticeMs = 5000;
