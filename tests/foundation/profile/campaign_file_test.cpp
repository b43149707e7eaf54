/*
 * Builds campaign files in memory and checks what the parser and the writer make of them.
 * BuildCampaignFile turns a spec into bytes, DataHolder parses them, and the tests read the result
 * back through the record accessors. The damage tests start from a good image instead and change
 * single fields. Those aimed at a check that lies behind the CRCs call Reseal after the change,
 * because a stale CRC would otherwise be the reason reported. The current language is shared state
 * that decides which text block is read, so the fixture pins it.
 */
#include "foundation/profile/campaign_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/campaign_writer.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "app/profile/campaign_test_files.h"

using namespace campaign_test;

namespace {

// Holds one CampaignData and calls Release in the destructor, so an ASSERT_ that leaves a test
// early still gives the data up. Don't copy a holder: both copies would release the same pointer.
struct DataHolder {
  CampaignData* data = CampaignData::Create();
  ~DataHolder() { data->Release(); }
  // The path is a fixed label, since the bytes come from memory. The file name the tests check
  // comes from the header: "Desert", not "test.cam".
  bool Parse(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return data->ParseMemory(bytes.data(), bytes.size(), "D:\\Campaigns\\test.cam", error);
  }
};

// The language is set through free functions and would outlive a test. It is saved here and put
// back afterwards, so a case that picks German or Korean can't change the texts the next test
// reads.
class CampaignFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
  }
  void TearDown() override { SetLanguage(language_); }
  uint32_t language_ = 0;
};

// ASSERT_ macros need a function returning void, so a failed build is recorded with EXPECT_ and
// the empty vector still goes back to the caller, which carries on with it.
std::vector<uint8_t> BuildOrDie(const CampaignFileSpec& layout) {
  std::string error;
  std::vector<uint8_t> bytes = BuildCampaignFile(layout, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

}  // namespace

TEST_F(CampaignFileTest, WrittenFileReadsBackFieldByField) {
  // Two chapters, the last one separate: d1 and d2 are main levels and d3 is not. That gives a
  // main level count of 2 out of 3 levels in all.
  CampaignFileSpec layout = MakeCampaign("Desert", {{"d1", "d2"}, {"d3"}}, 1);
  layout.chapters[0].extras = {{1, 111}, {-1, 222}};
  layout.chapters[0].levels[1].flags = kLevelFlagUnavailable | kLevelFlagChapterSpeech;
  layout.chapters[0].levels[1].contentIndex = 7;
  layout.textRegion = {1, 2, 3, 4, 5};
  CampaignTextSpec ex;
  ex.key = 42;
  // Offset 3 into the five region bytes leaves {4, 5}, hence the size of 2 and the first byte of 4
  // expected at the end of the test.
  ex.regionOffset = 3;
  ex.perLanguage = {u"forty-two", u"zweiundvierzig"};
  layout.extendedTexts.push_back(ex);
  const std::vector<uint8_t> bytes = BuildOrDie(layout);
  EXPECT_EQ(bytes.size() % 2048, 0u);

  DataHolder holder;
  std::string error;
  ASSERT_TRUE(holder.Parse(bytes, &error)) << error;
  const CampaignData& d = *holder.data;
  EXPECT_EQ(d.Header().campaignId, CrcString(0, "Desert"));
  EXPECT_STREQ(d.Header().fileName, "Desert");
  EXPECT_EQ(d.Header().mainLevelCount, 2u);
  EXPECT_EQ(d.Header().separateChapterCount, 1u);
  ASSERT_EQ(d.ChapterCount(), 2u);
  ASSERT_EQ(d.LevelCount(), 3u);
  // Levels lie in one list across chapters, so the second chapter starts after the two levels of
  // the first, at index 2.
  EXPECT_EQ(d.Chapter(1)->firstLevel, 2u);
  EXPECT_EQ(d.Chapter(0)->extraCount, 2u);
  EXPECT_EQ(d.ChapterExtra(1)->kind, -1);
  EXPECT_EQ(d.ChapterExtra(1)->value, 222u);

  const LevelRecord* level = d.Level(1);
  EXPECT_STREQ(level->name, "d2");
  EXPECT_EQ(level->id, CrcString(0, "d2"));
  EXPECT_EQ(level->contentIndex, 7u);
  EXPECT_FALSE(level->IsAvailable());
  EXPECT_TRUE(d.Level(0)->IsAvailable());
  EXPECT_EQ(level->factionCount, 2u);
  EXPECT_EQ(level->GetFactionIndex(kAxis), 1);
  // The lookups treat an unknown hash differently: GetFactionIndex reports -1, while FindFaction
  // returns the first faction. Callers that must tell a miss apart need the index.
  EXPECT_EQ(level->GetFactionIndex(12345), -1);
  EXPECT_EQ(level->FindFaction(12345)->hash, kAllies);  // falls back to the first
  EXPECT_EQ(level->GetDefaultFaction()->hash, kAxis);
  EXPECT_EQ(level->CountSlots(), 4u);
  EXPECT_EQ(level->CountOpenSlots(), 2u);
  const uint32_t axisClosed = CrcString(0, "d2_axis1");
  EXPECT_EQ(level->GetFactionOfSlot(axisClosed), kAxis);
  EXPECT_TRUE(level->IsSlotClosed(axisClosed));
  EXPECT_EQ(level->GetSlotValueB(axisClosed), 21u);
  // An unknown slot gives faction 0 and counts as not closed, yet its value A is read from a real
  // slot. The value alone therefore doesn't show that the slot exists.
  EXPECT_EQ(level->GetFactionOfSlot(999), 0u);
  EXPECT_FALSE(level->IsSlotClosed(999));
  EXPECT_EQ(level->GetSlotValueA(999), 10u);  // first slot of the first faction

  EXPECT_EQ(std::u16string(d.FindText(CrcString(0, "d3"))->text), u"d3");
  EXPECT_EQ(d.FindText(999), nullptr);
  const CampaignTextEx* found = d.FindTextEx(42);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::u16string(found->text), u"forty-two");
  uint32_t regionSize = 0;
  const uint8_t* region = d.RegionBytes(found, &regionSize);
  ASSERT_EQ(regionSize, 2u);
  EXPECT_EQ(region[0], 4);
}

