/*
 * Runs one fixed sequence for a level package: set-up hooks around the fonts, then texts, movie
 * subtitles and voice-over texts, and last the removal of the side files from the directory. The
 * loads find their files by name in the mounted packages, so the removal must follow all of them.
 */
#include "core/locale/level_language_files.h"

#include <cstdio>

#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/locale/language_fonts.h"
#include "core/locale/localized_text.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

void LoadLevelLanguageFiles(PackageDirectory* directory, LocalizedTextTable* table, LevelLanguageHooks* hooks) {
  // The base class's empty methods stand in for null hooks, so the calls below need no checks.
  LevelLanguageHooks none;
  if (!hooks) hooks = &none;

  hooks->SetUpBeforeFonts();
  SetUpLanguageFonts();
  hooks->SetUpAfterFonts();
  LoadLocalizedText(table);

  char name[64];
  if (hooks->HasMovieSubtitleTable()) {
    ChooseLanguageFileName("%s.mov", name, sizeof name);
    hooks->LoadMovieSubtitles(name);
  }

  // Voice-over texts: the bytes are copied out and the stream closed before
  // the directory is compacted, which must not happen under an open stream.
  ChooseLanguageFileName("%s.vo", name, sizeof name);
  uint8_t* voiceOver = nullptr;
  uint32_t voiceOverSize = 0;
  {
    CFileStream stream(name, "rb");
    const uint32_t size = stream.IsOpen() ? stream.GetSize() : 0;
    if (size > 0) voiceOver = static_cast<uint8_t*>(MemAlloc(size));
    if (voiceOver) voiceOverSize = static_cast<uint32_t>(stream.Read(voiceOver, 1, size));
  }
  // Called even when the file is missing or the allocation fails, then with null and size 0.
  hooks->LoadVoiceOverTexts(voiceOver, voiceOverSize);

  if (directory) {
    // Starts at 1 to skip the "Error" row: 9 languages with 3 formats make 27 names, all forgotten
    // before the single compaction.
    for (int32_t language = kLanguageEnglish; language < kLanguageCount; ++language) {
      for (const char* format : {"%s.vo", "%s.ui", "%s.mov"}) {
        std::snprintf(name, sizeof name, format, GetLanguageName(language));
        ForgetPackageEntry(directory, CrcString(0, name));
      }
    }
    hooks->ReleasePackageTail(PackageDirectoryCompact(directory));
  }
  MemFree(voiceOver);
}
