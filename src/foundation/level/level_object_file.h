#pragma once
// The level object file: every placed thing of a level, stored in the level
// package under the CrcString of the level's name.
//
// Layout (32-bit little-endian integers): a word not read, the name count n,
// n texts each ended by a 0 byte, a word not read, then chunks to the end of
// the file. A chunk is a u32 tag, a u32 payload length L and L payload bytes.
// A tag is a four-character constant whose first character is the most
// significant byte ("BEHV" is 0x42454856 and lies in the file as 'VHEB').
//
// The reader checks the framing before anything is created: a header that
// does not fit, a name that runs past the end, a chunk whose length runs past
// the end, and a chunk of a known tag that is too short for the fields read
// from it (or whose counts need more bytes than it has) make the whole file
// damaged. Unknown tags are skipped by their length.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t LevelChunkTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
         uint32_t(uint8_t(text[3]));
}

namespace level_chunk {
inline constexpr uint32_t kAnimatedProp = LevelChunkTag("APRP");
inline constexpr uint32_t kScriptRecord = LevelChunkTag("BEHV");
inline constexpr uint32_t kBoxTrigger = LevelChunkTag("BTRG");
inline constexpr uint32_t kCivilian = LevelChunkTag("CIVL");
inline constexpr uint32_t kEmitter = LevelChunkTag("EMT2");
inline constexpr uint32_t kFaction = LevelChunkTag("FACT");
inline constexpr uint32_t kBuilding = LevelChunkTag("FLAG");
inline constexpr uint32_t kGroup = LevelChunkTag("GRPD");
inline constexpr uint32_t kMusic = LevelChunkTag("IMU2");
inline constexpr uint32_t kLight = LevelChunkTag("LGHT");
inline constexpr uint32_t kPath = LevelChunkTag("MPAT");
inline constexpr uint32_t kOccluderSetting = LevelChunkTag("OCCC");
inline constexpr uint32_t kProp = LevelChunkTag("PROP");
inline constexpr uint32_t kParticles = LevelChunkTag("PRTC");
inline constexpr uint32_t kSoldier = LevelChunkTag("SLDR");
inline constexpr uint32_t kSlot = LevelChunkTag("SLOT");
inline constexpr uint32_t kSound2D = LevelChunkTag("SND2");
inline constexpr uint32_t kSound3D = LevelChunkTag("SND3");
inline constexpr uint32_t kOccluderBox = LevelChunkTag("SOCC");
inline constexpr uint32_t kSpawnPoint = LevelChunkTag("SPWN");
inline constexpr uint32_t kControlZones = LevelChunkTag("STDA");
inline constexpr uint32_t kWeaponProp = LevelChunkTag("SWPN");
inline constexpr uint32_t kEventTrigger = LevelChunkTag("TRIG");
// The names of the trigger records; older readers skip it.
inline constexpr uint32_t kTriggerNames = LevelChunkTag("TNAM");
inline constexpr uint32_t kVehicle = LevelChunkTag("VHCL");
inline constexpr uint32_t kWeapon = LevelChunkTag("WEPN");
inline constexpr uint32_t kWorld = LevelChunkTag("WRLD");
}  // namespace level_chunk

// Fixed payload offsets read by the level start.
namespace level_chunk_field {
inline constexpr uint32_t kBoxTriggerGpsWord = 0x50;
inline constexpr uint32_t kBoxTriggerFlag = 0x58;
inline constexpr uint32_t kBoxTriggerGpsValue = 0x9CED8E0Du;
inline constexpr uint32_t kFactionSubRecord = 0x3C;
inline constexpr uint32_t kGroupMembers = 0x0C;
inline constexpr uint32_t kLightColour = 0x0C;
inline constexpr uint32_t kSoldierOverride = 0x68;
inline constexpr uint32_t kSoldierTarget = 0x60;
inline constexpr uint32_t kSlotFlag = 0x1C;
inline constexpr uint32_t kSlotSubRecord = 0x20;
inline constexpr uint32_t kOccluderType = 0x4C;
inline constexpr uint32_t kOccluderTypeFixed = 0x722B0F02u;
}  // namespace level_chunk_field

// The fewest payload bytes a chunk of the tag needs for the fields read from
// it (0 for tags whose records only their owners read).
uint32_t LevelChunkMinimumLength(uint32_t tag);

// The tag as its four characters ("????" for bytes that are not printable).
std::string LevelChunkTagText(uint32_t tag);

struct LevelObjectChunk {
  uint32_t tag = 0;
  uint32_t length = 0;
  const uint8_t* payload = nullptr;
  uint32_t offset = 0;  // of the chunk's tag in the file
};

enum class LevelObjectFileError {
  kNone,
  kHeaderTruncated,     // the file ends inside the header words
  kNameRunsPastEnd,     // a name (or the name count) needs more bytes than remain
  kChunkHeaderTruncated,  // fewer than 8 bytes remain for a chunk's tag and length
  kChunkRunsPastEnd,    // a chunk's length runs past the end of the file
  kChunkTooShort,       // a known chunk is shorter than the fields read from it
  kChunkCountTooLarge,  // a count inside a chunk needs more bytes than it has
};

const char* LevelObjectFileErrorText(LevelObjectFileError error);

// Walks a level object file in memory. The data must outlive the reader.
class LevelObjectFileReader {
 public:
  // Reads the header; false (with the error set) when it is damaged.
  bool Open(const uint8_t* data, uint32_t size);
  // The next chunk; false at the end of the file or at a damaged chunk
  // (then Error() tells which).
  bool Next(LevelObjectChunk* chunk);
  // Walks every chunk from the first and checks its length and contents;
  // false at the first damaged one. Leaves the reader at the first chunk.
  bool CheckAll();

  LevelObjectFileError Error() const { return error_; }
  // Where the error was found (the chunk's offset) and its tag.
  uint32_t ErrorOffset() const { return errorOffset_; }
  uint32_t ErrorTag() const { return errorTag_; }
  // A clear description of the error for the log.
  std::string ErrorMessage() const;

  uint32_t NameCount() const { return static_cast<uint32_t>(names_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  uint32_t Size() const { return size_; }
  // Bytes not yet walked (header included until it is read).
  uint32_t BytesLeft() const { return size_ - position_; }
  // 1 - left / total, as the loading screen shows it.
  float Progress() const;

 private:
  bool Fail(LevelObjectFileError error, uint32_t offset, uint32_t tag);

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  uint32_t firstChunk_ = 0;
  std::vector<std::string> names_;
  LevelObjectFileError error_ = LevelObjectFileError::kNone;
  uint32_t errorOffset_ = 0;
  uint32_t errorTag_ = 0;
};

// Checks the counts inside a chunk of a known tag against its length (the
// "GRPD" member count and the nested "STDA" counts). False when they need
// more bytes than the payload holds.
bool LevelChunkCountsFit(uint32_t tag, const uint8_t* payload, uint32_t length);

// Little-endian reads from a payload; the caller has checked the length.
inline uint32_t PayloadU32(const uint8_t* payload, uint32_t offset) {
  return uint32_t(payload[offset]) | uint32_t(payload[offset + 1]) << 8 | uint32_t(payload[offset + 2]) << 16 |
         uint32_t(payload[offset + 3]) << 24;
}
float PayloadF32(const uint8_t* payload, uint32_t offset);
// A signed 8-bit count kept in a 4-byte slot.
inline int32_t PayloadCount8(const uint8_t* payload, uint32_t offset) {
  return static_cast<int8_t>(payload[offset]);
}
