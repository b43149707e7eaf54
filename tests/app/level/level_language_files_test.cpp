#include "app/level/level_language_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "app/level/level_package_fixture.h"
#include "characters/character_services.h"
#include "core/locale/language.h"
#include "core/locale/locale_test_support.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "shell/shell_services.h"

namespace {

class LevelLanguageFilesTest : public LevelPackageTest {
 protected:
  void TearDown() override {
    ShutdownLevelPackage();
    SetLanguage(kLanguageEnglish);
    LevelPackageTest::TearDown();
  }
  // A package with a text-key table of one key, a voice-over table and,
  // when asked, a movie subtitle table, and the files of `files` in its
  // loading directory.
  static std::vector<uint8_t> Package(uint32_t key, bool subtitles,
                                      const std::vector<std::pair<std::string, std::string>>& files) {
    LevelPackageWriter w;
    const std::string section = TableSection({key});
    const uint32_t table = w.Allocate(static_cast<uint32_t>(section.size()));
    w.PutBytes(table, section.data(), section.size());
    w.SetTextKeyTable(table);
    const uint32_t voice = w.Allocate(16);
    w.SetVoiceOverTable(voice);
    if (subtitles) w.SetSubtitleTable(w.Allocate(8));
    w.AddLoadingFile("level.dat", Bytes("keep"));
    for (const auto& [name, bytes] : files) w.AddLoadingFile(name, Bytes(bytes));
    return w.Build(false);
  }
};

TEST_F(LevelLanguageFilesTest, LoadsTheLanguageAndCutsEveryLanguageFileOut) {
  SetLanguage(kLanguageGerman);
  const uint32_t key = CrcString(0, "code.hello");
  WritePackage("level.pak", Package(key, true,
                                    {{"English.ui", Utf16Texts({u"hello"})},
                                     {"German.ui", Utf16Texts({u"hallo"})},
                                     {"English.vo", "english voice"},
                                     {"German.vo", "german voice"},
                                     {"English.mov", Utf16Texts({u"sub"})},
                                     {"French.mov", Utf16Texts({u"sous"})}}));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  const uint32_t tail = GetLevelPackageState().loadingTail;
  LoadLevelLanguageFiles();

  // The package's set-up ran around the fonts, then its texts.
  const std::vector<std::string> steps = {"RegisterPackageNamedTextures", "SetUpLanguageFonts",
                                          "LoadPackageTexts", "LoadMovieSubtitles", "LoadFaceBank"};
  EXPECT_EQ(TracedCalls(steps), steps);
  EXPECT_EQ(std::u16string(GetLocalizedText(key)), u"hallo");  // a copy, untouched by the compaction
  EXPECT_EQ(MovieSubtitleTexts(), std::u16string(u"sub") + u'\0');  // German has none: English
  ASSERT_FALSE(FaceBanks().empty());
  const FaceBank& bank = FaceBanks().back();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.text_block), bank.text_size), "german voice");

  // Only the level's own file stays in the loading directory, and the tail
  // shrank.
  const LevelPackageState& state = GetLevelPackageState();
  ASSERT_EQ(state.loadingDirectory.count, 1);
  EXPECT_EQ(state.loadingDirectory.entries[0].nameHash, CrcString(0, "level.dat"));
  EXPECT_EQ(ReadMounted("level.dat"), "keep");
  EXPECT_EQ(ReadMounted("German.ui"), "");
  EXPECT_LE(state.loadingTail, tail);
}

TEST_F(LevelLanguageFilesTest, WorksWithoutSideFiles) {
  SetLanguage(kLanguageEnglish);
  WritePackage("level.pak", Package(CrcString(0, "code.hello"), false, {}));
  ASSERT_TRUE(LoadLevelPackage("D:\\level.pak"));
  LoadLevelLanguageFiles();
  EXPECT_FALSE(Traced("LoadMovieSubtitles"));  // no subtitle table
  EXPECT_EQ(std::u16string(GetLocalizedText(CrcString(0, "code.hello"))), u"");
  ASSERT_FALSE(FaceBanks().empty());
  EXPECT_EQ(FaceBanks().back().text_block, nullptr);
  EXPECT_EQ(GetLevelPackageState().loadingDirectory.count, 1);
  LoadLevelLanguageFiles();  // a second run finds nothing more to cut
  EXPECT_EQ(GetLevelPackageState().loadingDirectory.count, 1);
}

}  // namespace
