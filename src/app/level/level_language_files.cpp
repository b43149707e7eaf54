#include "app/level/level_language_files.h"

#include <cstdio>

#include "app/level/language_fonts.h"
#include "app/level/level_package.h"
#include "app/level/package_contents.h"
#include "characters/character_services.h"
#include "core/debug/call_trace.h"
#include "core/files/file_stream.h"
#include "core/locale/language.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

void LoadLevelLanguageFiles() {
  TraceCall("LoadLevelLanguageFiles");
  // 1.-3. The package's set-up around the fonts, then its texts.
  FixupPackageTextures();
  RegisterPackageNamedTextures();
  FixupPackageObjects();
  RegisterPackageAnimSets();
  RegisterPackagePhysicsData();
  SetUpLanguageFonts();
  RegisterPackageSoundBanks();
  RegisterPackageTemplates();
  LoadPackageTexts();

  // 4. Movie subtitles, when the package has a table for them.
  LoadPackageSubtitles();

  // 5. Voice-over texts of the language ("English.vo" when the package has
  //    none). The bytes are copied out and the stream closed before the
  //    directory is compacted, which must not happen under an open stream.
  char name[64];
  ChooseLanguageFileName("%s.vo", name, sizeof name);
  uint8_t* voiceOver = nullptr;
  uint32_t voiceOverSize = 0;
  {
    CFileStream stream(name, "rb");
    const uint32_t size = stream.IsOpen() ? stream.GetSize() : 0;
    if (size > 0) voiceOver = static_cast<uint8_t*>(MemAlloc(size));
    if (voiceOver) voiceOverSize = static_cast<uint32_t>(stream.Read(voiceOver, 1, size));
  }
  const LevelPackageState& package = GetLevelPackageState();
  const uint32_t bankOffset = package.header.U32(package_header::kVoiceOverTable);
  const uint32_t bankSize = bankOffset < package.image.Size() ? package.image.Size() - bankOffset : 0;
  LoadFaceBank(package.name.c_str(), package.image.At(bankOffset, bankSize), bankSize, voiceOverSize, voiceOver);

  // 6.-7. Every language's side files leave the loading directory, whose
  //       memory past its last file goes back.
  for (int32_t language = kLanguageEnglish; language < kLanguageCount; ++language) {
    for (const char* format : {"%s.vo", "%s.ui", "%s.mov"}) {
      std::snprintf(name, sizeof name, format, GetLanguageName(language));
      LevelPackageForget(CrcString(0, name));
    }
  }
  LevelPackageTrim();
  // 8.
  MemFree(voiceOver);
}
