#pragma once
// The one language number chosen at start-up and read by every part of the
// program whose behaviour depends on the language, with the three defaults
// the language choice sets for the options screens.
#include <cstddef>
#include <cstdint>

enum GameLanguage : int32_t {
  kLanguageError = 0,
  kLanguageEnglish = 1,
  kLanguageJapanese = 2,
  kLanguageGerman = 3,
  kLanguageFrench = 4,
  kLanguageSpanish = 5,
  kLanguageItalian = 6,
  kLanguageKorean = 7,
  kLanguageChinese = 8,
  kLanguagePortuguese = 9,
};

// Rows of the language-name table (0 "Error" to 9 "Portuguese").
inline constexpr int32_t kLanguageCount = 10;

// Chooses the language and the three defaults from the region marker files
// ("D:\us.sku", "D:\europe.sku", "D:\german.sku") and the console's language
// setting. Called once at start-up, before any text is loaded.
void SelectLanguage();
int32_t GetLanguage();
// Sets the language number directly (tools and tests).
void SetLanguage(int32_t language);
// The row of the language-name table; row 0 ("Error") outside 0 to 9.
const char* GetLanguageName(int32_t language);

// Defaults of the options screens set by SelectLanguage: subtitles (starts
// false), gore allowed (starts true), profanity (starts true).
bool GetSubtitlesDefault();
bool IsGoreAllowed();
// The edition flag that lets the start screen show the first attract
// movie: clear on the German edition, whose start screen shows only the
// second.
bool IsFirstAttractMovieAllowed();
bool GetProfanityDefault();

// The title's executable path on the disc.
const char* GetExecutablePath();

// The name of a language side file: `format` ("%s.ui", "%s.vo", "%s.mov")
// filled with the current language's name, or with "English" when no mounted
// package holds that file. English is the fallback language.
void ChooseLanguageFileName(const char* format, char* out, size_t capacity);
