// The data tool's readers of the texts, voice-over lines and textures of a
// package: what they build, and the sources they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/package_writer.h"
#include "content/sample_texts.h"
#include "content/sample_textures.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own folder under the system's temporary one. A test writes source files there
// with Put, runs the data tool's readers on them, and checks either the built package or the error
// text. LoadingFile takes files back out of a built package.
class SampleSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at the same time out of one another's
    // folder.
    base_ = fs::temp_directory_path() / ("sample_sources_" + std::to_string(std::random_device{}()));
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be deleted does not
    // turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // Replaces the file if it is there, which lets a test put a second version under the same name.
  // Binary mode keeps "\n" a single byte on every platform, and the temporary stream is closed at
  // the end of its statement, so a reader called next sees the whole text.
  void Put(const std::string& relative, const std::string& text) {
    const fs::path path = base_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A file of the loading directory of a built package (empty when absent).
  static std::vector<uint8_t> LoadingFile(const std::vector<uint8_t>& file, const char* name) {
    LevelPackageHeader header;
    std::memcpy(header.bytes, file.data(), kPackageHeaderSize);
    // The image starts one sector into the file, and the offsets in the header and in the
    // directory count from there, not from the start of the file.
    const uint8_t* image = file.data() + kPackageSectorSize;
    const uint32_t directory = header.LoadingDirectory();
    for (uint32_t i = 0; i < LoadLE32(image + directory); ++i) {
      // The directory is a count word followed by its entries. An entry holds the hash of the name
      // at +0, the size in bytes at +4 and the offset in the image at +8.
      const uint8_t* entry = image + directory + 4 + kPackageDirectoryEntrySize * i;
      if (LoadLE32(entry) == CrcString(0, name))
        return std::vector<uint8_t>(image + LoadLE32(entry + 8),
                                    image + LoadLE32(entry + 8) + LoadLE32(entry + 4));
    }
    return {};
  }
  fs::path base_;
};

TEST_F(SampleSourcesTest, TextsBecomeASortedTableAndOneFilePerLanguage) {
  // The keys stand out of order, between a comment and a blank line, and c.key has no text, so one
  // file covers sorting, skipped lines and an empty text.
  Put("texts/English.txt", "# comment\nb.key   Second text\na.key First\n\nc.key\n");
  Put("texts/German.txt", "a.key Erste\n");
  LevelPackageWriter writer;
  std::string error;
  ASSERT_TRUE(AddSampleTexts(writer, base_, 7, &error)) << error;
  const std::vector<uint8_t> file = writer.Build(false);
  // The header is read after Build, which is the call that lays out the package and so settles the
  // offsets used below.
  const LevelPackageHeader& header = writer.BuiltHeader();
  const uint8_t* image = file.data() + kPackageSectorSize;
  const uint32_t table = header.U32(package_header::kTextKeyTable);
  ASSERT_EQ(LoadLE32(image + table), 3u);
  // The table is sorted by key hash, not by name, so the expected order is worked out here instead
  // of being written as a, b, c.
  std::vector<uint32_t> hashes = {CrcString(0, "a.key"), CrcString(0, "b.key"), CrcString(0, "c.key")};
  std::sort(hashes.begin(), hashes.end());
  // The hashes start 8 bytes into the table and stand 8 bytes apart: the one for i = 2 is at table
  // + 24.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(LoadLE32(image + table + 8 + 8 * i), hashes[i]) << i;
  // No voice-over lines: the voice-over table is the empty one, apart from the keys.
  EXPECT_NE(header.U32(package_header::kVoiceOverTable), table);

  // The texts in table order; German lacks two keys, which get empty texts.
  std::vector<std::u16string> english, german;
  // A language file carries no keys. A text is found by its position, so both lists must follow
  // the table's order and hold an entry for a missing text too; leaving one out would shift the
  // texts after it.
  for (uint32_t hash : hashes) {
    english.push_back(hash == CrcString(0, "a.key")   ? u"First"
                      : hash == CrcString(0, "b.key") ? u"Second text"
                                                      : u"");
    german.push_back(hash == CrcString(0, "a.key") ? u"Erste" : u"");
  }
  EXPECT_EQ(LoadingFile(file, "English.ui"), EncodeLanguageTexts(english));
  EXPECT_EQ(LoadingFile(file, "German.ui"), EncodeLanguageTexts(german));
  // Texts are stored as little-endian 16-bit characters, one after another, each ended by a zero
  // character: "Ab" takes 6 bytes and the empty text 2, 8 together.
  EXPECT_EQ(EncodeLanguageTexts({u"Ab", u""}), (std::vector<uint8_t>{'A', 0, 'b', 0, 0, 0, 0, 0}));
}

