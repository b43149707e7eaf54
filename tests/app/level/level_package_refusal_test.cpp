// Damaged packages are refused with nothing left mounted or allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "level_package_fixture.h"

namespace {

using namespace package_header;

// A stored sample package with accessors for its header and image words.
struct PackageBytes {
  std::vector<uint8_t> file;
  // Copied from the writer when the package is built. SetHeader changes only the file bytes, so
  // this keeps the original values, and a damage function can still find the real offsets after
  // editing.
  LevelPackageHeader header;

  uint32_t Header(uint32_t offset) const { return LoadLE32(file.data() + offset); }
  void SetHeader(uint32_t offset, uint32_t v) { StoreLE32(file.data() + offset, v); }
  // Holds only for a stored package, whose image follows the header sector byte for byte. In a
  // compressed one these bytes belong to the stream.
  uint32_t Image(uint32_t offset) const { return LoadLE32(file.data() + kPackageSectorSize + offset); }
  void SetImage(uint32_t offset, uint32_t v) { StoreLE32(file.data() + kPackageSectorSize + offset, v); }
  // Index of the relocation entry that lists `field`, or -1.
  int RelocationListing(uint32_t field) const {
    // Each table entry is a 4-byte image offset of a pointer field, so entry 3 lies 12 bytes into
    // the table.
    for (int32_t i = 0; i < header.RelocationCount(); ++i) {
      if (Image(header.RelocationTable() + 4 * static_cast<uint32_t>(i)) == field) return i;
    }
    return -1;
  }
  void SetRelocation(int index, uint32_t field) {
    SetImage(header.RelocationTable() + 4 * static_cast<uint32_t>(index), field);
  }
};

struct RefusalCase {
  const char* name;
  std::function<void(PackageBytes&)> damage;
};

class LevelPackageRefusalTest : public LevelPackageTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // A false return is not enough, since a load that stops half way could leave an image, a mounted
  // package or a filled header behind. Each of these is checked, and a resident file must not
  // open.
  void ExpectRefused(const std::vector<uint8_t>& bytes) {
    WritePackage("bad.pak", bytes);
    EXPECT_FALSE(LoadLevelPackage("D:\\bad.pak"));
    const LevelPackageState& s = GetLevelPackageState();
    EXPECT_EQ(s.imageBase, nullptr);
    EXPECT_EQ(MountedPackageCount(), 0);
    EXPECT_EQ(s.header.ImageSize(), 0u);
    EXPECT_EQ(ReadMounted("menu.ui"), "");
  }
};

// The header is taken after Build, so it describes the package just built. Compression is a
// parameter because the damage table needs plain image words, while the stream tests need real
// streams.
PackageBytes Sample(bool compress) {
  SamplePackage sample;
  LevelPackageWriter w = LevelPackageTest::SampleWriter(&sample);
  PackageBytes p;
  p.file = w.Build(compress);
  p.header = w.BuiltHeader();
  return p;
}

TEST_P(LevelPackageRefusalTest, DamagedStoredPackageIsRefused) {
  PackageBytes p = Sample(false);
  GetParam().damage(p);
  ExpectRefused(p.file);
}

// Section counts are consecutive 32-bit words, so section 14's count is at kSectionCounts + 56.
constexpr uint32_t SectionCountField(int s) { return kSectionCounts + 4 * static_cast<uint32_t>(s); }
constexpr uint32_t SectionOffsetField(int s) { return kSectionOffsets + 4 * static_cast<uint32_t>(s); }

