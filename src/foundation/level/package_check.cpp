/*
 * Checks a level package in stages before its contents are used, and reads its file directories.
 * CheckPackageHeader compares the header's sizes, offsets and counts with the file and image
 * sizes. CheckPackageImage then looks into the image at the two directories and tests that the
 * loading one forms the tail, and CheckPackageRecords tests the floats of lights and scene nodes.
 * The later stages use section ranges and directory offsets that only the header stage has
 * bounded, so it has to pass first. Each stage stops at its first failure and describes it in the
 * error text.
 */
#include "foundation/level/package_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// The attribute lets the compiler check the arguments against the format string: the format is
// parameter 2 and its values start at parameter 3.
bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string* error, const char* format, ...) {
  // A null error is allowed for callers that want only the verdict. Longer messages are cut to 199
  // characters and a terminator.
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
  // Held in 64 bits so that a huge count gives a large end that can be compared with the image
  // size, not a wrapped small one.
  uint64_t end;
};

DirectoryRange RangeOf(const PackageImage& image, uint32_t offset) {
  const int32_t count = static_cast<int32_t>(image.U32(offset));
  // The 4 skips the count word in front of the entries. A negative count is treated as 0 here, so
  // the end falls just behind that word, while the returned count keeps its sign for the caller to
  // refuse.
  const uint64_t end = uint64_t{offset} + 4 + uint64_t{kPackageDirectoryEntrySize} * static_cast<uint32_t>(std::max(count, 0));
  return {offset, count, end};
}