// A key of "0x" and eight hex digits is the hash itself (a text known only
// by its key's hash); anything else, "0x12" included, is hashed by name.
TEST_F(SampleSourcesTest, AKeyGivenAsItsHashIsTakenAsItStands) {
  // The second key has too few digits, and the third has the right length but no hex digits. Both
  // must fall back to hashing the name.
  Put("texts/English.txt", "0x8A688DCF Unplugged\n0x12 Short\n0xZZZZZZZZ Not hex\n");
  // The same hash in lower case has to match the English key. Read as a name it would be a
  // different key, and a key that English lacks is refused.
  Put("texts/German.txt", "0x8a688dcf Ausgesteckt\n");
  LevelPackageWriter writer;
  std::string error;
  ASSERT_TRUE(AddSampleTexts(writer, base_, 0, &error)) << error;
  const std::vector<uint8_t> file = writer.Build(false);
  const uint8_t* image = file.data() + kPackageSectorSize;
  const uint32_t table = writer.BuiltHeader().U32(package_header::kTextKeyTable);
  ASSERT_EQ(LoadLE32(image + table), 3u);
  std::vector<uint32_t> hashes = {0x8A688DCFu, CrcString(0, "0x12"), CrcString(0, "0xZZZZZZZZ")};
  std::sort(hashes.begin(), hashes.end());
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(LoadLE32(image + table + 8 + 8 * i), hashes[i]) << i;
  std::vector<std::u16string> german;
  for (uint32_t hash : hashes) german.push_back(hash == 0x8A688DCFu ? u"Ausgesteckt" : u"");
  EXPECT_EQ(LoadingFile(file, "German.ui"), EncodeLanguageTexts(german));
}

// The bank has a 16-byte head, then 12 bytes for a track, then the frame data. The test finds each
// part by these sizes, so a change of the layout has to be followed in the offsets below.
TEST_F(SampleSourcesTest, VoiceOverLinesBecomeAFaceBankAndTheirSubtitles) {
  // No English.txt is written, so this also shows that a package may have voice-over lines without
  // any texts.
  Put("voiceover.txt", "cue.b frames 1a 2b text Second line\ncue.a frames 3c text First line\n");
  LevelPackageWriter writer;
  std::string error;
  ASSERT_TRUE(AddSampleTexts(writer, base_, 0x1234, &error)) << error;
  const std::vector<uint8_t> file = writer.Build(false);
  const uint8_t* image = file.data() + kPackageSectorSize;
  const uint32_t bank = writer.BuiltHeader().U32(package_header::kVoiceOverTable);
  // The number passed to AddSampleTexts becomes the bank's first word when the source has no
  // "bank" line.
  EXPECT_EQ(LoadLE32(image + bank), 0x1234u);
  ASSERT_EQ(LoadLE32(image + bank + 4), 2u);
  // The third word counts the groups of variant cues; there are none here, so the frame data
  // follows the tracks directly.
  EXPECT_EQ(LoadLE32(image + bank + 8), 0u);
  EXPECT_EQ(LoadLE32(image + bank + 12), 0u);
  // Tracks are ordered by the hash of their cue and not by their line, so which one comes first
  // has to be computed.
  const bool aFirst = CrcString(0, "cue.a") < CrcString(0, "cue.b");
  // Two tracks of 12 bytes after the 16-byte head put the data at bank + 40.
  const uint8_t* data = image + bank + 16 + 24;
  // A track's word at +4 is the offset of its frames, counted from the start of the data. The
  // second track begins at 16 + 12 = 28.
  const uint32_t first = LoadLE32(image + bank + 16 + 4), second = LoadLE32(image + bank + 28 + 4);
  EXPECT_EQ(first, 0u);
  // Each track: a 0 count of skipped pairs, its frames, a 0.
  const std::vector<uint8_t> a = {0, 0x3C, 0}, b = {0, 0x1A, 0x2B, 0};
  const std::vector<uint8_t>& one = aFirst ? a : b;
  const std::vector<uint8_t>& two = aFirst ? b : a;
  EXPECT_EQ(std::vector<uint8_t>(data + first, data + first + one.size()), one);
  // The tracks' data is packed without gaps: the second starts at 3 when cue.a comes first and at
  // 4 when cue.b does.
  EXPECT_EQ(second, one.size());
  EXPECT_EQ(std::vector<uint8_t>(data + second, data + second + two.size()), two);
}

