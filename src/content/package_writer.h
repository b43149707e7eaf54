#pragma once
// Writes level packages in the layout the reader takes: the 2048-byte header
// sector, the image (stored and padded to whole sectors, or one zlib stream
// padded to whole sectors), then the graphics block (stored, or one zlib
// stream when the image is compressed), padded so that every sector-rounded
// read stays inside the file.
//
// The image is laid out in the order records are added; Build appends the
// resident directory with its files, empty text tables where none was given,
// the relocation table, and last (on a 4 KB boundary, so that its pages can
// be given back) the loading directory with its files, each file on a 16-byte
// boundary. Every pointer field written with PutPointer, and every directory
// entry's data word, is listed in the relocation table.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/level/package_format.h"

class LevelPackageWriter {
 public:
  // Reserves `size` zeroed bytes of the image on an `align` boundary and
  // returns their image offset.
  uint32_t Allocate(uint32_t size, uint32_t align = 4);
  // Allocates `count` records of the section's size (or of `recordSize` for a
  // section without one) and enters the array in the header.
  uint32_t AddSection(int section, int32_t count, uint32_t recordSize = 0);
  // Enters an array placed by the caller.
  void SetSection(int section, uint32_t offset, int32_t count);

  void PutU32(uint32_t offset, uint32_t value);
  void PutU16(uint32_t offset, uint16_t value);
  void PutU8(uint32_t offset, uint8_t value);
  void PutF32(uint32_t offset, float value);
  void PutBytes(uint32_t offset, const void* bytes, size_t size);
  // Stores `target` (an image offset) at `field` and lists the field in the
  // relocation table.
  void PutPointer(uint32_t field, uint32_t target);
  // Lists a word without changing it (for tests of damaged tables).
  void AddRelocation(uint32_t field) { relocations_.push_back(field); }

  // Files of the two directories, by name (hashed with CrcString) or hash.
  void AddResidentFile(const std::string& name, const std::vector<uint8_t>& bytes);
  void AddLoadingFile(const std::string& name, const std::vector<uint8_t>& bytes);
  void AddResidentFileHash(uint32_t nameHash, const std::vector<uint8_t>& bytes);
  void AddLoadingFileHash(uint32_t nameHash, const std::vector<uint8_t>& bytes);
  // The level collision data: a loading file named "level.mopp" that header
  // offset 0x1C0 points at (unless a triangle section is set).
  void SetCollisionData(const std::vector<uint8_t>& bytes);
  // The level's triangle section: bytes placed in the image now (16-byte
  // aligned, outside the loading directory, so they stay for the whole
  // level), which header offset 0x1C0 then locates. "level.mopp" is then an
  // ordinary loading file.
  void SetTriangleSection(const std::vector<uint8_t>& bytes);

  // Appends bytes to the graphics block on an `align` boundary; returns their
  // offset in the block.
  uint32_t AddGraphics(const std::vector<uint8_t>& bytes, uint32_t align = 16);
  uint32_t GraphicsSize() const { return static_cast<uint32_t>(graphics_.size()); }

  // Header fields written as given (lights, the spare words, table offsets).
  void SetHeaderU32(uint32_t offset, uint32_t value) { header_.SetU32(offset, value); }
  void SetHeaderF32(uint32_t offset, float value) { header_.SetF32(offset, value); }
  // Table offsets of the header; unset ones get an empty table ({count 0}).
  void SetVoiceOverTable(uint32_t offset) { voiceOver_ = offset; }
  void SetTextKeyTable(uint32_t offset) { textKeys_ = offset; }
  void SetSubtitleTable(uint32_t offset) { header_.SetU32(package_header::kSubtitleTable, offset); }

  uint32_t ImageSize() const { return static_cast<uint32_t>(image_.size()); }
  // A word written so far (0 outside the image), and the header as it
  // stands, for steps that find records an earlier step wrote.
  uint32_t U32At(uint32_t offset) const {
    return uint64_t{offset} + 4 <= image_.size() ? LoadLE32(image_.data() + offset) : 0;
  }
  const LevelPackageHeader& Header() const { return header_; }

  // The whole file. With `compress` the image and the graphics block are zlib
  // streams. The writer can build more than once.
  std::vector<uint8_t> Build(bool compress) const;
  // The header of the last Build.
  const LevelPackageHeader& BuiltHeader() const { return built_; }

 private:
  struct File {
    uint32_t hash;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> image_;
  std::vector<uint32_t> relocations_;
  std::vector<File> resident_;
  std::vector<File> loading_;
  std::vector<uint8_t> graphics_;
  LevelPackageHeader header_;
  uint32_t voiceOver_ = kUnset;
  uint32_t textKeys_ = kUnset;
  int collisionFile_ = -1;  // index into loading_
  uint32_t triangleSection_ = kUnset;
  mutable LevelPackageHeader built_;

  static constexpr uint32_t kUnset = 0xFFFFFFFFu;
};

// zlib stream (header, window bits 15) of `bytes`.
std::vector<uint8_t> CompressPackageStream(const std::vector<uint8_t>& bytes);