TEST_F(CampaignFileTest, LanguageChoiceFallsBackToEnglishThenTheFirstRecord) {
  struct Case {
    uint32_t language;
    std::vector<std::string> languages;
    std::u16string expected;
  };
  // The second case lists English after German, so a fallback that simply took the first block
  // would return German:x1 and fail.
  const std::vector<Case> cases = {
      {kLanguageGerman, {"English", "German"}, u"German:x1"},
      {kLanguageKorean, {"German", "English"}, u"English:x1"},  // no Korean block: English
      {kLanguageKorean, {"French", "German"}, u"French:x1"},    // neither: the first record
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    CampaignFileSpec layout = MakeCampaign("Lang", {{"x1"}});
    layout.languages = c.languages;
    // A text needs one entry per language, in the same order as the language list; the writer
    // refuses a text with one missing. The default entries are dropped before the new ones are
    // added.
    layout.texts[0].perLanguage.clear();
    // The language name is put into the text itself, so the string read back tells which block was
    // chosen.
    for (const auto& name : c.languages) layout.texts[0].perLanguage.push_back(Wide(name + ":x1"));
    DataHolder holder;
    ASSERT_TRUE(holder.Parse(BuildOrDie(layout)));
    EXPECT_EQ(std::u16string(holder.data->FindText(CrcString(0, "x1"))->text), c.expected);
  }
}

TEST_F(CampaignFileTest, FileWithoutLanguagesHasEmptyTexts) {
  CampaignFileSpec layout = MakeCampaign("NoLang", {{"n1"}});
  layout.languages.clear();
  for (auto& t : layout.texts) t.perLanguage.clear();
  DataHolder holder;
  ASSERT_TRUE(holder.Parse(BuildOrDie(layout)));
  // The text record is still found by its key when there are no languages. Only its text pointer
  // is null, so a caller has to check both.
  EXPECT_EQ(holder.data->FindText(CrcString(0, "n1"))->text, nullptr);
}