// A case passes when the call fails and its message contains the needle. The needles are
// fragments, so the wording around them may change, but the file's line number, where given, may
// not.
TEST_F(SampleSourcesTest, MalformedTextSourcesAreRefusedWithTheirLine) {
  struct Case {
    const char* file;
    const char* text;
    const char* needle;
  } cases[] = {
      {"texts/German.txt", "a.key Erste\n", "English texts"},
      {"texts/English.txt", "a.key One\na.key Two\n", "line 2: key 'a.key' given twice"},
      {"texts/English.txt", "a.key Caf\xC3\xA9\n", "plain ASCII"},
      {"voiceover.txt", "cue text Hello\n", "expected 'CUE frames"},
      {"voiceover.txt", "cue frames 00 text Hello\n", "bad frame byte '00'"},
      {"voiceover.txt", "cue frames 1g text Hello\n", "bad frame byte '1g'"},
      {"voiceover.txt", "cue frames 11\n", "needs its text"},
      {"voiceover.txt", "cue frames 11 text A\ncue frames 12 text B\n", "line 2: cue 'cue' given twice"},
  };
  for (const Case& c : cases) {
    fs::remove_all(base_);
    Put(c.file, c.text);
    // Voice-over cases get a valid English file, which leaves their own line as the one thing to
    // refuse. The text cases must do without it, as the first one is about English being absent.
    if (std::string(c.file) != "texts/English.txt" && std::string(c.file).rfind("texts/", 0) != 0)
      Put("texts/English.txt", "a.key One\n");
    // A new writer for each case keeps whatever a refused call has already added out of the next
    // one.
    LevelPackageWriter writer;
    std::string error;
    EXPECT_FALSE(AddSampleTexts(writer, base_, 0, &error)) << c.text;
    EXPECT_NE(error.find(c.needle), std::string::npos) << error;
  }
  // Keys of another language must be English keys.
  fs::remove_all(base_);
  Put("texts/English.txt", "a.key One\n");
  // The English keys define the table, so a key found just in French would have no position for
  // its text.
  Put("texts/French.txt", "b.key Deux\n");
  LevelPackageWriter writer;
  std::string error;
  EXPECT_FALSE(AddSampleTexts(writer, base_, 0, &error));
  EXPECT_NE(error.find("'b.key' is not among the English keys"), std::string::npos) << error;
}