// Besides checking each entry, this reports the span of the files: the lowest data start and the
// highest data end. An empty directory reports the end of its entries for both, which lets the
// caller's overlap tests work without a special case.
bool CheckDirectory(const PackageImage& image, uint32_t offset, const char* name, uint64_t* filesBegin,
                    uint64_t* filesEnd, std::string* error) {
  const DirectoryRange range = RangeOf(image, offset);
  if (range.count < 0) return Fail(error, "%s directory: negative entry count %d", name, range.count);
  if (range.end > image.Size()) {
    return Fail(error, "%s directory: %d entries do not fit the image", name, range.count);
  }
  *filesBegin = range.end;
  *filesEnd = range.end;
  // The lowest start begins as the end of the entries, and the first file must replace it even
  // when it lies higher. With entries ending at 200 and files at 240 and 300, the result must be
  // 240, and a plain minimum would stay at 200. The highest end needs no such flag, since it
  // should cover the entries as well.
  bool first = true;
  for (int32_t i = 0; i < range.count; ++i) {
    const uint32_t entry = offset + 4 + kPackageDirectoryEntrySize * static_cast<uint32_t>(i);
    const uint32_t size = image.U32(entry + 4);
    const uint32_t data = image.PointerAt(entry + 8);
    // Tested before the range check so that a word without a relocation gets its own message and
    // is not taken for an offset.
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
    // The image's stream starts one sector into the file, behind the header sector. Its end is
    // tested without rounding, so a package with no graphics block may end without padding.
    const uint64_t imageEnd = kPackageSectorSize + uint64_t{header.ImageCompressedSize()};
    if (imageEnd > fileSize) {
      return Fail(error, "compressed image of %u bytes runs past the end of the file", header.ImageCompressedSize());
    }
    // The graphics stream begins at the next sector boundary after the image's stream, so the
    // rounded size is used here.
    const uint64_t next = kPackageSectorSize + RoundUpTo(header.ImageCompressedSize(), kPackageSectorSize);
    if (graphicsSize > 0) {
      if (header.GraphicsCompressedSize() == 0) return Fail(error, "graphics block has no compressed size");
      if (next + header.GraphicsCompressedSize() > fileSize) {
        return Fail(error, "compressed graphics block runs past the end of the file");
      }
    }
  } else {
    // Without compression the graphics block follows the image directly, with no rounding between
    // them. The sum is taken in 64 bits, so two large sizes cannot wrap to a small end.
    const uint64_t end = kPackageSectorSize + uint64_t{imageSize} + graphicsSize;
    if (end > fileSize) {
      return Fail(error, "file of %llu bytes is shorter than its image and graphics block (%llu)",
                  static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(end));
    }
  }

  for (int i = 0; i < kPackageSectionCount; ++i) {
    const uint32_t offset = header.SectionOffset(i);
    const int32_t count = header.SectionCount(i);
    // Negative counts must be refused before the cast below, which would turn -1 into 4294967295.
    // The later stages rely on this test when they multiply by the count.
    if (count < 0) return Fail(error, "section %d: negative record count %d", i, count);
    const uint64_t bytes = uint64_t{PackageSectionRecordSize(i)} * static_cast<uint32_t>(count);
    // An empty section still needs an offset no greater than the image size, since its byte count
    // of 0 leaves the offset alone in the sum.
    if (uint64_t{offset} + bytes > imageSize) {
      return Fail(error, "section %d: %d records at %u do not fit the image", i, count, offset);
    }
  }
  for (uint32_t field : kPlainOffsets) {
    // Only the start is tested, as these offsets come with no length here. An offset equal to the
    // image size passes.
    if (header.U32(field) > imageSize) return Fail(error, "header offset 0x%X lies outside the image", field);
  }
  if (header.U32(kSubtitleTable) > imageSize) return Fail(error, "subtitle table lies outside the image");
  for (uint32_t field : {kLoadingDirectory, kResidentDirectory}) {
    // The extra 4 bytes make room for the directory's entry count, which CheckDirectory reads
    // before it can test anything else.
    if (uint64_t{header.U32(field)} + 4 > imageSize) {
      return Fail(error, "directory at header offset 0x%X lies outside the image", field);
    }
  }
  const int32_t relocations = header.RelocationCount();
  if (relocations < 0) return Fail(error, "negative relocation count %d", relocations);
  // Each relocation takes 4 bytes: 10 entries at offset 960 end at 1000 and just fit an image of
  // 1000 bytes.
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
  // A loading directory without files passes, because its reported start equals the end of its
  // entries.
  if (loadingBegin < loadingEntriesEnd) return Fail(error, "a loading file lies before its directory's end");
  // The resident directory must start before the loading one, and its entries and files must end
  // no later than the loading directory starts. Its files may lie on either side of their own
  // directory.
  if (resident >= loading || residentEnd > loading || RangeOf(image, resident).end > loading) {
    return Fail(error, "the resident directory or its files overlap the loading directory's tail");
  }
  for (int i = 0; i < kPackageSectionCount; ++i) {
    const uint64_t end = uint64_t{header.SectionOffset(i)} +
                         uint64_t{PackageSectionRecordSize(i)} * static_cast<uint32_t>(header.SectionCount(i));
    // Empty sections are left out, so their offsets may point into the tail. With the loading
    // directory at 5000, two 100-byte records at 4800 end exactly there and pass; a third would
    // end at 5100 and be refused.
    if (header.SectionCount(i) > 0 && end > loading) {
      return Fail(error, "section %d overlaps the loading directory's tail", i);
    }
  }
  return true;
}

namespace {

// NaN fails both comparisons.
bool InRange(float value, float low, float high) { return value >= low && value <= high; }

// Colours may not be negative, whereas Coordinates accepts the same distance on both sides of
// zero. The limits themselves are accepted in both.
bool Colours(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!InRange(values[i], 0.0f, kMaxPackageLightColour)) return false;
  return true;
}

bool Coordinates(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!InRange(values[i], -kMaxPackageCoordinate, kMaxPackageCoordinate)) return false;
  return true;
}

// One row for each light value in the header. The colour flag selects which of the two range tests
// applies, and count may be at most 4, the size of the buffer that CheckPackageRecords reads into.
struct HeaderLightField {
  uint32_t offset;
  int count;
  bool colour;
  const char* name;
};
constexpr HeaderLightField kHeaderLights[] = {
    {kAmbientColour, 4, true, "ambient colour"},
    {kKeyLightColour, 4, true, "key light's colour"},
    {kKeyLightDirection, 3, false, "key light's direction"},
    {kFillLightColour, 4, true, "fill light's colour"},
    {kFillLightDirection, 3, false, "fill light's direction"},
};

