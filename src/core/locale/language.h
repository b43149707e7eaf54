#pragma once
// The one language number chosen at start-up and read by every part of the
// program whose behaviour depends on the language.
#include <cstdint>

enum GameLanguage : uint32_t {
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

// Chooses the language from the console's settings.
void SelectLanguage();
uint32_t GetLanguage();
void SetLanguage(uint32_t language);