// Each function spoils one aspect of an otherwise good package, so a refusal can be put down to
// that value. Read as signed, a count of 0xFFFFFFFF is -1. A relocation count of 0x40000000 times
// 4 bytes is 2^32, which wraps to 0 in 32-bit arithmetic, so a check on that product would see an
// empty table. Float fields are given as bits: 0x7FC00000 is not a number, 0xBF800000 is -1.0,
// 0x7F800000 is infinity, 0x7F7FFFFF is the largest finite float and 0x5F000000 is 2^63.
const RefusalCase kCases[] = {
    // Headers.
    {"ZeroImageSize", [](PackageBytes& p) { p.SetHeader(kImageSize, 0); }},
    {"HugeImageSize", [](PackageBytes& p) { p.SetHeader(kImageSize, 0xFFFFF000u); }},
    {"ImageLargerThanFile", [](PackageBytes& p) { p.SetHeader(kImageSize, p.header.ImageSize() + 8192); }},
    {"HugeGraphicsBlock", [](PackageBytes& p) { p.SetHeader(kGraphicsSize, 0x7FFFFFFFu); }},
    {"NegativeSectionCount", [](PackageBytes& p) { p.SetHeader(SectionCountField(14), 0xFFFFFFFFu); }},
    {"SectionPastTheImage", [](PackageBytes& p) { p.SetHeader(SectionCountField(14), 0x01000000u); }},
    {"SectionOffsetPastTheImage",
     [](PackageBytes& p) { p.SetHeader(SectionOffsetField(8), p.header.ImageSize() + 1); }},
    {"TableOffsetPastTheImage",
     [](PackageBytes& p) { p.SetHeader(kTextKeyTable, p.header.ImageSize() + 4); }},
    {"SubtitleTablePastTheImage", [](PackageBytes& p) { p.SetHeader(kSubtitleTable, 0xFFFFFFF0u); }},
    {"NegativeRelocationCount", [](PackageBytes& p) { p.SetHeader(kRelocationCount, 0x80000000u); }},
    {"RelocationTablePastTheImage", [](PackageBytes& p) { p.SetHeader(kRelocationCount, 0x40000000u); }},
    {"DirectoryPastTheImage",
     [](PackageBytes& p) { p.SetHeader(kLoadingDirectory, p.header.ImageSize() - 2); }},
    // Truncated files.
    {"TruncatedImage", [](PackageBytes& p) { p.file.resize(kPackageSectorSize + p.header.ImageSize() - 1); }},
    {"TruncatedGraphicsBlock",
     [](PackageBytes& p) {
       // One byte short of header sector, image and graphics block together, so the header and
       // image are whole and only the last graphics byte is lacking.
       p.file.resize(kPackageSectorSize + p.header.ImageSize() + p.header.GraphicsSize() - 1);
     }},
    {"HeaderSectorOnly", [](PackageBytes& p) { p.file.resize(600); }},
    // Relocation entries.
    {"RelocationEntryOutsideTheImage", [](PackageBytes& p) { p.SetRelocation(0, p.header.ImageSize() - 2); }},
    {"RelocatedPointerOutsideTheImage",
     [](PackageBytes& p) {
       // The first relocation entry gives the offset of a real pointer field. The entry stays
       // valid; the pointer stored there is what now leads past the image.
       const uint32_t field = p.Image(p.header.RelocationTable());
       p.SetImage(field, p.header.ImageSize() + 4);
     }},
    {"OverlappingRelocationEntries",
     [](PackageBytes& p) { p.SetRelocation(1, p.Image(p.header.RelocationTable()) + 2); }},
    {"DuplicateRelocationEntries",
     [](PackageBytes& p) { p.SetRelocation(1, p.Image(p.header.RelocationTable())); }},
    // Directory entries.
    {"NegativeDirectoryCount",
     [](PackageBytes& p) { p.SetImage(p.header.ResidentDirectory(), 0xFFFFFFFFu); }},
    {"DirectoryCountPastTheImage",
     [](PackageBytes& p) { p.SetImage(p.header.ResidentDirectory(), 0x10000000u); }},
    {"EntrySizePastTheImage",
     [](PackageBytes& p) { p.SetImage(p.header.ResidentDirectory() + 4 + 4, p.header.ImageSize()); }},
    {"EntryDataNotRelocated",
     [](PackageBytes& p) {
       // +4 skips the directory's count and +8 reaches the data pointer of its first entry.
       const int listing = p.RelocationListing(p.header.ResidentDirectory() + 4 + 8);
       ASSERT_GE(listing, 0);
       // Redirecting the entry, rather than removing it, keeps the relocation count right while
       // the directory's pointer goes unlisted.
       p.SetRelocation(listing, p.header.SectionOffset(14) + 28);  // a plain word holding 0
     }},
    {"LoadingFileBeforeItsDirectory",
     [](PackageBytes& p) { p.SetImage(p.header.LoadingDirectory() + 4 + 8, 0); }},
    // Values the level's lights and scene records carry.
    {"FillLightColourNotANumber", [](PackageBytes& p) { p.SetHeader(kFillLightColour, 0x7FC00000u); }},
    {"AmbientColourNegative", [](PackageBytes& p) { p.SetHeader(kAmbientColour + 8, 0xBF800000u); }},
    {"KeyLightColourTooBright", [](PackageBytes& p) { p.SetHeader(kKeyLightColour, 0x7F7FFFFFu); }},
    {"KeyLightDirectionInfinite", [](PackageBytes& p) { p.SetHeader(kKeyLightDirection + 4, 0x7F800000u); }},
    {"FillLightDirectionOutOfReach", [](PackageBytes& p) { p.SetHeader(kFillLightDirection, 0x5F000000u); }},
    {"SceneNodeWorldMatrixNotANumber",
     [](PackageBytes& p) { p.SetImage(p.header.SectionOffset(14) + 128 + 4 * 13, 0xFFC00000u); }},
    {"SceneNodeFrameInfinite",
     [](PackageBytes& p) { p.SetImage(p.header.SectionOffset(14) + 208 + 32, 0xFF800000u); }},
    {"SceneNodeNegativeBox",
     [](PackageBytes& p) { p.SetImage(p.header.SectionOffset(14) + 96, 0xBF800000u); }},
    {"SceneNodeRadiusNotANumber",
     [](PackageBytes& p) { p.SetImage(p.header.SectionOffset(14) + 108, 0x7FC00001u); }},
    {"ResidentDirectoryInTheLoadingTail",
     [](PackageBytes& p) { p.SetHeader(kResidentDirectory, p.header.LoadingDirectory()); }},
    {"SectionInTheLoadingTail",
     [](PackageBytes& p) { p.SetHeader(SectionOffsetField(14), p.header.LoadingDirectory()); }},
};

