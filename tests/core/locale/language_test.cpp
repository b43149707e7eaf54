/*
 * Checks how the language and the defaults tied to it are chosen from marker files on the disc and
 * the console's own setting. Further tests cover the name table and the fallback to English files.
 * The language and the console settings are global, so the tests put them back when done.
 */
#include "core/locale/language.h"

#include <gtest/gtest.h>

#include <string>

#include "core/locale/locale_test_support.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/region/console_settings.h"

namespace {

class LanguageChoice : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    // SelectLanguage reads the console through this pointer. TearDown clears it before the
    // fixture's settings_ is destroyed.
    platform::SetConsoleSettings(&settings_);
  }
  void TearDown() override {
    platform::SetConsoleSettings(nullptr);
    SetLanguage(kLanguageEnglish);
    TempDriveTest::TearDown();
  }
  platform::FixedConsoleSettings settings_;
};

struct ChoiceCase {
  const char* markers;  // letters: u us.sku, e europe.sku, g german.sku
  uint32_t console;
  int32_t language;
  bool subtitles;
  bool gore;
  bool profanity;
};

TEST_F(LanguageChoice, MarkersAndConsoleLanguage) {
  // With no marker the console's language is taken, and unusable values such as 0 or 12 become
  // English. The Europe marker accepts German, French and Italian here but turns Spanish into
  // English. The German marker forces German and switches gore and profanity off, yet it loses to
  // either other marker: "ug" and "eg" both give English with gore allowed. Subtitles default to
  // on whenever the result is not English.
  const ChoiceCase cases[] = {
      {"", kLanguageSpanish, kLanguageSpanish, true, true, true},
      {"", kLanguageEnglish, kLanguageEnglish, false, true, true},
      {"", 0, kLanguageEnglish, false, true, true},    // a failed read
      {"", 12, kLanguageEnglish, false, true, true},   // a stored value above 9
      {"e", kLanguageSpanish, kLanguageEnglish, false, true, true},
      {"e", kLanguageGerman, kLanguageGerman, true, true, true},
      {"e", kLanguageFrench, kLanguageFrench, true, true, true},
      {"e", kLanguageItalian, kLanguageItalian, true, true, true},
      {"g", kLanguageEnglish, kLanguageGerman, true, false, false},
      {"ug", kLanguageGerman, kLanguageEnglish, false, true, true},
      {"u", kLanguageJapanese, kLanguageEnglish, false, true, true},
      {"eg", kLanguageKorean, kLanguageEnglish, false, true, true},
  };
  for (const ChoiceCase& c : cases) {
    // All rows share one temporary drive, so markers left by the previous row must go first.
    for (const char* marker : {"us.sku", "europe.sku", "german.sku"}) std::filesystem::remove(Host('D', marker));
    // Each letter creates one empty file; "ug" writes us.sku and german.sku.
    for (const char* m = c.markers; *m; ++m)
      WriteHost('D', *m == 'u' ? "us.sku" : (*m == 'e' ? "europe.sku" : "german.sku"), "");
    settings_.SetLanguage(c.console);
    SelectLanguage();
    const std::string label = std::string(c.markers) + "/" + std::to_string(c.console);
    EXPECT_EQ(GetLanguage(), c.language) << label;
    EXPECT_EQ(GetSubtitlesDefault(), c.subtitles) << label;
    EXPECT_EQ(IsGoreAllowed(), c.gore) << label;
    EXPECT_EQ(GetProfanityDefault(), c.profanity) << label;
    // Only the German edition keeps the first attract movie off.
    EXPECT_EQ(IsFirstAttractMovieAllowed(), c.gore) << label;
  }
}

TEST(LanguageNames, TableRowsAndFallback) {
  EXPECT_STREQ(GetLanguageName(0), "Error");
  EXPECT_STREQ(GetLanguageName(kLanguageJapanese), "Japanese");
  EXPECT_STREQ(GetLanguageName(kLanguagePortuguese), "Portuguese");
  // Row 0 already reads "Error", and indexes past either end of the table give the same text.
  EXPECT_STREQ(GetLanguageName(10), "Error");
  EXPECT_STREQ(GetLanguageName(-1), "Error");
  EXPECT_STREQ(GetExecutablePath(), "D:\\default.exe");
}

TEST(LanguageFiles, FallBackToEnglishWhenThePackageLacksTheLanguage) {
  // The fallback is decided for each pattern separately: German.ui exists and is used, while
  // German.vo is absent and gives English.vo.
  TestPackage package({{"German.ui", "x"}, {"English.vo", "y"}});
  char name[32];
  SetLanguage(kLanguageGerman);
  ChooseLanguageFileName("%s.ui", name, sizeof name);
  EXPECT_STREQ(name, "German.ui");
  ChooseLanguageFileName("%s.vo", name, sizeof name);
  EXPECT_STREQ(name, "English.vo");
  SetLanguage(kLanguageEnglish);
}

}  // namespace
