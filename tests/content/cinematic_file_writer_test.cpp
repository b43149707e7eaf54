// The data tool's cinematic source: what it writes passes the loader's
// checks, and a source it cannot read is refused naming its line.
#include "content/cinematic_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cinematics/cinematic_file_format.h"
#include "core/text/crc_string.h"
#include "game_test_paths.h"

namespace {

// Follows one source through the whole chain: parsed into a content, written as bytes, checked by
// the loader's validator and read back as tables, so parser, writer and reader have to agree on
// the layout. The parse, the check and the read are asserted because what follows works on their
// results.
TEST(CinematicFileWriterTest, ASourceBecomesAFileThatPassesTheLoadersChecks) {
  const std::string source =
      "cinematic intro  # a comment\n"
      "  row Root,ANIM,wave,,\n"
      "  trigger door_open\n"
      "  condition door_open !\n"
      "  language English\n"
      "    text hello there\n"
      "  cast CONVERSATION 2.0 5.0 a b / c\n"
      "end\n"
      "soldier clip IDLE_STD 0 0 0\n"
      "soldier-short clip 0 0\n"
      "skip 3\n";
  CinematicFileContent content;
  std::string error;
  ASSERT_TRUE(ParseCinematicSource(source, "test.cin_source", {}, &content, &error)) << error;
  ASSERT_EQ(content.blocks.size(), 1u);
  // The command text keeps what follows the word row, without the indentation, and ends in a
  // newline.
  EXPECT_EQ(content.blocks[0].command_text, "Root,ANIM,wave,,\n");
  EXPECT_EQ(content.blocks[0].conditions.size(), 1u);
  const std::vector<uint8_t> bytes = WriteCinematicFile(content);
  ASSERT_TRUE(ValidateCinematicFile(bytes, false, "test.CIN", &error)) << error;
  CinematicMemorySource reader(bytes.data(), bytes.size());
  CinematicFileTables tables;
  ASSERT_EQ(ReadCinematicTables(reader, true, &tables, &error), CinematicReadResult::kOk);
  ASSERT_EQ(tables.directory.size(), 1u);
  EXPECT_EQ(tables.directory[0].name_hash, CrcStringConst("intro"));
  // The directory entry carries an offset into the cast table, and a cast record has to be found
  // at it.
  EXPECT_NE(FindCastRecordIn(tables.cast, tables.directory[0].cast_offset), nullptr);
  ASSERT_EQ(tables.soldier_a.size(), 1u);
  EXPECT_EQ(tables.soldier_a[0].pose, CrcStringConst("IDLE_STD"));
  // One skip line counts as one skipped block; its 3 is not a number of blocks.
  EXPECT_EQ(tables.skipped_blocks, 1u);
}

TEST(CinematicFileWriterTest, BadSourcesAreRefusedNamingTheirLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"cinematic a\nrow x\n", ":2"},                     // no end
      {"end\n", ":1"},                                     // end without a cinematic
      {"cinematic a\n  text hello\nend\n", ":2"},         // a text before its language
      {"soldier a b c\n", ":1"},                           // too few words
      {"cinematic a\ncinematic b\nend\n", ":2"},          // nested
      {"cinematic a\n  face line 10 20\nend\n", ":2"},   // no "frames"
      {"cinematic a\n  face line frames 10 zz\nend\n", ":2"},  // a frame that is no byte
      {"cinematic a\n  face line frames 10 0\nend\n", ":2"},   // a 0 frame would end the track
  };
  for (const auto& c : cases) {
    CinematicFileContent content;
    std::string error;
    EXPECT_FALSE(ParseCinematicSource(c.text, "bad.cin_source", {}, &content, &error)) << c.text;
    EXPECT_NE(error.find(std::string("bad.cin_source") + c.line), std::string::npos) << error;
  }
}

TEST(CinematicFileWriterTest, TheSampleDataHoldsTheThreeFiles) {
  // The files come from the build tree, so the sample data must have been built before this test
  // runs; file_size throws when range.CIN is missing.
  const std::filesystem::path root = std::filesystem::path(GAME_TEST_BINARY_DIR) / "data" / "Cinematics";
  EXPECT_EQ(std::filesystem::file_size(root / "range.CIN"), 44u);
  for (const char* name : {"outpost.CIN", "common.CIN"}) {
    std::ifstream in(root / name, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    EXPECT_TRUE(ValidateCinematicFile(bytes, std::string(name) == "common.CIN", name, &error)) << error;
  }
}

}  // namespace

TEST(CinematicFileWriterTest, FaceLinesBecomeTheBlocksCinematicFaceBankInHashOrder) {
  const std::string source =
      "cinematic a\n  face zulu frames 11 22\n  face alpha frames 33\n  language English\n    text A\nend\n"
      "cinematic b\nend\n";
  CinematicFileContent content;
  std::string error;
  ASSERT_TRUE(ParseCinematicSource(source, "test.cin_source", {}, &content, &error)) << error;
  ASSERT_EQ(content.blocks.size(), 2u);
  // A block without face lines gets an empty bank, not a head with a count of 0.
  EXPECT_TRUE(content.blocks[1].face_bank.empty());
  const std::vector<uint8_t>& bank = content.blocks[0].face_bank;
  // Reads a little-endian word without a bounds check, so the bank's size is asserted before the
  // first call.
  auto word = [&](size_t at) {
    return uint32_t{bank[at]} | uint32_t{bank[at + 1]} << 8 | uint32_t{bank[at + 2]} << 16 | uint32_t{bank[at + 3]} << 24;
  };
  // A head of 16 bytes, then two entries of 12, which start at 16 and 28; the frame data fills the
  // rest.
  ASSERT_EQ(bank.size(), 16u + 24u + 4u + 3u);
  EXPECT_EQ(word(0), 1u);  // a cinematic bank
  EXPECT_EQ(word(4), 2u);
  EXPECT_EQ(word(8), 0u);
  const uint32_t alpha = CrcString(0, "alpha"), zulu = CrcString(0, "zulu");
  // The source gives zulu first, but entries are sorted by hash; min and max spare the test from
  // knowing which hash is smaller.
  EXPECT_EQ(word(16), std::min(alpha, zulu));
  EXPECT_EQ(word(28), std::max(alpha, zulu));
}
