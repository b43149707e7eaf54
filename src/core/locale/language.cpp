#include "core/locale/language.h"

#include "platform/region/console_settings.h"

namespace {
uint32_t g_language = kLanguageEnglish;
}

void SelectLanguage() {
  const uint32_t console = platform::ConsoleSettings().Language();
  g_language = (console >= kLanguageEnglish && console <= kLanguagePortuguese) ? console : kLanguageEnglish;
}

uint32_t GetLanguage() { return g_language; }
void SetLanguage(uint32_t language) { g_language = language; }
