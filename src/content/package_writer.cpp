/*
 * Builds a level package in memory: records are laid out in a growing byte image, and Build turns
 * that image, the queued files and the graphics block into the finished file. Callers refer to
 * places in the image by offset, since the storage may move when the image grows. Adding a section
 * allocates its array and enters it in the header, after which the Put methods fill the records.
 * Build works on copies, so the same writer can be extended and built again.
 */
#include "content/package_writer.h"

#include <zlib.h>

#include <cstring>

#include "core/text/crc_string.h"

namespace {

void PadTo(std::vector<uint8_t>& bytes, uint64_t granule) {
  bytes.resize(static_cast<size_t>(RoundUpTo(bytes.size(), granule)), 0);
}

// Pads before taking the offset, so the returned position is aligned. An image of 20 bytes with
// align 16 and size 8 returns 32 and ends at 40 bytes. Null `bytes` reserves zeroed space, which
// Allocate and the tables in Build rely on.
uint32_t Append(std::vector<uint8_t>& image, const void* bytes, size_t size, uint32_t align) {
  PadTo(image, align);
  const uint32_t at = static_cast<uint32_t>(image.size());
  image.resize(image.size() + size, 0);
  if (size && bytes) std::memcpy(image.data() + at, bytes, size);
  return at;
}

}  // namespace

std::vector<uint8_t> CompressPackageStream(const std::vector<uint8_t>& bytes) {
  // compressBound gives the worst-case size, and compress2 replaces it with the real one, to which
  // the buffer is cut. An empty result means zlib failed, because even empty input yields a stream
  // with a header.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

uint32_t LevelPackageWriter::Allocate(uint32_t size, uint32_t align) {
  return Append(image_, nullptr, size, align ? align : 1);
}

uint32_t LevelPackageWriter::AddSection(int section, int32_t count, uint32_t recordSize) {
  // A size fixed for the section wins over the caller's `recordSize`. A count of zero or less
  // allocates no records but is still entered in the header as given.
  const uint32_t size = PackageSectionRecordSize(section) ? PackageSectionRecordSize(section) : recordSize;
  const uint32_t offset = Allocate(size * static_cast<uint32_t>(count > 0 ? count : 0), 16);
  SetSection(section, offset, count);
  return offset;
}

void LevelPackageWriter::SetSection(int section, uint32_t offset, int32_t count) {
  if (section < 0 || section >= kPackageSectionCount) return;
  header_.SetU32(package_header::kSectionOffsets + 4 * static_cast<uint32_t>(section), offset);
  header_.SetU32(package_header::kSectionCounts + 4 * static_cast<uint32_t>(section), static_cast<uint32_t>(count));
}

void LevelPackageWriter::PutU32(uint32_t offset, uint32_t value) {
  // The sum is taken in 64 bits because 0xFFFFFFFE + 4 would wrap to 2 in 32 bits and pass the
  // test. A write that does not fit is dropped without a report.
  if (uint64_t{offset} + 4 <= image_.size()) StoreLE32(image_.data() + offset, value);
}
void LevelPackageWriter::PutU16(uint32_t offset, uint16_t value) {
  if (uint64_t{offset} + 2 <= image_.size()) StoreLE16(image_.data() + offset, value);
}
void LevelPackageWriter::PutU8(uint32_t offset, uint8_t value) {
  if (offset < image_.size()) image_[offset] = value;
}
void LevelPackageWriter::PutF32(uint32_t offset, float value) {
  if (uint64_t{offset} + 4 <= image_.size()) StoreLEF32(image_.data() + offset, value);
}
void LevelPackageWriter::PutBytes(uint32_t offset, const void* bytes, size_t size) {
  if (uint64_t{offset} + size <= image_.size() && size) std::memcpy(image_.data() + offset, bytes, size);
}
void LevelPackageWriter::PutPointer(uint32_t field, uint32_t target) {
  PutU32(field, target);
  relocations_.push_back(field);
}

void LevelPackageWriter::AddResidentFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  AddResidentFileHash(CrcString(0, name.c_str()), bytes);
}
void LevelPackageWriter::AddLoadingFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  AddLoadingFileHash(CrcString(0, name.c_str()), bytes);
}
void LevelPackageWriter::AddResidentFileHash(uint32_t nameHash, const std::vector<uint8_t>& bytes) {
  resident_.push_back({nameHash, bytes});
}
void LevelPackageWriter::AddLoadingFileHash(uint32_t nameHash, const std::vector<uint8_t>& bytes) {
  loading_.push_back({nameHash, bytes});
}
void LevelPackageWriter::SetCollisionData(const std::vector<uint8_t>& bytes) {
  // Taken before the push, so it is the index the new file is about to get. Its image offset is
  // known once Build has laid out the loading directory.
  collisionFile_ = static_cast<int>(loading_.size());
  AddLoadingFile("level.mopp", bytes);
}

void LevelPackageWriter::SetTriangleSection(const std::vector<uint8_t>& bytes) {
  triangleSection_ = Append(image_, bytes.data(), bytes.size(), 16);
}

uint32_t LevelPackageWriter::AddGraphics(const std::vector<uint8_t>& bytes, uint32_t align) {
  return Append(graphics_, bytes.data(), bytes.size(), align ? align : 1);
}

