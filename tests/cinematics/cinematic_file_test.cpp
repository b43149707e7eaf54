// The ".CIN" reader's checks, the loader's paths and the definition block's
// texts, conditions, cells and keyword tables.
#include "cinematics/cinematic_file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_test_files.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

// Eleven 32-bit words and nothing else, 11 x 4 = 44 bytes. Tests that change one word rely on this
// fixed layout, so a new header word would move their offsets.
std::vector<uint8_t> EmptyFile() { return WriteCinematicFile(CinematicFileContent{}); }

// Runs the reader over bytes in memory. The error text is dropped, so callers judge by the result
// alone. With keep false the record tables and the cast block stay empty, while the directory is
// still filled.
CinematicReadResult Read(const std::vector<uint8_t>& bytes, bool keep, CinematicFileTables* tables) {
  CinematicMemorySource source(bytes.data(), bytes.size());
  std::string error;
  return ReadCinematicTables(source, keep, tables, &error);
}

TEST(CinematicFileFormatTest, TheEmptyFileIsFortyFourBytesAndReadsEmpty) {
  const std::vector<uint8_t> bytes = EmptyFile();
  ASSERT_EQ(bytes.size(), 44u);
  CinematicFileTables tables;
  EXPECT_EQ(Read(bytes, true, &tables), CinematicReadResult::kOk);
  EXPECT_TRUE(tables.directory.empty());
  EXPECT_EQ(tables.sound_size, 0u);
  EXPECT_EQ(tables.skipped_blocks, 0u);
}

TEST(CinematicFileFormatTest, BadFilesAreRefusedWithoutReadingPastTheirEnd) {
  struct Case {
    const char* what;
    uint32_t offset;  // of the word to change (0xFFFFFFFF: cut the file)
    uint32_t value;
    CinematicReadResult expected;
  };
  // The empty file: version 0, P 4, skipped end 8, D 12, S1 16, S2 20, C1
  // 24, C2 28, K 32, sound position 36, sound size 40.
  const Case cases[] = {
      {"version 6", 0, 6, CinematicReadResult::kWrongVersion},
      {"version 8", 0, 8, CinematicReadResult::kWrongVersion},
      {"table position past the end", 4, 1000, CinematicReadResult::kBadFormat},
      {"a skipped block past the end", 8, 0x7FFFFFFF, CinematicReadResult::kBadFormat},
      {"a directory that does not fit", 12, 0x10000000, CinematicReadResult::kBadFormat},
      {"a record count whose size wraps in 32 bits", 16, 0x0CCCCCCD, CinematicReadResult::kBadFormat},
      {"a short-record count too large", 20, 0xFFFFFFFF, CinematicReadResult::kBadFormat},
      {"a cast block too large", 32, 100, CinematicReadResult::kBadFormat},
      {"a sound image outside the file", 40, 16, CinematicReadResult::kBadFormat},
      {"cut inside the tables", 0xFFFFFFFF, 30, CinematicReadResult::kBadFormat},
      {"cut inside the version", 0xFFFFFFFF, 3, CinematicReadResult::kShortFile},
  };
  // Each case starts from a fresh empty file, so just its own change can cause the refusal. The
  // wrapping count works like this: at 20 bytes a record, 0x0CCCCCCD records take 2^32 + 4 bytes,
  // which 32-bit arithmetic would see as 4 and accept.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = EmptyFile();
    // For the cut cases the value is the new length in bytes, not a word to store.
    if (c.offset == 0xFFFFFFFF) {
      bytes.resize(c.value);
    } else {
      StoreLE32(bytes.data() + c.offset, c.value);
    }
    // The size alone does not say where the image lies, so its position is set too: 40 + 16 = 56,
    // past the 44 bytes.
    if (c.offset == 40) StoreLE32(bytes.data() + 36, 40);
    CinematicFileTables tables;
    EXPECT_EQ(Read(bytes, true, &tables), c.expected) << c.what;
    // A refused file must not leave a partly filled directory behind.
    EXPECT_TRUE(tables.directory.empty()) << c.what;
  }
}

