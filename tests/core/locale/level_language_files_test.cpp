/*
 * Checks the loading of a level's language files: texts, movie subtitles and voice-over texts are
 * taken from the package, then the language files are cut out and the remaining entries move
 * together. The hooks record the order of the steps. Loaded texts must be copies, because the
 * package memory they came from is reused.
 */
#include "core/locale/level_language_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/locale/locale_test_support.h"
#include "core/text/crc_string.h"

namespace {

class RecordingLevelHooks : public LevelLanguageHooks {
 public:
  void SetUpBeforeFonts() override { calls.push_back("before"); }
  void SetUpAfterFonts() override { calls.push_back("after"); }
  bool HasMovieSubtitleTable() override { return movies; }
  void LoadMovieSubtitles(const char* fileName) override { calls.push_back(std::string("movies ") + fileName); }
  void LoadVoiceOverTexts(const uint8_t* data, uint32_t size) override {
    calls.push_back("voice " + std::string(reinterpret_cast<const char*>(data), size));
  }
  // Keeps the new end of the package data so that a test can compare it with the last remaining
  // entry.
  void ReleasePackageTail(uint8_t* newEnd) override {
    calls.push_back("tail");
    end = newEnd;
  }
  bool movies = true;
  std::vector<std::string> calls;
  uint8_t* end = nullptr;
};

TEST(LevelLanguageFiles, LoadsTheLanguageAndCutsEveryLanguageFileOut) {
  SetLanguage(kLanguageGerman);
  const uint32_t key = CrcString(0, "code.hello");
  const std::string section = TableSection({key});
  LocalizedTextTable table;
  // The table gets its keys first; the language file then supplies the texts, so the one key here
  // pairs with the one text in each .ui file.
  ASSERT_TRUE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(section.data()),
                                     static_cast<uint32_t>(section.size()), &table));
  // There is no German.mov, so the movie subtitles fall back to English. French.mov is not loaded
  // at all but must still disappear.
  TestPackage package({{"English.ui", Utf16Texts({u"hello"})},
                       {"German.ui", Utf16Texts({u"hallo"})},
                       {"level.dat", "keep"},
                       {"English.vo", "english voice"},
                       {"German.vo", "german voice"},
                       {"English.mov", "subtitles"},
                       {"French.mov", "sous-titres"}});
  RecordingLevelHooks hooks;
  LoadLevelLanguageFiles(package.Directory(), &table, &hooks);

  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"before", "after", "movies English.mov", "voice german voice",
                                                   "tail"}));
  EXPECT_EQ(std::u16string(GetLocalizedText(key)), u"hallo");  // a copy, untouched by the compaction

  PackageDirectory* directory = package.Directory();
  // Six of the seven entries are language files, which leaves level.dat alone.
  ASSERT_EQ(directory->count, 1);
  EXPECT_EQ(directory->entries[0].nameHash, CrcString(0, "level.dat"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(directory->entries[0].data), directory->entries[0].size),
            "keep");
  // "keep" is 4 bytes long, yet the data ends 16 bytes after its start: the entry's space is
  // rounded up to 16.
  EXPECT_EQ(hooks.end, directory->entries[0].data + 16);

  FreeLocalizedTextTable(&table);
  SetLanguage(kLanguageEnglish);
}

TEST(LevelLanguageFiles, WorksWithoutSideFilesOrHooks) {
  SetLanguage(kLanguageEnglish);
  LocalizedTextTable table;
  TestPackage package({{"level.dat", "keep"}});
  RecordingLevelHooks hooks;
  // Without a movie table the movie step is skipped, whereas the voice hook is still called, with
  // size 0 because no .vo file exists.
  hooks.movies = false;
  LoadLevelLanguageFiles(package.Directory(), &table, &hooks);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"before", "after", "voice ", "tail"}));
  // Null hooks are allowed, and a second load leaves the one ordinary entry in place.
  LoadLevelLanguageFiles(package.Directory(), &table, nullptr);
  EXPECT_EQ(package.Directory()->count, 1);
  FreeLocalizedTextTable(&table);
}

}  // namespace