TEST_F(SampleSourcesTest, TexturesRenderTheirSourceAndPackagesWaitForTheListedOnes) {
  Put("textures/flat.texture", "size 5 2\ntop 10 20 30\nbottom 10 20 30\n");
  Put("textures/check.texture", "size 4 4\ntop 0 0 0\nbottom 0 0 0\nchecker 2 255 255 255\n");
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(base_ / "textures", &textures, &error)) << error;
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].name, "check");  // sorted by name
  const SampleTexture& flat = textures[1];
  // A row of 5 texels of 4 bytes is 20 bytes, rounded up to 64.
  EXPECT_EQ(SampleTexturePitch(5), 64u);
  ASSERT_EQ(flat.pixels.size(), 128u);  // two rows of 64 bytes
  // Byte 64 starts the second row and 16 more bytes reach its fifth and last texel. The colour 10
  // 20 30 is 0A 14 1E in hex, below an alpha of FF.
  EXPECT_EQ(LoadLE32(flat.pixels.data() + 64 + 16), 0xFF0A141Eu);
  EXPECT_EQ(LoadLE32(flat.pixels.data() + 20), 0u);  // the row's padding
  const SampleTexture& check = textures[0];
  EXPECT_EQ(LoadLE32(check.pixels.data()), 0xFF000000u);
  // The checker's squares are 2 texels wide, so the first two texels keep the black base and the
  // third, at byte 8, is the first white one.
  EXPECT_EQ(LoadLE32(check.pixels.data() + 8), 0xFFFFFFFFu);
  // The word holds the sides less one: 5 - 1 in the low bits and 2 - 1 from bit 12 up.
  EXPECT_EQ(SampleTextureSizeWord(5, 2), 4u | 1u << 12);
  EXPECT_EQ(SampleTextureFormatWord(), 0x11220u);

  // Both textures are handed to AddSampleTextures, but the package takes the ones its list names,
  // so the counts below are 1.
  Put("package/textures.txt", "# used\nflat\n");
  LevelPackageWriter writer;
  ASSERT_TRUE(AddSampleTextures(writer, base_ / "package", textures, &error)) << error;
  writer.Build(false);
  EXPECT_EQ(writer.BuiltHeader().SectionCount(package_section::kTextures), 1);
  EXPECT_EQ(writer.BuiltHeader().SectionCount(package_section::kNamedTextures), 1);
  // Room for flat alone, its two rows of 64 bytes. With check added as well it would be more.
  EXPECT_EQ(writer.GraphicsSize(), 128u);

  // The first line names a known texture, so the failure has to come from the second, and the
  // message must say so.
  Put("package/textures.txt", "flat\nmissing\n");
  LevelPackageWriter other;
  EXPECT_FALSE(AddSampleTextures(other, base_ / "package", textures, &error));
  EXPECT_NE(error.find("line 2: no texture 'missing'"), std::string::npos) << error;
}

TEST_F(SampleSourcesTest, SwizzledTexturesAreStoredInTheDevicesOrder) {
  Put("textures/tile.texture", "size 4 2\nswizzled\ntop 0 0 0\nbottom 0 0 0\nchecker 1 255 255 255\n");
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(base_ / "textures", &textures, &error)) << error;
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].format, 0x06u);
  // 4 x 2 texels of 4 bytes are 32 bytes. Rows padded to 64 bytes as in the unswizzled case would
  // give 128.
  ASSERT_EQ(textures[0].pixels.size(), 32u);  // no row padding
  // Texel (1, 0) is white and sits at swizzled index 1; (0, 1) too, at index 2.
  EXPECT_EQ(LoadLE32(textures[0].pixels.data() + 4), 0xFFFFFFFFu);
  // This is the check that tells the two orders apart: stored row by row, index 2 would be texel
  // (2, 0), which is black.
  EXPECT_EQ(LoadLE32(textures[0].pixels.data() + 8), 0xFFFFFFFFu);
  // Index 3 is texel (1, 1). The bits of x and y alternate in the index, with x in the lowest one.
  EXPECT_EQ(LoadLE32(textures[0].pixels.data() + 12), 0xFF000000u);
  EXPECT_EQ(SampleTextureHeader(4, 2, 0x06).format, 0x01210620u);
}