TEST(CinematicFileFormatTest, SkippedBlocksOfAnySizeArePassedOver) {
  CinematicFileContent content;
  // Sizes in bytes. 3 is no multiple of four, so the reader has to step by the exact size; the
  // hash checked below comes out right only if the directory is then read from the correct place.
  content.skipped = {3, 5000};
  content.blocks.push_back(TestBlock("a"));
  CinematicFileTables tables;
  EXPECT_EQ(Read(WriteCinematicFile(content), true, &tables), CinematicReadResult::kOk);
  EXPECT_EQ(tables.skipped_blocks, 2u);
  ASSERT_EQ(tables.directory.size(), 1u);
  EXPECT_EQ(tables.directory[0].name_hash, CrcStringConst("a"));
}

TEST(CinematicFileFormatTest, CastRecordsAreFoundOnlyWhereTheyFit) {
  CinematicFileContent content;
  content.blocks = {TestBlock("none"), TestBlock("cast")};
  // This reference points into the blocks vector, so no block may be added while it is in use.
  std::vector<uint8_t>& cast = content.blocks[1].cast;
  content.blocks[1].has_cast = true;
  // A 16-byte head, then room for two 4-byte names. The 16-bit counts at 12 and 14 announce one
  // name each, so the record ends exactly at byte 24.
  cast.resize(16 + 8, 0);
  StoreLE16(cast.data() + 12, 1);
  StoreLE16(cast.data() + 14, 1);
  CinematicFileTables tables;
  ASSERT_EQ(Read(WriteCinematicFile(content), true, &tables), CinematicReadResult::kOk);
  EXPECT_EQ(tables.directory[0].cast_offset, kNoCastRecord);
  // The "no record" offset can be passed straight to the lookup, which answers null.
  EXPECT_EQ(FindCastRecordIn(tables.cast, tables.directory[0].cast_offset), nullptr);
  EXPECT_NE(FindCastRecordIn(tables.cast, tables.directory[1].cast_offset), nullptr);
  // A record whose names would run past the block is none.
  StoreLE16(tables.cast.data() + 14, 2);
  EXPECT_EQ(FindCastRecordIn(tables.cast, 0), nullptr);
  // From offset 20 only 4 of the 24 bytes are left, too few for even the 16-byte head.
  EXPECT_EQ(FindCastRecordIn(tables.cast, 20), nullptr);
  EXPECT_EQ(FindCastRecordIn({}, 0), nullptr);
}

TEST(CinematicFileFormatTest, TheSharedFileKeepsNoRecordTablesAndTheWaveBankStartsOnASector) {
  CinematicFileContent content;
  content.blocks.push_back(TestBlock("a"));
  content.soldier_a = {1, 2, 3, 4, 5};
  content.civilian_b = {6, 7, 8};
  content.blocks[0].has_cast = true;
  // A head whose two name counts are zero, which makes 16 bytes a complete record.
  content.blocks[0].cast.resize(16, 0);
  content.sound_bank = {'S', 'D', 'B', 'K', 0, 0, 0, 0};
  content.wave_bank = {1, 2, 3, 4};
  const std::vector<uint8_t> bytes = WriteCinematicFile(content);
  CinematicFileTables level;
  ASSERT_EQ(Read(bytes, true, &level), CinematicReadResult::kOk);
  ASSERT_EQ(level.soldier_a.size(), 1u);
  EXPECT_EQ(level.soldier_a[0].hold, 5u);
  ASSERT_EQ(level.civilian_b.size(), 1u);
  EXPECT_EQ(level.cast.size(), 16u);
  EXPECT_EQ(level.wave_bank_offset % 2048, 0u);
  // Zero is also a multiple of 2048, so the check above would pass on an offset that was never
  // set.
  EXPECT_GT(level.wave_bank_offset, 0u);
  EXPECT_EQ(bytes[level.wave_bank_offset], 1);
  // The sound size covers the 8 bytes of the sound bank; the wave bank has its own offset and is
  // not counted in.
  EXPECT_EQ(level.sound_size, 8u);
  EXPECT_EQ(bytes[level.sound_position], 'S');
  CinematicFileTables common;
  // The same bytes again with keep false: the tables are in the file but must not be kept.
  ASSERT_EQ(Read(bytes, false, &common), CinematicReadResult::kOk);
  EXPECT_TRUE(common.soldier_a.empty());
  EXPECT_TRUE(common.civilian_b.empty());
  EXPECT_TRUE(common.cast.empty());
  EXPECT_EQ(common.directory.size(), 1u);
}

