/*
 * Checks how a table of key hashes is joined to the texts of a language file by position: the n-th
 * text belongs to the n-th hash. The fixture reads a table of four hashes before each test; a test
 * then mounts a package, loads the texts and looks them up. Mounting and choosing the language
 * come before the load, which picks its file by what is set at that moment. The active table and
 * the language outlive a test, so teardown resets both.
 */
#include "core/locale/localized_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/locale/language.h"
#include "core/locale/locale_test_support.h"
#include "core/text/crc_string.h"

namespace {

// Keys of the tests with their hashes in ascending (unsigned) order.
std::vector<uint32_t> SortedKeys(const std::vector<const char*>& names) {
  std::vector<uint32_t> hashes;
  for (const char* n : names) hashes.push_back(CrcString(0, n));
  // The sorting decides which text a key gets, so keys_[i] is the i-th smallest hash and not the
  // hash of the i-th name.
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

class LocalizedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = SortedKeys({"code.a", "code.b", "code.c", "UI.Shell.title"});
    section_ = TableSection(keys_);
    ASSERT_TRUE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(section_.data()),
                                       static_cast<uint32_t>(section_.size()), &table_));
  }
  void TearDown() override {
    // ReleaseDropsTheTexts has already freed the table by now, so a second free must do no harm.
    FreeLocalizedTextTable(&table_);
    SetLanguage(kLanguageEnglish);
  }
  std::u16string TextOf(uint32_t hash) { return GetLocalizedText(hash); }

  std::vector<uint32_t> keys_;
  std::string section_;
  LocalizedTextTable table_;
};

TEST_F(LocalizedTextTest, TextsFollowTheEntryOrderAndMissingKeysAreEmpty) {
  TestPackage package({{"English.ui", Utf16Texts({u"zero", u"", u"two \u00e9\u4e2d", u"three"})}});
  LoadLocalizedText(&table_);
  EXPECT_EQ(GetActiveLocalizedTextTable(), &table_);
  EXPECT_EQ(TextOf(keys_[0]), u"zero");
  // An empty text still takes its place in the file, as a lone 0 character; skipping it would
  // shift the later texts by one key.
  EXPECT_EQ(TextOf(keys_[1]), u"");
  EXPECT_EQ(TextOf(keys_[2]), u"two \u00e9\u4e2d");
  EXPECT_EQ(TextOf(keys_[3]), u"three");
  const std::vector<uint32_t> names = {CrcString(0, "code.a"), CrcString(0, "UI.Shell.title")};
  for (uint32_t h : names) EXPECT_TRUE(HasLocalizedText(h));
  EXPECT_EQ(std::u16string(GetLocalizedTextByName("CODE.A")), std::u16string(GetLocalizedText(names[0])));

  const uint32_t missing = CrcString(0, "code.missing");
  EXPECT_FALSE(HasLocalizedText(missing));
  // A miss gives the shared empty text rather than null, so the result can be read without a
  // check.
  EXPECT_EQ(GetLocalizedText(missing), GetEmptyLocalizedText());
  EXPECT_EQ(*GetLocalizedTextByName(nullptr), u'\0');
  EXPECT_EQ(FindLocalizedEntry(&table_, missing), nullptr);
  EXPECT_EQ(FindLocalizedEntry(&table_, keys_[2])->keyHash, keys_[2]);
}

TEST_F(LocalizedTextTest, TheLanguageFileIsUsedWhenThePackageHasIt) {
  TestPackage package({{"English.ui", Utf16Texts({u"one", u"two", u"three", u"four"})},
                       {"German.ui", Utf16Texts({u"eins", u"zwei", u"drei", u"vier"})}});
  SetLanguage(kLanguageGerman);
  LoadLocalizedText(&table_);
  EXPECT_EQ(TextOf(keys_[3]), u"vier");
  SetLanguage(kLanguageJapanese);  // no Japanese.ui: English
  LoadLocalizedText(&table_);
  EXPECT_EQ(TextOf(keys_[3]), u"four");
}

TEST_F(LocalizedTextTest, ShortOrDamagedFilesLeaveEntriesEmpty) {
  {
    // Two texts for four entries, the second not terminated.
    std::string bytes = Utf16Texts({u"first"}) + Utf16Texts({u"open"}).substr(0, 8) + "x";  // odd length
    // The file has 12 bytes of "first" with its 0 character, 8 of "open" without one and a stray
    // byte, 21 in all; the unfinished text is dropped, not given to keys_[1].
    TestPackage package({{"English.ui", bytes}});
    LoadLocalizedText(&table_);
    EXPECT_EQ(TextOf(keys_[0]), u"first");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(TextOf(keys_[i]), u"") << i;
  }
  {
    TestPackage package({{"English.ui", ""}});
    LoadLocalizedText(&table_);
    EXPECT_EQ(table_.textBlock, nullptr);
    EXPECT_EQ(TextOf(keys_[0]), u"");
  }
  // No text file at all.
  LoadLocalizedText(&table_);
  EXPECT_EQ(TextOf(keys_[0]), u"");
  // Both packages were unmounted at the end of their blocks. Whether a key exists depends on the
  // table alone, so it is still found without a text.
  EXPECT_TRUE(HasLocalizedText(keys_[0]));
}

TEST_F(LocalizedTextTest, ReleaseDropsTheTexts) {
  TestPackage package({{"English.ui", Utf16Texts({u"a", u"b", u"c", u"d"})}});
  LoadLocalizedText(&table_);
  LoadLocalizedText(&table_);  // a second load replaces the first block
  EXPECT_EQ(TextOf(keys_[1]), u"b");
  ReleaseLocalizedText();
  EXPECT_EQ(table_.textBlock, nullptr);
  EXPECT_EQ(TextOf(keys_[1]), u"");
  FreeLocalizedTextTable(&table_);
  EXPECT_EQ(GetActiveLocalizedTextTable(), nullptr);
  EXPECT_EQ(TextOf(keys_[1]), u"");
}

TEST(LocalizedTextTable, SectionsAreChecked) {
  LocalizedTextTable table;
  // The count of 3 asks for 8 + 3 x 8 = 32 bytes, but the section has 16.
  const std::string tooShort = LittleU32(3) + LittleU32(0) + LittleU32(1) + LittleU32(0);
  EXPECT_FALSE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(tooShort.data()),
                                      static_cast<uint32_t>(tooShort.size()), &table));
  EXPECT_EQ(table.count, 0u);
  // Worked out in 32 bits, 8 + 0xFFFFFFFF x 8 wraps to 0 and would pass a check against the 8
  // bytes given.
  const std::string huge = LittleU32(0xFFFFFFFFu) + LittleU32(0);
  EXPECT_FALSE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(huge.data()), 8, &table));
  EXPECT_FALSE(ReadLocalizedTextTable(nullptr, 0, &table));
  EXPECT_EQ(FindLocalizedEntry(&table, 0), nullptr);

  EXPECT_EQ(CompareKeyHash(0x80000000u, 1u), 1);  // unsigned order
  EXPECT_EQ(CompareKeyHash(1u, 0x80000000u), -1);
  EXPECT_EQ(CompareKeyHash(7u, 7u), 0);
  // Keys above 0x7FFFFFFF are found in unsigned order.
  const std::string section = TableSection({1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu});
  ASSERT_TRUE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(section.data()),
                                     static_cast<uint32_t>(section.size()), &table));
  for (uint32_t key : {1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) EXPECT_NE(FindLocalizedEntry(&table, key), nullptr);
  FreeLocalizedTextTable(&table);
}

}  // namespace