TEST_F(CampaignFileTest, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = BuildOrDie(MakeCampaign("Bad", {{"b1", "b2"}, {"b3"}}, 1));
  CampaignFileHeader h;
  h.Decode(good.data());
  const size_t bodyAt = kCampaignHeaderSize;
  const size_t levelAt = LevelOffset(good, 0);
  // The text records are the last part of the body and have their own CRC, so part 2 starts
  // textCount records before the body's end.
  const size_t part2At = bodyAt + h.bodySize - (h.textCount * kCampaignTextSize);
  const size_t factionsAt = bodyAt + h.chapterCount * kChapterRecordSize + h.levelCount * kLevelRecordSize;

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  // The first five cases flip bits and leave the CRCs stale, so each must be caught by the CRC
  // covering that byte. From "body past the file" on, the image is resealed, and only the check on
  // the value itself can refuse it.
  const std::vector<Case> cases = {
      {"header byte", [](auto& b) { b[30] ^= 1; }, "header CRC"},
      {"body part 1 byte", [&](auto& b) { b[levelAt + 9] ^= 1; }, "body part 1 CRC"},
      {"body part 2 byte", [&](auto& b) { b[part2At] ^= 1; }, "body part 2 CRC"},
      {"language table byte", [&](auto& b) { b[h.languageTableOffset + 1] ^= 1; }, "language table CRC"},
      {"language block byte", [&](auto& b) { b[Get32(b, h.languageTableOffset + 4) + 1] ^= 1; }, "language block CRC"},
      {"truncated", [](auto& b) { b.resize(100); }, "header truncated"},
      {"body past the file",
       [](auto& b) {
         Put32(b, 4, 0x7FFFFFFF);
         Reseal(b);
       },
       "body size"},
      {"counts past the body",
       [](auto& b) {
         Put32(b, 132, 100000);  // slots
         Reseal(b);
       },
       "record counts"},
      {"chapter level range",
       [&](auto& b) {
         // Level 2 exists, but 2 + 2 = 4 runs past the file's 3 levels, so the check has to cover
         // the end of the range and not just its start.
         Put32(b, bodyAt + 4, 2);  // first chapter starts at level 2 with 2 levels
         Reseal(b);
       },
       "chapter level range"},
      {"level faction range",
       [&](auto& b) {
         // Adding a count of 2 to this index in 32 bits gives 1, which looks valid. The check must
         // not rest on a sum that can wrap.
         Put32(b, levelAt + 176, 0xFFFFFFFF);  // first faction index wraps
         Reseal(b);
       },
       "level faction range"},
      {"faction slot range",
       [&](auto& b) {
         Put32(b, factionsAt + 32, 50);
         Reseal(b);
       },
       "faction slot range"},
      {"level name with a separator",
       [&](auto& b) {
         b[levelAt + 8] = '\\';
         Reseal(b);
       },
       "plain name"},
      {"level name not terminated",
       [&](auto& b) {
         // Fills the whole name field, leaving no terminating zero inside it. Reading such a name
         // as a C string would run on into the next field.
         for (size_t i = 0; i < kLevelNameSize; ++i) b[levelAt + 8 + i] = 'a';
         Reseal(b);
       },
       "plain name"},
      {"main level count past the levels",
       [](auto& b) {
         // The file has 3 levels, so 4 is the smallest count that is out of range. The next case
         // does the same with 3 separate chapters out of 2.
         Put32(b, 136, 4);
         Reseal(b);
       },
       "main-campaign level count"},
      {"separate chapters past the chapters",
       [](auto& b) {
         Put32(b, 140, 3);
         Reseal(b);
       },
       "separate chapters"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    DataHolder holder;
    std::string error;
    EXPECT_FALSE(holder.Parse(bytes, &error)) << c.name;
    // Matching the reason makes sure the intended check refused the file, not an earlier one that
    // happened to fail too.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(holder.data->LevelCount(), 0u) << c.name;
  }
}

TEST_F(CampaignFileTest, AnEmptyLevelNameIsKept) {
  std::vector<uint8_t> bytes = BuildOrDie(MakeCampaign("Blank", {{"e1", "e2"}}));
  const size_t levelAt = LevelOffset(bytes, 1);
  // Only the name is cleared. The id keeps the CRC of "e2", which shows that the parser doesn't
  // require the id to match the name.
  for (size_t i = 0; i < kLevelNameSize; ++i) bytes[levelAt + 8 + i] = 0;
  Reseal(bytes);
  DataHolder holder;
  std::string error;
  ASSERT_TRUE(holder.Parse(bytes, &error)) << error;
  ASSERT_EQ(holder.data->LevelCount(), 2u);
  EXPECT_STREQ(holder.data->Level(0)->name, "e1");
  EXPECT_STREQ(holder.data->Level(1)->name, "");
  EXPECT_EQ(holder.data->Level(1)->id, CrcString(0, "e2"));
}

TEST_F(CampaignFileTest, LanguageBlockWithFewerTextsThanRecordsIsRefused) {
  std::vector<uint8_t> bytes = BuildOrDie(MakeCampaign("Short", {{"s1", "s2"}}));
  CampaignFileHeader h;
  h.Decode(bytes.data());
  // Shorten the English block to its first text and re-seal its CRC and the table's.
  const size_t record = h.languageTableOffset;
  const uint32_t offset = Get32(bytes, record + 4);
  uint32_t units = 0;
  while (bytes[offset + 2 * units] | bytes[offset + 2 * units + 1]) ++units;
  // Counts the terminator and two bytes per UTF-16 unit: a first text of two letters has 2 units
  // and takes 2 * (2 + 1) = 6 bytes.
  const uint32_t size = 2 * (units + 1);
  Put32(bytes, record + 8, size);
  Put32(bytes, record + 12, CrcBuffer(0, size, bytes.data() + offset));
  // The order runs from the inside out: the block's CRC is stored in the table, the table's CRC in
  // the header, and Reseal comes last because the header has changed as well.
  Put32(bytes, 96, CrcBuffer(0, h.languageCount * kLanguageRecordSize, bytes.data() + record));
  Reseal(bytes);
  DataHolder holder;
  std::string error;
  EXPECT_FALSE(holder.Parse(bytes, &error));
  EXPECT_NE(error.find("fewer texts"), std::string::npos) << error;
}

TEST_F(CampaignFileTest, SingleLevelCampaignMatchesTheFixedLayout) {
  // This data has no holder, so the test uses EXPECT_ throughout: an ASSERT_ that failed would
  // return before Release.
  CampaignData* data = CampaignData::BuildSingleLevel("Outpost");
  const uint32_t h = CrcString(0, "Outpost");
  EXPECT_EQ(data->Header().bodySize, kSingleLevelBodySize);
  EXPECT_EQ(kChapterRecordSize + kLevelRecordSize + kFactionRecordSize + kSlotRecordSize + kCampaignTextSize,
            kSingleLevelBodySize);
  EXPECT_EQ(data->Header().campaignId, h);
  EXPECT_STREQ(data->Header().fileName, "Outpost");
  const LevelRecord* level = data->Level(0);
  EXPECT_EQ(level->id, h);
  EXPECT_EQ(level->defaultFaction, 0x846DDDA9u);  // "FirstFaction"
  EXPECT_EQ(level->GetDefaultFaction()->word1, h);
  EXPECT_EQ(level->GetSlotValueA(CrcStringConst("FirstSlot")), h);
  EXPECT_EQ(level->CountOpenSlots(), 1u);
  EXPECT_EQ(std::u16string(data->FindText(h)->text), u"Outpost");
  data->Release();

  CampaignData* unnamed = CampaignData::BuildSingleLevel(nullptr);
  EXPECT_EQ(unnamed->Header().campaignId, 0u);
  unnamed->Release();
}

TEST_F(CampaignFileTest, WriterRefusesDescriptionsItCannotWrite) {
  struct Case {
    const char* name;
    std::function<void(CampaignFileSpec&)> change;
  };
  // Each change is applied to a fresh one-chapter, one-level layout, so it is the sole cause of
  // the refusal. Two separate chapters, for example, are more than the layout has.
  const std::vector<Case> cases = {
      {"long file name", [](auto& s) { s.fileName = std::string(64, 'f'); }},
      {"separator in a level name", [](auto& s) { s.chapters[0].levels[0].name = "a/b"; }},
      {"too many separate chapters", [](auto& s) { s.separateChapters = 2; }},
      {"image of the wrong size",
       [](auto& s) {
         s.previewWidth = 4;
         s.previewHeight = 4;
         s.chapters[0].levels[0].images = {std::vector<uint8_t>(7)};
       }},
      {"missing language text", [](auto& s) { s.texts[0].perLanguage.pop_back(); }},
  };
  for (const Case& c : cases) {
    CampaignFileSpec layout = MakeCampaign("W", {{"w1"}});
    c.change(layout);
    std::string error;
    EXPECT_TRUE(BuildCampaignFile(layout, &error).empty()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}