// Reads `count` floats of the image from `offset` on.
void ReadFloats(const PackageImage& image, uint32_t offset, int count, float* out) {
  for (int i = 0; i < count; ++i) out[i] = image.F32(offset + 4 * static_cast<uint32_t>(i));
}

// The first record of `section` that `bad` refuses, named in `error`.
template <class Bad>
bool CheckSection(const LevelPackageHeader& header, int section, std::string* error, Bad&& bad) {
  // The callback gets a record's image offset and returns null to accept it or the reason to
  // refuse it. The records are read without a range test here, which is why CheckPackageHeader has
  // to have accepted the section's offset and count.
  const uint32_t size = PackageSectionRecordSize(section);
  const uint32_t first = header.SectionOffset(section);
  for (int32_t i = 0; i < header.SectionCount(section); ++i) {
    const uint32_t r = first + size * static_cast<uint32_t>(i);
    if (const char* why = bad(r)) return Fail(error, "section %d, record at %u: %s", section, r, why);
  }
  return true;
}

}  // namespace

bool CheckPackageRecords(const LevelPackageHeader& header, const PackageImage& image, std::string* error) {
  for (const HeaderLightField& field : kHeaderLights) {
    float values[4];
    for (int i = 0; i < field.count; ++i) values[i] = header.F32(field.offset + 4 * static_cast<uint32_t>(i));
    if (field.colour ? !Colours(values, field.count) : !Coordinates(values, field.count))
      return Fail(error, "header: the %s is out of range", field.name);
  }
  // A point light: colour (4 floats), position (3), range.
  const bool lights =
      CheckSection(header, package_section::kPointLights, error, [&](uint32_t r) -> const char* {
        float v[8];
        ReadFloats(image, r, 8, v);
        if (!Colours(v, 4)) return "the light's colour is out of range";
        if (!Coordinates(v + 4, 3)) return "the light's position is out of range";
        if (!InRange(v[7], 0.0f, kMaxPackageCoordinate)) return "the light's range is out of range";
        return nullptr;
      });
  if (!lights) return false;
  // The scene-node part of a record: its frame (16 floats at 32), box half
  // extents (3 at 96), radius (108), centre offset (3 at 112) and world
  // matrix (16 at 128).
  for (int section = package_section::kSceneNodes; section <= package_section::kWindows; ++section) {
    // The loop applies one layout to every section number from kSceneNodes to kWindows, so a
    // section numbered between them is read at these offsets too. Its records must begin with the
    // same scene-node part and be at least 192 bytes long, where the world matrix ends (128 + 16 *
    // 4).
    const bool nodes = CheckSection(header, section, error, [&](uint32_t r) -> const char* {
      float v[16];
      // The buffer is reused for each group of fields, so each test has to come before the next
      // read overwrites its values.
      ReadFloats(image, r + 32, 16, v);
      if (!Coordinates(v, 16)) return "its frame is out of range";
      // The radius at 108 directly follows the three half extents, so one read of four floats
      // fetches both.
      ReadFloats(image, r + 96, 4, v);
      // The tests from 0 upwards refuse negative half extents and radii, which Coordinates alone
      // would accept.
      if (!Coordinates(v, 4) || !InRange(v[0], 0.0f, kMaxPackageCoordinate) ||
          !InRange(v[1], 0.0f, kMaxPackageCoordinate) || !InRange(v[2], 0.0f, kMaxPackageCoordinate) ||
          !InRange(v[3], 0.0f, kMaxPackageCoordinate))
        return "its bounding box is out of range";
      ReadFloats(image, r + 112, 3, v);
      if (!Coordinates(v, 3)) return "its bounding box's centre is out of range";
      ReadFloats(image, r + 128, 16, v);
      if (!Coordinates(v, 16)) return "its world matrix is out of range";
      return nullptr;
    });
    if (!nodes) return false;
  }
  return true;
}

// Expects a directory that CheckPackageImage has accepted: the stored count sets both the
// reservation and the number of entries read, with no comparison against the image size here.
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
    // An entry whose data word is not relocated stays in the list with null data, so positions in
    // the result match those in the directory.
    e.data = data == kNullImageOffset ? nullptr : image.At(data, e.size);
    entries.push_back(e);
  }
  return entries;
}