TEST(CinematicBlockTest, BlocksThatDoNotFitAreRefusedNamingTheCinematic) {
  CinematicBlockSource block = TestBlock("x");
  block.triggers = {1, 2};
  block.conditions = {{3, 4}};
  CinematicFileContent content;
  content.blocks.push_back(block);
  const std::vector<uint8_t> file = WriteCinematicFile(content);
  CinematicFileTables tables;
  ASSERT_EQ(Read(file, true, &tables), CinematicReadResult::kOk);
  const CinematicDirectoryEntry entry = tables.directory[0];
  std::vector<uint8_t> good(file.begin() + entry.block_position, file.begin() + entry.block_position + entry.block_size);
  CinematicBlockLayout layout;
  AnimSet a;
  AnimSet b;
  std::string error;
  // The intact block is parsed first because the cases below take their offsets from the layout it
  // fills in.
  ASSERT_TRUE(ParseCinematicBlock(good.data(), static_cast<uint32_t>(good.size()), "x", &layout, &a, &b, &error))
      << error;
  EXPECT_EQ(layout.trigger_count, 2u);
  // Two words plus the word that ends the condition.
  EXPECT_EQ(layout.condition_count, 3u);
  EXPECT_EQ(layout.face_bank_size, 0u);
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
  };
  // Each count is the word just before its array, hence the "- 4". The offsets are copied here, so
  // later parses into the same layout cannot shift them.
  const Case cases[] = {
      {"a command text past the block", 0, 100000},
      {"21 languages", 4, 21},
      {"a trigger count past the block", layout.trigger_offset - 4, 0x40000000},
      {"a condition count past the block", layout.condition_offset - 4, 1000},
      {"an animation set that does not fit", layout.set_a_offset + 8, 1000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    StoreLE32(bad.data() + c.offset, c.value);
    EXPECT_FALSE(ParseCinematicBlock(bad.data(), static_cast<uint32_t>(bad.size()), "x", &layout, &a, &b, &error))
        << c.what;
    EXPECT_NE(error.find("cinematic x"), std::string::npos) << error;
    EXPECT_EQ(a.track_count + b.track_count, 0) << c.what;
  }
  // The bytes are intact and only the stated size is short: the parser must go by the size it is
  // given.
  EXPECT_FALSE(ParseCinematicBlock(good.data(), 200, "x", &layout, &a, &b, &error));
}

// In a cell, '>' parts the name from the sub-name, and where a part has a '*' the text after the
// star is what counts. "Sgt>*Head" gives "Head", while "Sgt>Head*" has nothing after its star and
// gives an empty sub-name, still starred.
TEST(CinematicCellTest, ActorReferencesAndTargetLists) {
  const struct {
    const char* cell;
    const char* name;
    const char* sub;
    float value;
    bool starred;
  } refs[] = {
      {"*Root", "Root", "", 0.0f, true},      {"Sgt>*Head", "Sgt", "Head", 0.0f, true},
      {"Sgt>Head", "Sgt", "Head", 0.0f, false}, {"12.5", "12.5", "", 12.5f, false},
      {"Sgt>Head*", "Sgt", "", 0.0f, true},   {"", "", "", 0.0f, false},
  };
  for (const auto& r : refs) {
    CCinematicActorRef ref;
    // Bits set beforehand show which ones the parser owns: 0xF6 must become 0xF1 with a star and
    // 0xF0 without, so the low three bits are rewritten and the upper four kept.
    ref.flags = 0xF0u | 6u;
    ParseActorRef(r.cell, &ref);
    EXPECT_EQ(ref.name_hash, r.name[0] ? CrcString(0, r.name) : 0u) << r.cell;
    EXPECT_EQ(ref.sub_name_hash, r.sub[0] ? CrcString(0, r.sub) : 0u) << r.cell;
    EXPECT_FLOAT_EQ(ref.value, r.value) << r.cell;
    EXPECT_EQ(ref.flags, 0xF0u | (r.starred ? 1u : 0u)) << r.cell;
  }
  // The table computes its expected hashes with the same function, so a fixed number is needed to
  // notice a change in the hash itself.
  EXPECT_EQ(CrcStringConst("Root"), 0x212D6FAEu);
  std::vector<CCinematicTarget> list;
  // '|' separates the targets, the spaces are dropped, and '&' marks the target it stands before.
  ParseTargetList("a | &b", &list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name_hash, CrcStringConst("a"));
  EXPECT_EQ(list[0].and_flag, 0);
  EXPECT_EQ(list[1].name_hash, CrcStringConst("b"));
  EXPECT_EQ(list[1].and_flag, 1);
  list.clear();
  ParseTargetList("", &list);
  // An empty cell gives one target with hash 0, not an empty list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name_hash, 0u);
}