TEST_F(SampleSourcesTest, TexturesOfOtherFormatsAreEncodedWithAlphaAndSeededNoise) {
  // The colour is the same at the top and the bottom and the alpha alone runs from 255 to 0, so
  // the rows differ in nothing else.
  Put("textures/fade.texture", "size 4 4\nformat A4R4G4B4\ntop 255 0 0\nbottom 255 0 0\nalpha 255 0\n");
  Put("textures/grit.texture", "size 8 8\nformat DXT5\ntop 100 100 100\nbottom 100 100 100\nnoise 5 10\n");
  Put("textures/grit2.texture", "size 8 8\nformat DXT5\ntop 100 100 100\nbottom 100 100 100\nnoise 5 10\n");
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(base_ / "textures", &textures, &error)) << error;
  ASSERT_EQ(textures.size(), 3u);
  const SampleTexture& fade = textures[0];
  EXPECT_EQ(fade.format, 0x04u);
  // 16 texels of 2 bytes each.
  ASSERT_EQ(fade.pixels.size(), 32u);
  // Swizzled 4:4:4:4: the top row opaque red, the bottom row clear red.
  EXPECT_EQ(fade.pixels[0] | fade.pixels[1] << 8, 0xFF00);
  // The picture keeps the texels unencoded, as 8-bit ARGB in plain row order, so index 12 is the
  // first texel of the fourth row. Clear texels keep their red.
  EXPECT_EQ(fade.picture[0], 0xFFFF0000u);
  EXPECT_EQ(fade.picture[12], 0x00FF0000u);
  // The same seed gives the same noise; block data is 16 bytes a block.
  EXPECT_EQ(textures[1].pixels.size(), 64u);
  EXPECT_EQ(textures[1].picture, textures[2].picture);
  // Neighbours must differ, or the comparison above would also pass if the noise line had no
  // effect.
  EXPECT_NE(textures[1].picture[0], textures[1].picture[1]);
  // The format number goes into bits 8 to 15 of the header's format word; the mask leaves the rest
  // of the word out of this check.
  EXPECT_EQ(SampleTextureHeader(8, 8, 0x0F).format & 0xFF00u, 0x0F00u);
}

// A disc's alpha falls from the centre's value in the middle to the edge's
// at the inscribed circle, and stays there in the corners.
TEST_F(SampleSourcesTest, ADiscTexturesAlphaFallsFromItsMiddleToItsRim) {
  Put("textures/blob.texture", "size 8 8\ntop 0 0 0\nbottom 0 0 0\ndisc 200 0\n");
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(base_ / "textures", &textures, &error)) << error;
  ASSERT_EQ(textures.size(), 1u);
  const std::vector<uint32_t>& p = textures[0].picture;
  ASSERT_EQ(p.size(), 64u);
  // Row order, 8 texels to a row; the alpha is the top byte.
  auto alpha = [&p](int x, int y) { return p[static_cast<size_t>(y * 8 + x)] >> 24; };
  // With an even side the middle lies between texels 3 and 4, so no texel sits right on it and the
  // value is checked against a bound instead of 200 itself.
  EXPECT_GT(alpha(3, 3), 150u);                // next to the middle
  EXPECT_EQ(alpha(3, 3), alpha(4, 4));         // symmetric about it
  EXPECT_LT(alpha(0, 3), alpha(2, 3));         // falling outward
  EXPECT_EQ(alpha(0, 0), 0u);                  // the corners lie past the rim
  // The disc changes the alpha and leaves the colour of the base as it was.
  EXPECT_EQ(p[0] & 0xFFFFFFu, 0u);             // black
}