std::vector<uint8_t> LevelPackageWriter::Build(bool compress) const {
  std::vector<uint8_t> image = image_;
  std::vector<uint32_t> relocations = relocations_;
  LevelPackageHeader header = header_;

  // Empty tables for the header offsets that are always resolved.
  if (voiceOver_ == kUnset || textKeys_ == kUnset) {
    // Sixteen zero bytes read as a count of 0, and both tables may share them.
    const uint32_t empty = Append(image, nullptr, 16, 16);
    header.SetU32(package_header::kVoiceOverTable, voiceOver_ == kUnset ? empty : voiceOver_);
    header.SetU32(package_header::kTextKeyTable, textKeys_ == kUnset ? empty : textKeys_);
  } else {
    header.SetU32(package_header::kVoiceOverTable, voiceOver_);
    header.SetU32(package_header::kTextKeyTable, textKeys_);
  }

  // A directory: the count, the entries, then each file on 16 bytes.
  auto writeDirectory = [&](const std::vector<File>& files, uint32_t align, std::vector<uint32_t>* fileOffsets) {
    // The entries are reserved before the file bodies, which are appended behind them. Appending
    // may move the storage, so the stores below go through image.data() afresh rather than through
    // a kept pointer.
    const uint32_t at = Append(image, nullptr, 4 + kPackageDirectoryEntrySize * files.size(), align);
    StoreLE32(image.data() + at, static_cast<uint32_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      const uint32_t data = Append(image, files[i].bytes.data(), files[i].bytes.size(), 16);
      const uint32_t entry = at + 4 + kPackageDirectoryEntrySize * static_cast<uint32_t>(i);
      StoreLE32(image.data() + entry, files[i].hash);
      StoreLE32(image.data() + entry + 4, static_cast<uint32_t>(files[i].bytes.size()));
      StoreLE32(image.data() + entry + 8, data);
      relocations.push_back(entry + 8);
      if (fileOffsets) fileOffsets->push_back(data);
    }
    return at;
  };
  header.SetU32(package_header::kResidentDirectory, writeDirectory(resident_, 16, nullptr));

  // The relocation table lists the loading directory's words too, so its
  // place is reserved before the directory is laid out.
  const uint32_t relocationCount = static_cast<uint32_t>(relocations.size() + loading_.size());
  // writeDirectory will add one relocation per loading file, so the final count is known here: 5
  // pointer fields, 2 resident files and 3 loading files make 10 words, or 40 bytes. Filling waits
  // until the loading directory has added its words.
  const uint32_t table = Append(image, nullptr, 4 * relocationCount, 16);
  std::vector<uint32_t> loadingFiles;
  header.SetU32(package_header::kLoadingDirectory, writeDirectory(loading_, kPackageTrimGranule, &loadingFiles));
  // A triangle section wins over the collision file. With neither, the header word keeps what it
  // held before Build.
  if (triangleSection_ != kUnset) {
    header.SetU32(package_header::kCollisionData, triangleSection_);
  } else if (collisionFile_ >= 0 && static_cast<size_t>(collisionFile_) < loadingFiles.size()) {
    header.SetU32(package_header::kCollisionData, loadingFiles[static_cast<size_t>(collisionFile_)]);
  }
  for (size_t i = 0; i < relocations.size(); ++i) StoreLE32(image.data() + table + 4 * i, relocations[i]);
  header.SetU32(package_header::kRelocationTable, table);
  header.SetU32(package_header::kRelocationCount, static_cast<uint32_t>(relocations.size()));

  std::vector<uint8_t> file(kPackageSectorSize, 0);
  header.SetU32(package_header::kGraphicsSize, static_cast<uint32_t>(graphics_.size()));
  if (compress) {
    header.SetU32(package_header::kImageSize, static_cast<uint32_t>(image.size()));
    const std::vector<uint8_t> imageStream = CompressPackageStream(image);
    const std::vector<uint8_t> graphicsStream = graphics_.empty() ? std::vector<uint8_t>() : CompressPackageStream(graphics_);
    header.SetU32(package_header::kImageCompressedSize, static_cast<uint32_t>(imageStream.size()));
    header.SetU32(package_header::kGraphicsCompressedSize, static_cast<uint32_t>(graphicsStream.size()));
    file.insert(file.end(), imageStream.begin(), imageStream.end());
    PadTo(file, kPackageSectorSize);
    file.insert(file.end(), graphicsStream.begin(), graphicsStream.end());
  } else {
    // Padding comes before the size is recorded, so the stored image size covers the padding and
    // the graphics block starts on a sector boundary. The compressed branch records the unpadded
    // size instead.
    PadTo(image, kPackageSectorSize);
    header.SetU32(package_header::kImageSize, static_cast<uint32_t>(image.size()));
    header.SetU32(package_header::kImageCompressedSize, 0);
    header.SetU32(package_header::kGraphicsCompressedSize, 0);
    file.insert(file.end(), image.begin(), image.end());
    file.insert(file.end(), graphics_.begin(), graphics_.end());
  }
  PadTo(file, kPackageSectorSize);
  std::memcpy(file.data(), header.bytes, kPackageHeaderSize);
  built_ = header;
  return file;
}