// Every keyword goes through both lookups, so the rows also fix the fallbacks: a name that is no
// idle pose gives pose 2, and one that is no movement gives movement 0.
TEST(CinematicCellTest, PoseAndMovementKeywords) {
  const struct {
    const char* keyword;
    int32_t pose;
    int32_t movement;
  } rows[] = {
      {"IDLE_STD", 0, 0},       {"IDLE_KNL_SIGHT_OC", 8, 0}, {"IDLE_KNL_MAP", 36, 0}, {"IDLE_STD_ATTN", 38, 0},
      {"MOVE_WLK", 2, 0},       {"MOVE_RUN", 2, 1},          {"MOVE_RSH", 2, 13},     {"MOVE_RSH_SIGHT", 2, 12},
      {"MOVE_TELEPORT", 2, -1}, {"SOMETHING", 2, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(IdlePoseFromName(CrcString(0, r.keyword)), r.pose) << r.keyword;
    EXPECT_EQ(MovementFromName(CrcString(0, r.keyword)), r.movement) << r.keyword;
  }
  EXPECT_EQ(CrcStringConst("MOVE_TELEPORT"), 0x39D9EE00u);
  EXPECT_EQ(MovementFromName(0x4938D014u), 2);
  // Negative movements are not one case: -1 is MOVE_TELEPORT and -2 is this one, so a test of the
  // sign alone would merge them.
  EXPECT_EQ(MovementFromName(0x6A06A51Fu), -2);
}

class CinematicDefinitionTest : public CinematicFileTest {};

// A condition's number is the 1-based position of its first word, and each condition takes one
// extra word for its end: {a, no} starts at 1 and fills 1 to 3, so the next starts at 4. Number 13
// runs as false, negated to true, false pushed, then true | false = true. A result counts only if
// exactly one value is left.
TEST_F(CinematicDefinitionTest, ConditionsAreEvaluatedInPostfixAndEndAtTheirWords) {
  // Trigger names the level does not have are false.
  const uint32_t a = CrcStringConst("absent_a");
  const uint32_t amp = CrcStringConst("&");
  const uint32_t bar = CrcStringConst("|");
  const uint32_t no = CrcStringConst("!");
  const uint32_t no_false = CrcStringConst("false");
  EXPECT_EQ(amp, 0x3352BB19u);
  EXPECT_EQ(no_false, 0x149F124Au);
  CinematicBlockSource block = TestBlock("cond");
  block.conditions = {
      {a, no},          // 1: true
      {a, no, a, amp},  // 4: true & false
      {amp},            // 9: too few operands
      {no_false},       // 11: the single token "false"
      {a, no, a, bar},  // 13: true | false
      {a, a},           // 18: two values left
  };
  // Values with no operator to join them; the evaluator has to get through all 33 and answer
  // false.
  std::vector<uint32_t> deep(33, no_false);
  block.conditions.push_back(deep);  // 21: 33 pushes
  CinematicFileContent content;
  content.blocks.push_back(block);
  WriteCin("testlvl.CIN", content);
  // The file has to be written before this call, which reads it from disk.
  LoadBoth();
  CCinematicManager& manager = CCinematicManager::Get();
  // The null is the subject: this cinematic is started without a soldier. The test does not delete
  // the request once it is handed over.
  auto* request = new CCinematicRequest(nullptr, CrcStringConst("cond"), false, true, false, false, false, false,
                                        false, false, false, false, -1.0f, false, 0, true);
  const int32_t id = manager.StartCinematic(request);
  ASSERT_GE(id, 0);
  const CCinematicDefinition* d = manager.FindEvent(id)->definition;
  ASSERT_TRUE(d->IsLoaded());
  const struct {
    int32_t n;
    bool value;
  } rows[] = {{0, true}, {-3, true}, {1, true}, {4, false}, {9, false}, {11, false}, {13, true}, {18, false}, {21, false}};
  // Zero and negative numbers stand for "no condition" and are true.
  for (const auto& r : rows) EXPECT_EQ(d->EvaluateCondition(r.n), r.value) << r.n;
  // Not the opposite of EvaluateCondition: for 0 both answer true. Swapping one for the negation
  // of the other would change rows without a condition.
  EXPECT_TRUE(d->IsConditionFalse(0));
  EXPECT_TRUE(d->IsConditionFalse(11));
  EXPECT_FALSE(d->IsConditionFalse(1));
  // A condition number past the words is an empty condition: false.
  EXPECT_FALSE(d->EvaluateCondition(1000));
}

TEST_F(CinematicDefinitionTest, TheLanguageFallsBackToEnglishAndShortTextBlocksAreSafe) {
  CinematicBlockSource block = TestBlock("lang");
  // English stands second, so it has to be found by name and not by taking the first language.
  block.languages = {{"Klingon", {u"x"}}, {"English", {u"one", u"two"}}};
  block.face_bank = {1, 2, 3, 4};
  CinematicFileContent content;
  content.blocks.push_back(block);
  WriteCin("testlvl.CIN", content);
  LoadBoth();
  CCinematicManager& manager = CCinematicManager::Get();
  auto* request = new CCinematicRequest(nullptr, CrcStringConst("lang"), false, true, false, false, false, false,
                                        false, false, false, false, -1.0f, false, 0, true);
  const int32_t id = manager.StartCinematic(request);
  ASSERT_GE(id, 0);
  const CCinematicDefinition* d = manager.FindEvent(id)->definition;
  EXPECT_EQ(CrcStringConst("English"), 0xE493D172u);
  // Four UTF-16 units for each text with its end, 2 x 4 x 2 = 16 bytes. The Klingon text would
  // give only 4.
  ASSERT_EQ(d->LanguageBlockSize(), 16u);  // "one", "two" with their ends
  EXPECT_EQ(d->LanguageBlock()[0], 'o');
  EXPECT_EQ(d->FaceBankSize(), 4u);
}

TEST_F(CinematicDefinitionTest, LoadsStopQuietlyOnMissingWrongAndLongNamedFiles) {
  CCinematicManager& manager = CCinematicManager::Get();
  // No files at all.
  LoadBoth();
  EXPECT_TRUE(manager.Directory(false).empty());
  EXPECT_EQ(manager.loaded_files, 0u);
  // A file of version 8 is ignored.
  std::vector<uint8_t> wrong = WriteCinematicFile(CinematicFileContent{});
  // The version is the file's first word.
  StoreLE32(wrong.data(), 8);
  WriteRaw("testlvl.CIN", wrong);
  manager.LoadCinematicFile(0);
  EXPECT_EQ(manager.loaded_files, 0u);
  // A level name that is not a plain name, or too long for the path.
  for (const char* name : {"..\\x", "a/b", "averyveryveryveryveryveryveryveryveryveryveryverylongname"}) {
    // The level's name becomes part of the file path, so separators and overlong names must be
    // turned away before a file is opened.
    SetCurrentLevelName(name);
    manager.LoadCinematicFile(0);
    EXPECT_EQ(manager.loaded_files, 0u) << name;
  }
}

}  // namespace