// Painting steps over the base, in the order of their lines: rectangles and
// ellipses fill their texels (a new alpha only when given), seeded blotches
// stay inside their area, bricks draw mortar lines with every second course
// offset, and a cloud takes alpha away unevenly without adding any.
TEST_F(SampleSourcesTest, PaintingStepsDrawOverTheBaseInTheirOrder) {
  Put("textures/painted.texture",
      "size 16 16\ntop 10 10 10\nbottom 10 10 10\n"
      "rect 0 0 8 8 200 0 0\nellipse 8 8 8 8 0 0 200 128\nrect 2 2 2 2 0 200 0\n"
      "blotches 5 20 0 8 8 8 1 2 255 255 0\n");
  Put("textures/bricks.texture", "size 16 16\ntop 100 100 100\nbottom 100 100 100\nbricks 8 4 1 0 0 0\n");
  Put("textures/puff.texture", "size 16 16\ntop 0 0 0\nbottom 0 0 0\ncloud 7 4 100\n");
  std::vector<SampleTexture> textures;
  std::string error;
  ASSERT_TRUE(ReadSampleTextures(base_ / "textures", &textures, &error)) << error;
  ASSERT_EQ(textures.size(), 3u);  // sorted by name: bricks, painted, puff
  auto at = [](const SampleTexture& t, int x, int y) { return t.picture[static_cast<size_t>(y * 16 + x)]; };
  const SampleTexture& painted = textures[1];
  // 200 is C8 in hex. The line gives no alpha, so the base's 255 stays.
  EXPECT_EQ(at(painted, 0, 0), 0xFFC80000u);   // the red rectangle, its alpha kept
  EXPECT_EQ(at(painted, 2, 2), 0xFF00C800u);   // the green one drawn after it
  EXPECT_EQ(at(painted, 12, 12), 0x800000C8u); // the ellipse's middle, with its alpha
  // 0A is the base's 10: an ellipse must not fill the corners of the box that its line gives.
  EXPECT_EQ(at(painted, 8, 8), 0xFF0A0A0Au);   // its bounding box's corner: outside it
  EXPECT_EQ(at(painted, 12, 4), 0xFF0A0A0Au);  // untouched
  // Counted as well as located: without the count, a picture with no blotches at all would pass
  // the checks in the loop.
  size_t yellow = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The colour alone is compared, with the alpha masked off.
      const bool isYellow = (at(painted, x, y) & 0xFFFFFFu) == 0xFFFF00u;
      yellow += isYellow;
      if (isYellow) {
        EXPECT_LT(x, 8) << y;  // inside the blotches' area
        EXPECT_GE(y, 8) << x;
      }
    }
  EXPECT_GT(yellow, 10u);
  const SampleTexture& bricks = textures[0];
  // Bricks are 8 wide and 4 high with a mortar line of 1, so row 0 is mortar along its whole
  // length.
  EXPECT_EQ(at(bricks, 3, 0) & 0xFFFFFFu, 0u);         // a course's joint
  EXPECT_EQ(at(bricks, 0, 2) & 0xFFFFFFu, 0u);         // the first course's vertical joint
  // Row 6 lies in the second course, rows 4 to 7. Its vertical joints move by 8 / 2 = 4, from x =
  // 0 to x = 4, so texel 0 is brick there, in the base's 100, which is 64 in hex.
  EXPECT_EQ(at(bricks, 0, 6) & 0xFFFFFFu, 0x646464u);  // the second course is offset ...
  EXPECT_EQ(at(bricks, 4, 6) & 0xFFFFFFu, 0u);         // ... by half a brick
  EXPECT_EQ(at(bricks, 3, 2) & 0xFFFFFFu, 0x646464u);
  const SampleTexture& puff = textures[2];
  // The two start at opposite ends of the range, so the first texel already replaces or equals
  // both.
  uint32_t least = 255, most = 0;
  for (uint32_t p : puff.picture) {
    least = std::min(least, p >> 24);
    most = std::max(most, p >> 24);
  }
  // The cloud line's lowest alpha is 100; the bound of 99 lets a value rounded down by one pass.
  EXPECT_GE(least, 99u);
  // The base's alpha is the same everywhere, so a spread of values can come from the cloud alone.
  EXPECT_LT(least, most);
  EXPECT_LE(most, 255u);
}

