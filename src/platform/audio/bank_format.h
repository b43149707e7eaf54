#pragma once
// The sound-bank image as the program reads it. Everything else in an image
// belongs to the audio engine.
//
//   0x00  "SDBK"
//   0x06  u16  a word the bank clears before the engine sees it
//   0x18  u16  flags; bit 0 set: the bank has no cue index
//   0x1E  u16  cue count
//   0x28  the bank's name, 0-terminated, at most 16 bytes
//   0x38  the cue table, one 20-byte entry per cue:
//         +0  u8   mixing category (0 to 4)
//         +1  u8   placement: 0 point (3-D), 1 two-dimensional, 2 direct
//         +2  u16  0xFFFF: the cue's properties are not read
//         +4  u32  image offset of the cue's name, 0 for none
//         +8  u32  length in milliseconds (0xFFFFFFFF: loops until stopped)
//         +12 u32  property value
//         +16 u32  wave index in the bank's wave bank
//
// When the first cue's name is "CRC", the names were replaced by hashes: the
// cue-count 32-bit hashes follow those four bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace sound_bank {
inline constexpr uint32_t kClearedWord = 0x06;
inline constexpr uint32_t kFlags = 0x18;
inline constexpr uint32_t kCueCount = 0x1E;
inline constexpr uint32_t kName = 0x28;
inline constexpr uint32_t kNameBytes = 16;
inline constexpr uint32_t kCueTable = 0x38;
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kEntryCategory = 0;
inline constexpr uint32_t kEntryPlacement = 1;
inline constexpr uint32_t kEntryProperties = 2;
inline constexpr uint32_t kEntryName = 4;
inline constexpr uint32_t kEntryLength = 8;
inline constexpr uint32_t kEntryValue = 12;
inline constexpr uint32_t kEntryWave = 16;
inline constexpr uint8_t kLastCategory = 4;
inline constexpr uint8_t kLastPlacement = 2;
inline constexpr uint16_t kNoProperties = 0xFFFF;
inline constexpr uint32_t kLoops = 0xFFFFFFFFu;
inline constexpr uint16_t kFlagNoIndex = 0x0001;
}  // namespace sound_bank

// One cue of a bank image, read field by field.
struct SoundBankEntry {
  uint8_t category = 0;
  uint8_t placement = 0;
  uint16_t properties = 0;
  uint32_t name_offset = 0;
  uint32_t length_ms = 0;
  int32_t value = 0;
  uint32_t wave = 0;
};

// What the program knows of a bank image after checking it: its name, its
// entries and the cue hashes in table order (empty when the bank has no
// index).
struct SoundBankLayout {
  std::string name;
  uint32_t name_hash = 0;
  uint16_t flags = 0;
  bool crc_form = false;
  std::vector<SoundBankEntry> entries;
  std::vector<uint32_t> cue_hashes;
};

// The hash of a cue: CrcString of "bank::cue", built from the bank's name
// hash so that the whole text never needs to exist.
uint32_t SoundCueHash(uint32_t bank_name_hash, const char* cue_name);

// Checks an image and reads it. Every offset and count is checked against
// the size: the table must fit, each name must end inside the image, and a
// "CRC" table must fit. False with the reason in `error` for a bad image.
// `need_mark` asks for "SDBK" at offset 0.
bool ReadSoundBankLayout(const uint8_t* image, uint32_t size, bool need_mark, SoundBankLayout* out,
                         std::string* error);

// The name of cue `index` for the debug line: "Invalid Cue" outside the table,
// "No Name" for a cue without a name or a bank of hashes.
std::string SoundBankCueName(const uint8_t* image, uint32_t size, int index);

// Builds a bank image (the data tool and tests). Each cue gives its name
// and entry; with `crc_form` the names are replaced by their hashes.
struct SoundBankCueSource {
  std::string name;
  SoundBankEntry entry;
};
std::vector<uint8_t> BuildSoundBankImage(const std::string& name, const std::vector<SoundBankCueSource>& cues,
                                         bool crc_form, uint16_t flags = 0);
