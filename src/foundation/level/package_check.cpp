#include "foundation/level/package_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string* error, const char* format, ...) {
  if (error) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
  }
  return false;
}

using namespace package_header;

// Header offsets that name a table or block of the image.
constexpr uint32_t kPlainOffsets[] = {kSpareOffsetA, kSpareOffsetB, kCollisionData, kVoiceOverTable,
                                      kTextKeyTable};

// Entry range of a directory: [first entry, end of entries).
struct DirectoryRange {
  uint32_t offset;
  int32_t count;
  uint64_t end;
};

DirectoryRange RangeOf(const PackageImage& image, uint32_t offset) {
  const int32_t count = static_cast<int32_t>(image.U32(offset));
  const uint64_t end = uint64_t{offset} + 4 + uint64_t{kPackageDirectoryEntrySize} * static_cast<uint32_t>(std::max(count, 0));
  return {offset, count, end};
}

bool CheckDirectory(const PackageImage& image, uint32_t offset, const char* name, uint64_t* filesBegin,
                    uint64_t* filesEnd, std::string* error) {
  const DirectoryRange range = RangeOf(image, offset);
  if (range.count < 0) return Fail(error, "%s directory: negative entry count %d", name, range.count);
  if (range.end > image.Size()) {
    return Fail(error, "%s directory: %d entries do not fit the image", name, range.count);
  }
  *filesBegin = range.end;
  *filesEnd = range.end;
  bool first = true;
  for (int32_t i = 0; i < range.count; ++i) {
    const uint32_t entry = offset + 4 + kPackageDirectoryEntrySize * static_cast<uint32_t>(i);
    const uint32_t size = image.U32(entry + 4);
    const uint32_t data = image.PointerAt(entry + 8);
    if (data == kNullImageOffset) {
      return Fail(error, "%s directory: entry %d has a data word that is not relocated", name, i);
    }
    if (!image.Contains(data, size)) {
      return Fail(error, "%s directory: entry %d (%u bytes at %u) is outside the image", name, i, size, data);
    }
    const uint64_t end = uint64_t{data} + size;
    if (first || data < *filesBegin) *filesBegin = data;
    *filesEnd = std::max(*filesEnd, end);
    first = false;
  }
  return true;
}

}  // namespace

bool CheckPackageHeader(const LevelPackageHeader& header, uint64_t fileSize, std::string* error) {
  const uint32_t imageSize = header.ImageSize();
  const uint32_t graphicsSize = header.GraphicsSize();
  if (imageSize < 8) return Fail(error, "image size %u is too small", imageSize);
  if (imageSize > kMaxPackageImageSize) return Fail(error, "image size %u is too large", imageSize);
  if (graphicsSize > kMaxPackageGraphicsSize) return Fail(error, "graphics block size %u is too large", graphicsSize);

  // The streams and blocks must lie inside the file.
  if (header.IsCompressed()) {
    const uint64_t imageEnd = kPackageSectorSize + uint64_t{header.ImageCompressedSize()};
    if (imageEnd > fileSize) {
      return Fail(error, "compressed image of %u bytes runs past the end of the file", header.ImageCompressedSize());
    }
    const uint64_t next = kPackageSectorSize + RoundUpTo(header.ImageCompressedSize(), kPackageSectorSize);
    if (graphicsSize > 0) {
      if (header.GraphicsCompressedSize() == 0) return Fail(error, "graphics block has no compressed size");
      if (next + header.GraphicsCompressedSize() > fileSize) {
        return Fail(error, "compressed graphics block runs past the end of the file");
      }
    }
  } else {
    const uint64_t end = kPackageSectorSize + uint64_t{imageSize} + graphicsSize;
    if (end > fileSize) {
      return Fail(error, "file of %llu bytes is shorter than its image and graphics block (%llu)",
                  static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(end));
    }
  }

  for (int i = 0; i < kPackageSectionCount; ++i) {
    const uint32_t offset = header.SectionOffset(i);
    const int32_t count = header.SectionCount(i);
    if (count < 0) return Fail(error, "section %d: negative record count %d", i, count);
    const uint64_t bytes = uint64_t{PackageSectionRecordSize(i)} * static_cast<uint32_t>(count);
    if (uint64_t{offset} + bytes > imageSize) {
      return Fail(error, "section %d: %d records at %u do not fit the image", i, count, offset);
    }
  }
  for (uint32_t field : kPlainOffsets) {
    if (header.U32(field) > imageSize) return Fail(error, "header offset 0x%X lies outside the image", field);
  }
  if (header.U32(kSubtitleTable) > imageSize) return Fail(error, "subtitle table lies outside the image");
  for (uint32_t field : {kLoadingDirectory, kResidentDirectory}) {
    if (uint64_t{header.U32(field)} + 4 > imageSize) {
      return Fail(error, "directory at header offset 0x%X lies outside the image", field);
    }
  }
  const int32_t relocations = header.RelocationCount();
  if (relocations < 0) return Fail(error, "negative relocation count %d", relocations);
  if (uint64_t{header.RelocationTable()} + uint64_t{4} * static_cast<uint32_t>(relocations) > imageSize) {
    return Fail(error, "relocation table of %d entries does not fit the image", relocations);
  }
  return true;
}

bool CheckPackageImage(const LevelPackageHeader& header, const PackageImage& image, std::string* error) {
  const uint32_t loading = header.LoadingDirectory();
  const uint32_t resident = header.ResidentDirectory();
  uint64_t loadingBegin = 0, loadingEnd = 0, residentBegin = 0, residentEnd = 0;
  if (!CheckDirectory(image, loading, "loading", &loadingBegin, &loadingEnd, error)) return false;
  if (!CheckDirectory(image, resident, "resident", &residentBegin, &residentEnd, error)) return false;

  // The loading directory and its files are the image's tail: its memory is
  // given back from the directory on, so nothing else may lie there.
  const uint64_t loadingEntriesEnd = RangeOf(image, loading).end;
  if (loadingBegin < loadingEntriesEnd) return Fail(error, "a loading file lies before its directory's end");
  if (resident >= loading || residentEnd > loading || RangeOf(image, resident).end > loading) {
    return Fail(error, "the resident directory or its files overlap the loading directory's tail");
  }
  for (int i = 0; i < kPackageSectionCount; ++i) {
    const uint64_t end = uint64_t{header.SectionOffset(i)} +
                         uint64_t{PackageSectionRecordSize(i)} * static_cast<uint32_t>(header.SectionCount(i));
    if (header.SectionCount(i) > 0 && end > loading) {
      return Fail(error, "section %d overlaps the loading directory's tail", i);
    }
  }
  return true;
}

std::vector<PackageEntry> ReadPackageDirectory(const PackageImage& image, uint32_t directoryOffset) {
  std::vector<PackageEntry> entries;
  const int32_t count = static_cast<int32_t>(image.U32(directoryOffset));
  if (count <= 0) return entries;
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = directoryOffset + 4 + kPackageDirectoryEntrySize * static_cast<uint32_t>(i);
    PackageEntry e;
    e.nameHash = image.U32(entry);
    e.size = image.U32(entry + 4);
    const uint32_t data = image.PointerAt(entry + 8);
    e.data = data == kNullImageOffset ? nullptr : image.At(data, e.size);
    entries.push_back(e);
  }
  return entries;
}