TEST_F(SampleSourcesTest, MalformedTextureSourcesAreRefusedWithTheirLine) {
  // Each pair is a source and a fragment of its error. Several values sit just past a limit: 300
  // and 256 for a byte, a width of 0, a mortar line as high as the brick, a 12 that divides into
  // blocks but is no power of two.
  const char* cases[][2] = {
      {"top 1 2 3\n", "needs its size"},
      {"size 0 4\n", "line 1: a size is two numbers"},
      {"size 2000 4\n", "line 1: a size is two numbers"},
      {"size 4 4\ntop 1 2 300\n", "line 2: a colour is three numbers"},
      {"size 4 4\nchecker 0 1 1 1\n", "line 2: expected 'checker"},
      {"size 4 4\ntext 0 HI\n", "line 2: expected 'text"},
      {"size 4 4\nsparkle\n", "line 2: unknown key 'sparkle'"},
      {"size 6 4\nswizzled\n", "a swizzled or block texture's sides are powers of two"},
      {"size 12 4\nformat DXT1\n", "a swizzled or block texture's sides are powers of two"},
      {"size 4 4\nformat D24S8\n", "line 2: expected 'format NAME'"},
      {"size 4 4\nformat RGB\n", "line 2: expected 'format NAME'"},
      {"size 4 4\nalpha 0 256\n", "line 2: expected 'alpha TOP BOTTOM'"},
      {"size 4 4\ndisc 200\n", "line 2: expected 'disc CENTRE EDGE'"},
      {"size 4 4\nnoise 3 0\n", "line 2: expected 'noise SEED AMOUNT'"},
      {"size 4 4\nrect 0 0 0 2 1 1 1\n", "line 2: expected 'rect X Y W H R G B [A]'"},
      {"size 4 4\nellipse 0 0 2 2 1 1 1 300\n", "line 2: an alpha is a number from 0 to 255"},
      {"size 4 4\nblotches 1 2 0 0 4 4 3 2 1 1 1\n", "line 2: expected 'blotches"},
      {"size 4 4\nbricks 4 4 4 0 0 0\n", "line 2: expected 'bricks WIDTH HEIGHT LINE R G B'"},
      {"size 4 4\ncloud 1 0 10\n", "line 2: expected 'cloud SEED CELL LEAST'"},
  };
  for (const auto& c : cases) {
    // Clears the folder so that bad.texture is the one source ReadSampleTextures finds.
    fs::remove_all(base_);
    Put("textures/bad.texture", c[0]);
    std::vector<SampleTexture> textures;
    std::string error;
    EXPECT_FALSE(ReadSampleTextures(base_ / "textures", &textures, &error)) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << error;
  }
}

}  // namespace

namespace {

TEST_F(SampleSourcesTest, TheVoiceOverBankWordAndVariantCuesAreWrittenAndBadOnesRefused) {
  Put("voiceover.txt",
      "bank speech\nvariants go 2\ngo.1 frames 11 text One\ngo.2 frames 22 text Two\nplain frames 33 text\n");
  LevelPackageWriter writer;
  std::string error;
  ASSERT_TRUE(AddSampleTexts(writer, base_, 0x1234, &error)) << error;
  const std::vector<uint8_t> file = writer.Build(false);
  const uint8_t* image = file.data() + kPackageSectorSize;
  const uint32_t bank = writer.BuiltHeader().U32(package_header::kVoiceOverTable);
  // The source's "bank speech" line wins over the 0x1234 passed in.
  EXPECT_EQ(LoadLE32(image + bank), 0u);  // the speech bank
  // go.1, go.2 and plain are tracks of their own; the group does not count as one.
  ASSERT_EQ(LoadLE32(image + bank + 4), 3u);
  ASSERT_EQ(LoadLE32(image + bank + 8), 1u);
  // Three tracks of 12 bytes take 36 bytes, and the variant list follows them. An entry is the
  // hash of the group's name and then its number of cues.
  EXPECT_EQ(LoadLE32(image + bank + 16 + 36), CrcString(0, "go"));
  EXPECT_EQ(LoadLE32(image + bank + 16 + 36 + 4), 2u);
  // The data follows the variant list: the first track's frames there.
  const uint32_t offset = LoadLE32(image + bank + 16 + 4);
  // The 16-byte head, 36 bytes of tracks and 8 of the one variant entry come before the data.
  const uint8_t* frames = image + bank + 16 + 36 + 8 + offset;
  EXPECT_EQ(frames[0], 0u);
  // Which cue is first depends on the hashes, so the frame may be 11, 22 or 33; all three cues
  // have one non-zero frame between the two zeros.
  EXPECT_NE(frames[1], 0u);
  EXPECT_EQ(frames[2], 0u);

  // A bank word that is not accepted, a missing count, a count of 0, and a group given twice.
  for (const char* bad : {"bank common\n", "variants go\n", "variants go 0\n", "variants go 2\nvariants go 3\n"}) {
    Put("voiceover.txt", bad);
    LevelPackageWriter refused;
    std::string why;
    EXPECT_FALSE(AddSampleTexts(refused, base_, 0, &why)) << bad;
    EXPECT_NE(why.find("voiceover.txt: line"), std::string::npos) << why;
  }
}

}  // namespace
