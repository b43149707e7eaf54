/*
 * Keeps the current language and the option defaults in file-level variables, which SelectLanguage
 * sets together from the first region marker that opens and the console's setting. The getters
 * only read them back, so before that call they give English, subtitles off and the other three
 * flags true. ChooseLanguageFileName turns the current number into a file name and looks it up in
 * the mounted packages, so its answer can change with what is mounted.
 */
#include "core/locale/language.h"

#include <cstdio>

#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/region/console_settings.h"

namespace {

// Indexed by the GameLanguage values, so the order must follow the enum. The names also go into
// side file names such as "French.ui".
const char* const kLanguageNames[kLanguageCount] = {"Error",  "English", "Japanese", "German", "French",
                                                    "Spanish", "Italian", "Korean",   "Chinese", "Portuguese"};

int32_t g_language = kLanguageEnglish;
bool g_subtitlesDefault = false;
bool g_goreAllowed = true;
bool g_profanityDefault = true;
bool g_firstAttractAllowed = true;

// A marker counts as present when it opens on the disc.
bool MarkerPresent(const char* path) {
  CFileStream stream(path, "rb");
  return stream.IsOpen();
}

// The console's language: 1 to 9; a stored value above 9 reads as English.
int32_t ConsoleLanguage() {
  const uint32_t value = platform::ConsoleSettings().Language();
  // A stored 0 passes through here; TakeConsoleLanguage turns it into English.
  return value > 9 ? kLanguageEnglish : static_cast<int32_t>(value);
}

void TakeConsoleLanguage(int32_t console) {
  if (console >= kLanguageEnglish && console <= kLanguagePortuguese) {
    g_language = console;
    if (console != kLanguageEnglish) g_subtitlesDefault = true;
  } else {
    g_language = kLanguageEnglish;
  }
}

}  // namespace

void SelectLanguage() {
  // Reset first, because the branches below write only what differs; a repeated call would
  // otherwise keep the values of the one before.
  g_subtitlesDefault = false;
  g_goreAllowed = true;
  g_profanityDefault = true;
  g_firstAttractAllowed = true;
  const int32_t console = ConsoleLanguage();
  if (MarkerPresent("D:\\us.sku")) {
    g_language = kLanguageEnglish;
  } else if (MarkerPresent("D:\\europe.sku")) {
    // Only these three languages are taken here. A console set to Spanish (5) gets English, with
    // subtitles left off.
    if (console == kLanguageGerman || console == kLanguageFrench || console == kLanguageItalian)
      TakeConsoleLanguage(console);
    else
      g_language = kLanguageEnglish;
  } else if (MarkerPresent("D:\\german.sku")) {
    g_language = kLanguageGerman;
    g_profanityDefault = false;
    g_goreAllowed = false;
    g_firstAttractAllowed = false;
    g_subtitlesDefault = true;
  } else {
    TakeConsoleLanguage(console);
  }
}

int32_t GetLanguage() { return g_language; }
void SetLanguage(int32_t language) { g_language = language; }

const char* GetLanguageName(int32_t language) {
  return kLanguageNames[language >= 0 && language < kLanguageCount ? language : 0];
}

bool GetSubtitlesDefault() { return g_subtitlesDefault; }
bool IsGoreAllowed() { return g_goreAllowed; }
bool IsFirstAttractMovieAllowed() { return g_firstAttractAllowed; }
bool GetProfanityDefault() { return g_profanityDefault; }

const char* GetExecutablePath() { return "D:\\default.exe"; }

void ChooseLanguageFileName(const char* format, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  std::snprintf(out, capacity, format, GetLanguageName(g_language));
  // The fallback name is written without a second lookup, so the caller must still cope with a
  // file that does not open.
  if (!FindMountedEntry(CrcString(0, out))) std::snprintf(out, capacity, format, GetLanguageName(kLanguageEnglish));
}
