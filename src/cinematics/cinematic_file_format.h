#pragma once
// The ".CIN" cinematic file: a version word (7), the table position, the
// cinematic blocks, then the table section: skipped blocks ({u32 n, n
// bytes} ended by a 0 length), the directory, four animation-record tables,
// the cast data block and the sound bank's place; a streamed wave bank from
// the next 2048-byte boundary; the sound-bank image. Everything is
// little-endian. Every size is checked against what the file holds, in 64
// bits, before anything is allocated.
#include <cstdint>
#include <string>
#include <vector>

#include "characters/animation/anim_store.h"

inline constexpr uint32_t kCinematicFileVersion = 7;
inline constexpr uint32_t kNoCastRecord = 0xFFFFFFFFu;
inline constexpr uint32_t kCinematicWaveBankAlign = 2048;
inline constexpr uint32_t kCinematicBlockHeaderSize = 248;
inline constexpr uint32_t kCinematicMaxLanguages = 20;

struct CinematicDirectoryEntry {
  uint32_t name_hash = 0;
  uint32_t block_position = 0;
  uint32_t block_size = 0;
  uint32_t cast_offset = kNoCastRecord;
};
// How a cinematic's animation clip is entered from a pose and left to it
// (the characters call it a scene event).
struct CinematicAnimRecordA {
  uint32_t clip = 0;   // the key: the clip's name hash
  uint32_t pose = 0;   // the idle pose's name hash it starts from and returns to
  uint32_t start = 0;  // the clip played from the pose into the animation
  uint32_t end = 0;    // the clip played from the animation back to the pose
  uint32_t hold = 0;   // the clip a soldier plays in place of its pose's own while it holds the animation
};
// What a clip is led into from and followed by.
struct CinematicAnimRecordB {
  uint32_t clip = 0;
  uint32_t lead_in = 0;
  uint32_t follow_up = 0;
};

// The table section as read.
struct CinematicFileTables {
  std::vector<CinematicDirectoryEntry> directory;
  std::vector<CinematicAnimRecordA> soldier_a;
  std::vector<CinematicAnimRecordB> soldier_b;
  std::vector<CinematicAnimRecordA> civilian_a;
  std::vector<CinematicAnimRecordB> civilian_b;
  std::vector<uint8_t> cast;
  uint32_t sound_position = 0;
  uint32_t sound_size = 0;
  // Where the streamed wave bank starts (with sound only).
  uint64_t wave_bank_offset = 0;
  uint32_t skipped_blocks = 0;
};

// Where the reader takes its bytes from: a file or memory.
class CinematicFileSource {
 public:
  virtual ~CinematicFileSource() = default;
  virtual uint64_t Size() = 0;
  // Reads `count` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* out, uint32_t count) = 0;
};
class CinematicMemorySource : public CinematicFileSource {
 public:
  CinematicMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* out, uint32_t count) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

enum class CinematicReadResult {
  kOk,
  kShortFile,      // the version word is not there
  kWrongVersion,   // quietly ignored
  kBadFormat,      // a count, size or offset that the file cannot hold
};
// Reads the table section. With `keep_tables` false (the shared file) the
// four record tables and the cast block are passed over, not kept. On
// anything but kOk `error` says what was wrong and `tables` is left empty.
CinematicReadResult ReadCinematicTables(CinematicFileSource& source, bool keep_tables, CinematicFileTables* tables,
                                        std::string* error);

// The cast record of a cinematic inside the cast block: a 16-byte head
// (mode hash, settle, gap, i16 count A, i16 count B) and A + B name hashes.
// Null when the offset is none or the record does not fit the block.
const uint8_t* FindCastRecordIn(const std::vector<uint8_t>& cast, uint32_t offset);

// The layout of a cinematic block.
struct CinematicLanguageEntry {
  uint32_t name_hash = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};
struct CinematicBlockLayout {
  uint32_t command_length = 0;
  std::vector<CinematicLanguageEntry> languages;
  uint32_t set_a_offset = 0;
  uint32_t set_b_offset = 0;
  uint32_t trigger_count = 0;
  uint32_t trigger_offset = 0;
  uint32_t condition_count = 0;
  uint32_t condition_offset = 0;
  uint32_t face_bank_offset = 0;
  uint32_t face_bank_size = 0;
};
// Checks the block against its size and gives its layout; the two
// animation sets are read into `set_a` and `set_b` (emptied again on a
// refusal). `name` names the block in the error.
bool ParseCinematicBlock(const uint8_t* block, uint32_t size, const char* name, CinematicBlockLayout* layout,
                         AnimSet* set_a, AnimSet* set_b, std::string* error);