// GoogleTest needs names here that are unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LevelPackageRefusalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Lets TEST_F use ExpectRefused outside the parameter table; such tests must not call GetParam, as
// they have none.
class LevelPackageStreamTest : public LevelPackageRefusalTest {};

TEST_F(LevelPackageStreamTest, DamagedCompressedStreamsAreRefused) {
  {
    SCOPED_TRACE("stream cut short in the file");
    PackageBytes p = Sample(true);
    p.file.resize(kPackageSectorSize + p.header.ImageCompressedSize() / 2);
    ExpectRefused(p.file);
  }
  {
    SCOPED_TRACE("stream ends before the image size");
    PackageBytes p = Sample(true);
    // The stream is untouched and yields 16 bytes fewer than the header now claims.
    p.SetHeader(kImageSize, p.header.ImageSize() + 16);
    ExpectRefused(p.file);
  }
  {
    SCOPED_TRACE("stream inflates to more than the image size");
    PackageBytes p = Sample(true);
    p.SetHeader(kImageSize, p.header.ImageSize() - 1);
    ExpectRefused(p.file);
  }
  {
    SCOPED_TRACE("compressed size shorter than the stream");
    PackageBytes p = Sample(true);
    p.SetHeader(kImageCompressedSize, p.header.ImageCompressedSize() / 2);
    ExpectRefused(p.file);
  }
  {
    SCOPED_TRACE("damaged stream bytes");
    PackageBytes p = Sample(true);
    for (uint32_t i = 40; i < 60; ++i) p.file[kPackageSectorSize + i] ^= 0x5A;
    ExpectRefused(p.file);
  }
  {
    SCOPED_TRACE("damaged graphics stream");
    PackageBytes p = Sample(true);
    // The compressed image is padded to a whole sector, so a stream of one sector plus one byte
    // puts the graphics stream three sectors into the file: one for the header and two for the
    // image.
    const uint32_t graphics =
        kPackageSectorSize + static_cast<uint32_t>(RoundUpTo(p.header.ImageCompressedSize(), kPackageSectorSize));
    for (uint32_t i = 4; i < 20; ++i) p.file[graphics + i] ^= 0xFF;
    ExpectRefused(p.file);
    EXPECT_EQ(GetGraphicsBlock(), nullptr);
  }
}

TEST_F(LevelPackageStreamTest, ARecordOutOfRangeIsNamedBySectionAndOffset) {
  std::vector<std::string> lines;
  // The sink refers to a local vector, so it has to be removed before the test ends.
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  PackageBytes p = Sample(false);
  const uint32_t second = p.header.SectionOffset(14) + 208;
  // This word is 32 + 20 = 52 bytes into the second node, yet the message must give the offset of
  // the record, not of the word.
  p.SetImage(second + 32 + 4 * 5, 0x7FC00000u);
  ExpectRefused(p.file);
  p = Sample(false);
  p.SetHeader(kFillLightColour + 4, 0x7F800000u);
  ExpectRefused(p.file);
  SetLogSink(nullptr);
  const std::vector<std::string> wanted = {
      "level package D:\\bad.pak refused: section 14, record at " + std::to_string(second) +
          ": its frame is out of range",
      "level package D:\\bad.pak refused: header: the fill light's colour is out of range"};
  for (const std::string& line : wanted)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(LevelPackageStreamTest, RefusedPackageLeavesAGoodOneLoadable) {
  PackageBytes bad = Sample(false);
  bad.SetRelocation(0, bad.header.ImageSize());
  ExpectRefused(bad.file);
  WritePackage("good.pak", Sample(false).file);
  EXPECT_TRUE(LoadLevelPackage("D:\\good.pak"));
  EXPECT_EQ(ReadMounted("menu.ui"), "menu layout");
}

TEST_F(LevelPackageStreamTest, EmptyRelocationTableAndAbsentSubtitlesLoad) {
  // With one plain section and no files there is no pointer to relocate; zero relocations and a
  // zero subtitle offset are valid, not damage.
  LevelPackageWriter empty;
  empty.AddSection(package_section::kPlainRecords, 1);
  WritePackage("empty.pak", empty.Build(false));
  ASSERT_TRUE(LoadLevelPackage("D:\\empty.pak"));
  EXPECT_EQ(GetLevelPackageState().header.RelocationCount(), 0);
  EXPECT_EQ(GetLevelPackageState().header.U32(kSubtitleTable), 0u);
  EXPECT_EQ(LevelPackageImage().PointerFieldCount(), 0u);
}

}  // namespace
